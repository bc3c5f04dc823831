#include "helpers/ProcessorRunner.h"
#include "ui/EditorHarness.h"
#include "ui/RepaintRecorder.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/MeterBallistics.h"
#include "ui/widgets/Palette.h"

#include <gtest/gtest.h>

namespace meter = ui::meter;

TEST (MeterBallistics, LevelToYSpansMinus48ToPlus3)
{
    struct Case { float level; float y; };
    const Case cases[] = {
        { 0.0f, 196.0f }, { -1.0f, 196.0f }, { 0.001f, 196.0f },                     // at or below −48 dBFS
        { std::pow (10.0f, -48.0f / 20.0f), 196.0f }, { 1.0f, 196.0f - 48.0f / 51.0f * 196.0f },
        { std::pow (10.0f, 3.0f / 20.0f), 0.0f }, { 10.0f, 0.0f },                   // clamped at +3
        { std::pow (10.0f, -6.0f / 20.0f), 196.0f - 42.0f / 51.0f * 196.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (meter::levelToY (c.level, 0.0f, 196.0f), c.y, 1e-3f) << c.level;

    EXPECT_NEAR (meter::levelToY (1.0f, 136.0f, 196.0f), 136.0f + 196.0f - 48.0f / 51.0f * 196.0f, 1e-3f);
}

TEST (MeterBallistics, ShownPeakFallsAtOnceAndTheHoldWaitsFiftyTicks)
{
    meter::PeakBallistics bar;
    bar.step (1.0f);
    EXPECT_FLOAT_EQ (bar.shown, 1.0f);
    EXPECT_FLOAT_EQ (bar.hold, 1.0f);

    for (int tick = 1; tick <= 60; ++tick)
    {
        bar.step (0.0f);
        EXPECT_NEAR (bar.shown, std::pow (0.86f, (float) tick), 1e-5f) << tick;
        const float expectedHold = tick <= 50 ? 1.0f : std::pow (0.93f, (float) (tick - 50));
        EXPECT_NEAR (bar.hold, expectedHold, 1e-5f) << tick;
    }

    EXPECT_NEAR (20.0f * std::log10 (0.86f), -1.31f, 0.005f);

    // A new peak at the held level renews the hold.
    meter::PeakBallistics again;
    again.step (0.5f);
    for (int i = 0; i < 40; ++i)
        again.step (0.0f);
    again.step (0.5f);
    for (int i = 0; i < 50; ++i)
        again.step (0.0f);
    EXPECT_FLOAT_EQ (again.hold, 0.5f);
}

TEST (MeterBallistics, CorrelationEasesByAFifthAndReadingsShowADashWithoutMeasurement)
{
    float shown = 1.0f;
    shown = meter::easeCorrelation (shown, -0.5f);
    EXPECT_FLOAT_EQ (shown, 0.7f);
    shown = meter::easeCorrelation (shown, -0.5f);
    EXPECT_FLOAT_EQ (shown, 0.46f);

    const auto dash = juce::String::fromUTF8 ("\xe2\x80\x93");
    struct Case { float value; juce::String loudness, truePeak; };
    const Case cases[] = {
        { -120.0f, dash, dash }, { -69.9f, dash, "-69.9" }, { -69.85f, "-69.8", "-69.8" }, { -14.04f, "-14.0", "-14.0" },
        { -119.0f, dash, dash }, { -118.9f, dash, "-118.9" }, { 0.5f, "0.5", "0.5" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (meter::formatLoudness (c.value), c.loudness) << c.value;
        EXPECT_EQ (meter::formatTruePeak (c.value), c.truePeak) << c.value;
    }

    EXPECT_TRUE (meter::isTruePeakOver (-0.04f));
    EXPECT_FALSE (meter::isTruePeakOver (-0.1f));
}

namespace
{
    struct MeterPanelView : ::testing::Test, ui_test::EditorFixture
    {
        ui::MeterPanel& panel() { return editor().meterPanel; }

        /** Renders the panel alone and as part of the editor, both written as screenshots. */
        juce::Image shoot (const juce::String& name)
        {
            ui_test::renderAndSave (editor(), "editor-" + name);
            return ui_test::renderAndSave (panel(), "meter-panel-" + name);
        }

        static int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
        {
            int count = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    count += ui_test::colourDistance (image.getPixelAt (x, y), colour) < tolerance ? 1 : 0;
            return count;
        }
    };
} // namespace

TEST_F (MeterPanelView, BeforeAnyMeasurementTheReadingsShowDashes)
{
    editor().timerCallback();
    const auto image = shoot ("silent");

    // No bar: the bar backgrounds stay empty from top to bottom.
    const float m = 14.0f + (176.0f - 124.0f) / 2.0f;
    for (float x : { m + 9.0f, m + 115.0f })
        EXPECT_TRUE (ui_test::pixelNear (image, (int) x, 300, ui::colours::background, 20));

    // The big number's box holds a white dash only: a few pixels, far fewer than a number's.
    EXPECT_LT (countNear (image, { 14, 390, 80, 34 }, ui::colours::white), 120);
}

TEST_F (MeterPanelView, ASineThroughTheProcessorFillsBarsReadingsAndCorrelation)
{
    // −6 dBFS at 1 kHz in both channels for 4 s: identical channels give correlation +1.
    const auto sine = testing_support::makeSine (48000.0, 4.0, 1000.0, 0.5f);
    testing_support::process (processor, sine, 512);

    for (int tick = 0; tick < 30; ++tick)
    {
        if (tick % 3 == 0) // a new peak every third tick keeps the bars up
        {
            const auto bit = testing_support::makeSine (48000.0, 0.05, 1000.0, 0.5f);
            testing_support::process (processor, bit, 512);
        }

        editor().timerCallback();
    }

    const auto image = shoot ("sine");
    auto& p = panel();

    EXPECT_NEAR (processor.outputIntegratedLufs.load(), -6.0f, 0.3f); // a −6 dBFS 1 kHz sine in both channels reads −6 LUFS
    EXPECT_GT (p.bars[2].hold, 0.4f);
    EXPECT_GT (p.shownCorrelation, 0.9f);

    // Output bar: filled below the −6 dBFS line and empty well above it.
    const float m = p.barsArea.getX() + (p.barsArea.getWidth() - 124.0f) / 2.0f;
    const int outX = (int) (m + 84.0f + 9.0f);
    const float y6 = meter::levelToY (0.5f, p.barsArea.getY(), p.barsArea.getHeight());
    EXPECT_FALSE (ui_test::pixelNear (image, outX, (int) y6 + 20, ui::colours::background, 30));
    EXPECT_TRUE (ui_test::pixelNear (image, outX, (int) p.barsArea.getY() + 4, ui::colours::background, 20));

    // Correlation bar: blue right of the centre, nothing left of it.
    const auto& c = p.correlationArea;
    EXPECT_TRUE (ui_test::pixelNear (image, (int) (c.getCentreX() + c.getWidth() / 4.0f), (int) c.getCentreY(), ui::colours::blue, 30));
    EXPECT_TRUE (ui_test::pixelNear (image, (int) (c.getCentreX() - c.getWidth() / 4.0f), (int) c.getCentreY(), ui::colours::background, 20));

    // The big number is drawn (many white pixels) and stays left of "LUFS integriert".
    EXPECT_GT (countNear (image, { 14, 390, 86, 34 }, ui::colours::white), 150);
    EXPECT_EQ (countNear (image, { 96, 390, 4, 34 }, ui::colours::white, 60), 0);
}

TEST_F (MeterPanelView, ReadingTextsFitBesideTheirLabels)
{
    // The widest readings the panel can show must not run into their row labels or the caption.
    const auto bigFont = ui::makeFont (30.0f, ui::bold);
    EXPECT_LT (bigFont.getStringWidthFloat ("-70.0"), 86.0f - 4.0f);

    const float rowWidth = panel().loudnessArea.getWidth();
    const auto labelFont = ui::makeFont (12.0f, ui::plain), valueFont = ui::makeFont (12.5f, ui::bold);
    const std::pair<const char*, const char*> rows[] = {
        { "Momentan", "-69.8 LUFS" }, { "Kurzzeit", "-69.8 LUFS" }, { "Bereich (LRA)", "30.0 LU" }, { "True Peak max", "-100.0 dBTP" },
    };

    for (const auto& [label, value] : rows)
        EXPECT_LT (labelFont.getStringWidthFloat (label) + valueFont.getStringWidthFloat (value) + 6.0f, rowWidth) << label;
}

TEST_F (MeterPanelView, ResetOnlyAsksTheAudioThread)
{
    processor.resetLoudnessRequest.store (false);
    panel().resetButton.onClick();
    EXPECT_TRUE (processor.resetLoudnessRequest.load());
}

TEST_F (MeterPanelView, HoldLineTurnsRedAboveFullScale)
{
    struct Case { float peak; juce::Colour line; const char* shot; };
    for (const auto& c : { Case { 1.2f, ui::colours::clip, "hold-over" }, Case { 1.0f, ui::colours::white, "hold-full-scale" } })
    {
        panel().bars[2] = {};
        processor.outputPeak[0].store (c.peak);
        panel().tick();
        const auto image = ui_test::renderAndSave (panel(), juce::String ("meter-panel-") + c.shot);

        const auto& b = panel().barsArea;
        const float m = b.getX() + (b.getWidth() - 124.0f) / 2.0f;
        const float y = meter::levelToY (panel().bars[2].hold, b.getY(), b.getHeight());
        EXPECT_TRUE (ui_test::pixelNear (image, (int) (m + 84.0f + 9.0f), (int) std::floor (y), c.line, 40)) << c.peak;
    }
}

TEST_F (MeterPanelView, AReadingRepaintsWhenItsTextChangesAndNotBefore)
{
    // The readings' texts are made only when a published value moved; each of the five must still
    // bring its new text, and a move that leaves every text as it was repaints nothing.
    editor().setVisible (true);
    auto& p = panel();
    auto& m = processor;
    std::atomic<float>* values[] = { &m.outputIntegratedLufs, &m.outputMomentaryLufs, &m.outputShortTermLufs, &m.outputLoudnessRange,
                                     &m.outputTruePeakDb };
    const float start[] = { -14.04f, -13.0f, -12.0f, 5.0f, -1.0f };

    for (int i = 0; i < 5; ++i)
        values[i]->store (start[i]);

    p.tick();

    struct Case { int value; float to; bool repaints; };
    const Case cases[] = {
        { 0, -14.03f, false }, { 0, -9.5f, true }, { 1, -13.02f, false }, { 1, -20.0f, true }, { 2, -7.5f, true },
        { 3, 6.3f, true }, { 4, -1.04f, false }, { 4, -0.01f, true }, // over full scale: the same digits would also turn red
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + " -> " + juce::String (c.to));
        auto* recorder = new ui_test::RepaintRecorder (p);
        p.setCachedComponentImage (recorder); // the panel owns it from here
        recorder->dirty.clear();                // setting it repaints the panel
        const auto before = p.shown.readings;

        values[c.value]->store (c.to);
        p.tick();

        EXPECT_EQ (recorder->dirty.intersectsRectangle (p.loudnessArea.getSmallestIntegerContainer()), c.repaints);
        EXPECT_EQ (p.shown.readings != before, c.repaints);
        p.setCachedComponentImage (nullptr);
    }
}
