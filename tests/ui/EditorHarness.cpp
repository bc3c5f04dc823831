/*
 * Implements the shared editor-test helpers: snapshots saved as PNG files, colour comparisons,
 * synthetic mouse events that call a component's handlers directly, and a fixture that prepares a
 * processor and builds its editor.
 */
#include <gtest/gtest.h>

#include "ui/EditorHarness.h"

namespace ui_test
{
juce::File screenshotFolder()
{
    juce::File folder (GLANZWERK_SCREENSHOT_DIR);
    // The folder is created on each call if it is absent.
    folder.createDirectory();
    return folder;
}

juce::Image renderAndSave (juce::Component& component, const juce::String& name)
{
    // The ARGB conversion gives every snapshot one pixel format, so pixels read from different
    // snapshots compare alike.
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f)
                     .convertedToFormat (juce::Image::ARGB);

    auto file = screenshotFolder().getChildFile (name + ".png");
    // The old file goes first, so a write that cannot open its stream leaves no stale picture; the
    // image is returned either way.
    file.deleteFile();

    if (auto stream = file.createOutputStream())
    {
        juce::PNGImageFormat png;
        png.writeImageToStream (image, *stream);
    }

    return image;
}

int colourDistance (juce::Colour a, juce::Colour b)
{
    // E.g. (255, 0, 0, 255) against (250, 10, 0, 255) gives 10, the largest single channel gap.
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()), std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
}

int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int largest = 0;

    // The area's right and bottom edges are excluded.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            largest = juce::jmax (largest, colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)));

    return largest;
}

::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    const auto actual = image.getPixelAt (x, y);

    if (colourDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition, bool dragged, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The left button is held and the event time equals the press time; downPosition lets handlers
    // measure how far a drag has moved from its press.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, clicks, dragged);
}

void dragThrough (juce::Component& component, juce::Point<float> from, std::initializer_list<juce::Point<float>> through)
{
    component.mouseDown (mouseAt (component, from, from, false));

    auto last = from;

    for (auto point : through)
    {
        component.mouseDrag (mouseAt (component, point, from, true));
        last = point;
    }

    // The release counts as dragged only when there were points to drag through, so click releases
    // undragged at its press point.
    component.mouseUp (mouseAt (component, last, from, through.size() > 0));
}

void click (juce::Component& component, juce::Point<float> at)
{
    dragThrough (component, at, {});
}

bool hasListedItsFolder (const ui::FileDialog& dialog)
{
    return ! dialog.isReading();
}

EditorFixture::EditorFixture()
{
    // The rate and buffer size are set before prepareToPlay, both at 48 kHz and 512 samples; the
    // fixture then owns the editor.
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    editorPointer.reset (dynamic_cast<GlanzwerkEditor*> (processor.createEditorIfNeeded()));
}

EditorFixture::~EditorFixture()
{
    // The editor is destroyed before the processor releases its resources.
    editorPointer.reset();
    processor.releaseResources();
}
} // namespace ui_test
