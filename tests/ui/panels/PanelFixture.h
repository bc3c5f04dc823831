#pragma once

#include "helpers/ScopedHome.h"
#include "processor/GlanzwerkProcessor.h"
#include "ui/EditorHarness.h"
#include "ui/panels/PanelHelpers.h"
#include "ui/widgets/AnalyzerData.h"
#include "ui/widgets/BrannvikLookAndFeel.h"
#include "ui/widgets/Palette.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

// A processor prepared at 48 kHz in a home of its own, the editor's look and analyser data, and
// one panel of type P at the editor's size, rendered over the editor's background.
template <typename P>
struct PanelFixture : ::testing::Test
{
    ScopedHome home;
    GlanzwerkProcessor processor;
    BrannvikLookAndFeel lookAndFeel;
    ui::AnalyzerData analyser { processor };
    std::unique_ptr<P> panel;

    PanelFixture() { processor.prepareToPlay (48000.0, 512); }

    ~PanelFixture() override
    {
        if (panel != nullptr)
            panel->setLookAndFeel (nullptr);
    }

    /** Builds the panel from the processor, the analyser and whatever else its constructor takes. */
    template <typename... Extra>
    P& build (Extra&&... extra)
    {
        if (panel != nullptr)
            panel->setLookAndFeel (nullptr);

        panel = std::make_unique<P> (processor, analyser, std::forward<Extra> (extra)...);
        panel->setLookAndFeel (&lookAndFeel);
        panel->setSize (856, 574);
        return *panel;
    }

    void set (const juce::String& id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        ui::setParameterWithGesture (*parameter, value);
    }

    float value (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    /** The spectra rise 70 % of the way per editor tick; a dozen ticks bring them to the signal. */
    void settleAnalyser()
    {
        for (int tick = 0; tick < 12; ++tick)
            analyser.update();
    }

    /** The panel over the editor's background, as it sits in the editor; saved as a screenshot. */
    juce::Image render (const juce::String& name)
    {
        struct Backdrop : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (ui::colours::background); }
        } backdrop;

        backdrop.setSize (panel->getWidth(), panel->getHeight());
        backdrop.addAndMakeVisible (*panel);
        auto image = ui_test::renderAndSave (backdrop, name);
        backdrop.removeChildComponent (panel.get());
        return image;
    }

    /** Pixels of the rectangle whose colour lies within tolerance of the colour. */
    static int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += ui_test::colourDistance (image.getPixelAt (x, y), colour) <= tolerance ? 1 : 0;
        return count;
    }
};
