/*
 * Paints the fixed header artwork that sits behind all of the editor's children. It draws a radial
 * background, a thin three-colour bar, the emblem, the two-colour maker name, a centred title
 * between two rules, and the tagline. All coordinates are design-canvas units, because the editor
 * scales this component as a whole. The emblem is parsed once, at construction, from the embedded
 * resources; if it cannot be loaded, the header is drawn without it. paint does no drawing itself:
 * it hands paintCanvas to the picture member as the drawing callback for the full local bounds.
 */
#include "ui/editor/GlanzwerkEditor.h"

#include "GlanzwerkBinaryData.h"
#include "ui/editor/CanvasScale.h"
#include "ui/editor/EditorLayout.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Palette.h"

namespace
{
    const char* const tagline = "Mastering-Suite mit Assistent – der letzte Schliff für deinen Song";
    const char* const productTitle = "GLANZWERK";

    // Scans the embedded resources by their original filename for the badge SVG. It returns null
    // if no entry matches or the data cannot be fetched. If the data fails to parse as XML, the
    // loop goes on to any later entry with the same name.
    std::unique_ptr<juce::Drawable> loadEmblem()
    {
        for (int i = 0; i < GlanzwerkBinaryData::namedResourceListSize; ++i)
        {
            if (juce::String (GlanzwerkBinaryData::originalFilenames[i]) != "brannvik-badge.svg")
                continue;

            int size = 0;
            auto* data = GlanzwerkBinaryData::getNamedResource (GlanzwerkBinaryData::namedResourceList[i], size);

            if (data == nullptr)
                return nullptr;

            // The resource length is passed explicitly, so the text ends exactly where the
            // resource ends.
            if (auto xml = juce::parseXML (juce::String::fromUTF8 (data, size)))
                return juce::Drawable::createFromSVG (*xml);
        }

        return nullptr;
    }
} // namespace

// logo is null when the emblem is absent or unreadable; paintCanvas checks for that before drawing
// it.
GlanzwerkEditor::Content::Content() : logo (loadEmblem())
{
    // The canvas covers every pixel, so a child's repaint never paints the window behind it.
    setOpaque (true);
}

GlanzwerkEditor::Content::~Content() = default;

void GlanzwerkEditor::Content::paint (juce::Graphics& g)
{
    picture.draw (g, getLocalBounds(), 0, true, [this] (juce::Graphics& pictureGraphics) { paintCanvas (pictureGraphics); });
}

void GlanzwerkEditor::Content::paintCanvas (juce::Graphics& g)
{
    namespace colours = ui::colours;
    namespace layout = ui::layout;

    // Uses the canvas size rather than getWidth/getHeight, since resized always gives this
    // component the 1100 × 760 canvas bounds and scales it with a transform.
    const auto w = (float) ui::canvas::width, h = (float) ui::canvas::height;

    // The radial gradient is centred at the top middle and reaches the background colour at 0.8 ×
    // 760 = 608 units. The middle stop at 0.55 lies about 334 units out; beyond the radius the
    // fill stays background.
    juce::ColourGradient sky (colours::header, w / 2.0f, 0.0f, colours::background, w / 2.0f, 0.8f * h, true);
    sky.addColour (0.55, colours::darkGradientEnd);
    g.setGradientFill (sky);
    g.fillRect (getLocalBounds());

    // A horizontal bar 3 units high across the full width. It runs accent at x 0, warning at x 550
    // and blue at x 1100.
    juce::ColourGradient bar (colours::accent, 0.0f, 0.0f, colours::blue, w, 0.0f, false);
    bar.addColour (0.5, colours::warning);
    g.setGradientFill (bar);
    g.fillRect (0.0f, 0.0f, w, 3.0f);

    // Without stretchToFit, centred keeps the emblem's aspect ratio and fits it inside the 88 × 88
    // box.
    if (logo != nullptr)
        logo->drawWithin (g, layout::emblem, juce::RectanglePlacement::centred, 1.0f);

    const auto nameFont = ui::makeFont (38.0f, ui::bold).withExtraKerningFactor (-0.01f);
    // Both runs share one font and differ only in colour. With word wrap off, the name stays on
    // one line inside its 260 × 48 box.
    juce::AttributedString maker;
    maker.append ("Brannvik ", nameFont, colours::white);
    maker.append ("Audio", nameFont, colours::blue);
    maker.setJustification (juce::Justification::topLeft);
    maker.setWordWrap (juce::AttributedString::none);
    maker.draw (g, layout::makerName);

    const auto titleFont = ui::makeFont (13.5f, ui::bold).withExtraKerningFactor (0.3f);
    const float tw = titleFont.getStringWidthFloat (productTitle);
    // Centres the title in the 208-unit column from 122 to 330. For example, tw = 100 gives tx =
    // 122 + (208 − 100) / 2 = 176.
    const float tx = layout::textColumnLeft + (layout::textColumnRight - layout::textColumnLeft - tw) / 2.0f;

    g.setColour (colours::titleRule);
    // Each rule stops 8 units short of the title. The left rule ends at 122 + (tx − 130) = tx − 8.
    // With tx = 176 and tw = 100, both rules are 46 units wide (122–168 and 284–330). The jmax
    // keeps at least a 6-unit stub when the title is too wide to leave room.
    g.fillRect (layout::textColumnLeft, layout::titleRuleY, juce::jmax (tx - 130.0f, 6.0f), 1.0f);
    g.fillRect (tx + tw + 8.0f, layout::titleRuleY, juce::jmax (layout::textColumnRight - tx - tw - 8.0f, 6.0f), 1.0f);

    g.setColour (colours::titleBlue);
    g.setFont (titleFont);
    g.drawSingleLineText (productTitle, juce::roundToInt (tx), (int) layout::titleBaseline);

    g.setColour (colours::muted);
    g.setFont (ui::makeFont (12.0f, ui::italic));
    // The tagline is held as UTF-8 bytes, hence fromUTF8. The final true lets drawText end with an
    // ellipsis when the text overflows the 420-unit box.
    g.drawText (juce::String::fromUTF8 (tagline), layout::tagline, juce::Justification::centredLeft, true);
}
