#pragma once

#include "helpers/ScopedHome.h"

#include <gtest/gtest.h>
#include "processor/GlanzwerkProcessor.h"
#include "ui/editor/GlanzwerkEditor.h"
#include "ui/widgets/FileDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// What the editor tests share: rendering at scale 1 into images that are also written as PNG
// files for a reviewer, pixel and colour checks, and synthetic mouse events.
namespace ui_test
{
    /** The component as drawn at scale 1, written to <build>/screenshots/<name>.png. */
    juce::Image renderAndSave (juce::Component& component, const juce::String& name);

    juce::File screenshotFolder();

    /** Largest channel difference between two colours (alpha included). */
    int colourDistance (juce::Colour a, juce::Colour b);

    /** The largest colourDistance between two pictures' pixels within the area: how far what is
        drawn there differs, e.g. behind a text with and without a curve beneath it. */
    int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

    /** True when the pixel lies within tolerance of the expected colour; prints both when not. */
    ::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 12);

    /** A mouse event on the component at the position, for driving mouse handlers directly. */
    juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition,
                              bool dragged, int clicks = 1);

    /** Presses at from, drags through the points and releases at the last one. */
    void dragThrough (juce::Component& component, juce::Point<float> from, std::initializer_list<juce::Point<float>> through);

    void click (juce::Component& component, juce::Point<float> at);

    /** Whether a file dialog has read its folder, which it does on a thread of its own. */
    bool hasListedItsFolder (const ui::FileDialog& dialog);

    /** A processor prepared at 48 kHz with its editor, in a home folder of its own. */
    struct EditorFixture
    {
        EditorFixture();
        ~EditorFixture();

        GlanzwerkEditor& editor() { return *editorPointer; }

        ScopedHome home;
        GlanzwerkProcessor processor;
        std::unique_ptr<GlanzwerkEditor> editorPointer;
    };
} // namespace ui_test
