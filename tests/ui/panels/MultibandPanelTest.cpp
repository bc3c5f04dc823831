/*
 * Checks the multiband panel for the modules Modules::dyn, imp, exc and img. Each test builds a
 * panel for one module through PanelFixture, changes parameters with set or publishes readings
 * into the processor's atomics, calls refresh, and then checks widget state, bandValues, the
 * display's crossover handling or pixels of a rendered image. refresh must follow every change,
 * because all checks read what the last refresh left behind. Each render also saves a screenshot
 * under the given name.
 */
#include "helpers/GestureRecorder.h"
#include "helpers/ProcessorRunner.h"
#include "assistant/ModuleTable.h"
#include "ui/EditorHarness.h"
#include "ui/panels/MultibandPanel.h"
#include "ui/panels/PanelFixture.h"
#include "ui/panels/PanelHelpers.h"
#include "ui/widgets/AnalyzerData.h"
#include "ui/widgets/BrannvikLookAndFeel.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // build takes a module id and turns it into a panel spec with makeMultibandSpec. Each call
    // replaces the fixture's previous panel, so a reference returned by an earlier build must not
    // be used after a later one.
    struct MultibandPanelTest : PanelFixture<MultibandPanel>
    {
        MultibandPanel& build (int module) { return PanelFixture::build (makeMultibandSpec (module)); }
    };
} // namespace

TEST_F (MultibandPanelTest, BandCountDimsTheControlsAndCoversTheColumnsOfUnusedBands)
{
    auto& p = build (Modules::exc);

    // The counts come in a mixed order, so some are reached from a higher count (2 after 4) and
    // some from a lower one (3 after 1).
    for (int bands : { 4, 2, 1, 3 })
    {
        set ("exc_bands", (float) bands);
        p.refresh();
        const auto image = render ("multiband-exciter-" + juce::String (bands) + "-bands");

        for (int k = 0; k < 4; ++k)
        {
            const bool used = k < bands;
            std::vector<juce::Component*> controls;
            for (auto& knob : p.bandKnobs[(size_t) k])
                controls.push_back (knob.get());
            for (auto& choice : p.bandChoices[(size_t) k])
                controls.push_back (choice.get());

            // For the exciter, each band column holds one knob and one choice. This matches the
            // exc row of the side-column test.
            ASSERT_EQ (controls.size(), 2u);
            for (auto* control : controls)
            {
                EXPECT_EQ (control->isEnabled(), used) << bands << " bands, band " << k;
                // A band beyond the band count stays visible but is disabled and drawn at 0.35
                // alpha. With 2 bands, columns 0 and 1 read 1.0 and columns 2 and 3 read 0.35.
                EXPECT_NEAR (control->getAlpha(), used ? 1.0f : 0.35f, 0.005f) << bands << " bands, band " << k;
                EXPECT_TRUE (control->isVisible());
            }

            // The accent bar in the band's colour only over a used band's column.
            const auto column = p.columns[(size_t) k];
            // The accent bar is searched for in a strip 40 px wide and 3 px high, 20 px in from
            // the column's left and 1 px below its top. A single pixel within 40 of the band's
            // colour counts as the bar.
            EXPECT_EQ (pixelsNear (image, { column.getX() + 20, column.getY() + 1, 40, 3 }, ui::multibandColour (k), 40) > 0, used)
                << bands << " bands, band " << k;
        }
    }
}

TEST_F (MultibandPanelTest, ReadoutsTakeWhatTheAudioPublishedAndFallToZeroWhenTheModuleIsOff)
{
    auto& p = build (Modules::dyn);
    set ("dyn_on", 1.0f);

    // A published reading shows on the very next refresh. refresh also takes the value out of the
    // atomic, as the next check shows.
    processor.dynamicsGainReductionDb[2].store (-10.0f);
    p.refresh();
    EXPECT_FLOAT_EQ (p.bandValues[2], -10.0f);
    EXPECT_FLOAT_EQ (processor.dynamicsGainReductionDb[2].load(), 0.0f) << "each published value counts once";
    p.refresh();
    // When nothing new has been published, the readout does not snap back to zero; it moves from
    // -10 to -8.5 on this tick.
    EXPECT_FLOAT_EQ (p.bandValues[2], -8.5f);

    set ("dyn_on", 0.0f);
    // Band 1 gets -6 dB published while dyn_on is 0, yet every readout must still read zero.
    processor.dynamicsGainReductionDb[1].store (-6.0f);
    p.refresh();
    for (float v : p.bandValues)
        EXPECT_FLOAT_EQ (v, 0.0f);

    // Impact behaves the same; the exciter's drive values are settings and stay while it is off.
    auto& impact = build (Modules::imp);
    set ("imp_on", 0.0f);
    processor.impactGainDb[0].store (4.0f);
    impact.refresh();
    EXPECT_FLOAT_EQ (impact.bandValues[0], 0.0f);

    auto& exciter = build (Modules::exc);
    set ("exc_on", 0.0f);
    // For the exciter, bandValues holds the band's drive setting, so the 40 set here shows even
    // with exc_on at 0.
    set (makeModuleBandParamId ("exc", 1, "drive"), 40.0f);
    exciter.refresh();
    EXPECT_FLOAT_EQ (exciter.bandValues[1], 40.0f);
}

TEST_F (MultibandPanelTest, SideColumnShowsTheModulesOwnControls)
{
    // There is one row per module: the expected numbers of per-band knobs and choices (checked on
    // band 3), the number of global knobs, whether a vectorscope exists, whether hint text is
    // drawn, and the area searched for that text.
    const struct
    {
        int module;
        size_t knobsPerBand, choicesPerBand, globalKnobs;
        bool vectorscope, hint;
        juce::Rectangle<int> hintArea; // where the side column's hint would be
    } cases[] = {
        { Modules::dyn, 5, 0, 1, false, true, { 718, 474, 130, 94 } },
        { Modules::imp, 1, 0, 0, false, true, { 718, 376, 130, 150 } },
        { Modules::exc, 1, 1, 1, false, false, { 718, 474, 130, 94 } },
        { Modules::img, 2, 0, 0, true, false, { 718, 502, 130, 24 } }, // below the vectorscope
    };

    for (const auto& c : cases)
    {
        auto& p = build (c.module);
        p.refresh();
        EXPECT_EQ (p.bandKnobs[3].size(), c.knobsPerBand) << c.module;
        EXPECT_EQ (p.bandChoices[3].size(), c.choicesPerBand) << c.module;
        EXPECT_EQ (p.globalKnobs.size(), c.globalKnobs) << c.module;
        EXPECT_EQ (p.vectorscope != nullptr, c.vectorscope) << c.module;

        if (p.vectorscope != nullptr)
        {
            // The vectorscope has a fixed 130x130 square in the side column of the 856x574 panel.
            // It ends at y 500, which is why img's search area starts at 502.
            EXPECT_EQ (p.vectorscope->getBounds(), juce::Rectangle<int> (716, 370, 130, 130));
        }

        // The hint is drawn in muted italic text; outside the global knob, nothing else there is muted.
        const auto image = render ("multiband-side-" + juce::String (c.module));
        // More than 20 pixels within 30 of the muted colour count as text.
        const bool hasText = pixelsNear (image, c.hintArea, ui::colours::muted, 30) > 20;
        EXPECT_EQ (hasText, c.hint) << c.module;
    }
}

TEST_F (MultibandPanelTest, BandsLabelKeepsTheFontThePanelGaveIt)
{
    auto& p = build (Modules::dyn);
    juce::Label ordinary;

    // Both labels ask the same look and feel for their font. This shows it keeps the bold, kerned
    // 11.5 font the panel gave bandsLabel instead of its standard 12.5 plain font.
    const auto own = lookAndFeel.getLabelFont (p.bandsLabel);
    const auto expected = ui::makeFont (11.5f, ui::bold).withExtraKerningFactor (0.3f);
    EXPECT_FLOAT_EQ (own.getHeight(), expected.getHeight());
    EXPECT_TRUE (own.isBold());
    EXPECT_FLOAT_EQ (own.getExtraKerningFactor(), 0.3f);

    const auto standard = lookAndFeel.getLabelFont (ordinary);
    EXPECT_FLOAT_EQ (standard.getHeight(), ui::makeFont (12.5f, ui::plain).getHeight());
    EXPECT_FALSE (standard.isBold());
    // fromUTF8 makes the Ä compare as a single character rather than as its two UTF-8 bytes.
    EXPECT_EQ (p.bandsLabel.getText(), juce::String::fromUTF8 ("BÄNDER"));
}

TEST_F (MultibandPanelTest, DraggingACrossoverIsOneGestureThatStopsBeforeItsNeighbour)
{
    auto& p = build (Modules::dyn);
    set ("dyn_bands", 3.0f);
    set ("dyn_x1", 120.0f);
    set ("dyn_x2", 1000.0f);

    GestureRecorder gestures;
    processor.addListener (&gestures);

    auto& display = p.display;
    const auto plot = display.plotArea();
    const float y = 150.0f;

    // The drag starts on the 120 Hz line and runs past the 1000 Hz line. The first split stops at
    // 1000 / 1.15 ≈ 869.6 Hz, a ratio of 1.15 below its neighbour.
    ui_test::dragThrough (display, { plot.frequencyToX (120.0f), y }, { { 500.0f, y }, { 840.0f, y } });
    EXPECT_NEAR (value ("dyn_x1"), 1000.0f / 1.15f, 0.5f);
    // A value of -1 shows the drag state was cleared when the mouse was released.
    EXPECT_EQ (display.draggedCrossover, -1);

    const auto index = juce::String (processor.apvts.getParameter ("dyn_x1")->getParameterIndex());
    // The whole drag reaches the host for dyn_x1's index only, as begin, then only set events,
    // then end. At least three events means at least one set.
    ASSERT_GE (gestures.events.size(), 3);
    EXPECT_EQ (gestures.events[0], "begin " + index);
    EXPECT_EQ (gestures.events[gestures.events.size() - 1], "end " + index);
    for (int i = 1; i < gestures.events.size() - 1; ++i)
        EXPECT_EQ (gestures.events[i], "set " + index);

    // A press away from every line changes nothing.
    gestures.events.clear();
    ui_test::dragThrough (display, { 30.0f, y }, { { 600.0f, y } });
    EXPECT_TRUE (gestures.events.isEmpty());

    // Automation crossed the splits (5000, 1000, 6000 become 5000, 5600, 6272 in the audio path):
    // the middle line is drawn and dragged where the audio splits, and stays between its neighbours.
    set ("dyn_bands", 4.0f);
    set ("dyn_x1", 5000.0f);
    set ("dyn_x2", 1000.0f);
    set ("dyn_x3", 6000.0f);
    EXPECT_NEAR (display.crossoverFrequency (1), 5600.0f, 0.5f);
    EXPECT_EQ (display.crossoverAt (plot.frequencyToX (5600.0f)), 1);

    // Dragging the middle line all the way to x 20 must leave dyn_x2 between the neighbours'
    // effective splits of 5000 and 6272, not below the raw 1000.
    ui_test::dragThrough (display, { plot.frequencyToX (5600.0f), y }, { { 20.0f, y } });
    const float moved = value ("dyn_x2");
    EXPECT_GT (moved, 5000.0f);
    EXPECT_LT (moved, 6272.0f);

    processor.removeListener (&gestures);
}

TEST_F (MultibandPanelTest, DynamikPanelWithFourBandsWorking)
{
    auto& p = build (Modules::dyn);
    set ("dyn_on", 1.0f);
    set ("dyn_bands", 4.0f);
    set ("analyzer", 3.0f);
    for (int k = 0; k < 4; ++k)
    {
        // Thresholds of -40 and -60 dB at ratio 4 make every band compress on the music-like
        // signal.
        set (makeModuleBandParamId ("dyn", k, "thresh"), k < 2 ? -40.0f : -60.0f);
        set (makeModuleBandParamId ("dyn", k, "ratio"), 4.0f);
    }
    processor.selectedModule.store (Modules::dyn);

    // The signal is 1.5 s at 48 kHz, processed in 512-sample blocks. settleAnalyser then runs
    // twelve ticks so the spectra catch up before refresh reads the readouts.
    testing_support::process (processor, testing_support::makeMusicLikeSignal (48000.0, 1.5), 512);
    settleAnalyser();
    p.refresh();

    ASSERT_FALSE (analyser.postSpectrum.empty());
    for (int k = 0; k < 4; ++k)
        EXPECT_LT (p.bandValues[(size_t) k], -0.5f) << "band " << k << " compresses";

    render ("multiband-dynamik-four-bands");

    // A band with 10 dB of gain reduction: the red area hangs 0.55 · 10/12 of the plot height.
    set ("analyzer", 0.0f);
    analyser.update();
    // Clearing bandValues drops the readouts left by the audio run, so the picture depends on the
    // -10 dB published for band 3.
    p.bandValues = {};
    processor.dynamicsGainReductionDb[3].store (-10.0f);
    p.refresh();
    const auto image = render ("multiband-dynamik-ten-db");

    const auto plot = p.display.plotArea();
    // Worked: 0.55 · 10/12 ≈ 0.458 of plot.h. The red area starts 4 px below plot.y, so its lower
    // edge is at plot.y + 4 + depth, sampled at the x of 12 kHz.
    const float depth = 0.55f * 10.0f / 12.0f * plot.h;
    const int x = juce::roundToInt (plot.frequencyToX (12000.0f));
    const int bottom = juce::roundToInt (plot.y + 4.0f + depth);
    const auto inside = image.getPixelAt (x, bottom - 3), below = image.getPixelAt (x, bottom + 3);
    // 3 px above the edge, red minus blue must exceed the same difference 3 px below by more than
    // 8. This places the end of the red area near the computed depth.
    EXPECT_GT ((int) inside.getRed() - (int) inside.getBlue(), (int) below.getRed() - (int) below.getBlue() + 8)
        << inside.toDisplayString (true) << " " << below.toDisplayString (true);
}

TEST_F (MultibandPanelTest, ImagerPanelWithTheVectorscopeOnAWideSignal)
{
    auto& p = build (Modules::img);
    set ("img_on", 1.0f);
    set ("img_bands", 3.0f);
    set ("analyzer", 3.0f);
    // For img, bandValues are the width settings themselves, so the values set here must come back
    // unchanged after the audio run.
    const float widths[] = { -60.0f, 30.0f, 90.0f };
    for (int k = 0; k < 3; ++k)
        set (makeModuleBandParamId ("img", k, "width"), widths[k]);
    processor.selectedModule.store (Modules::img);

    // A wide signal: tones whose right channel lags the left by about 70 degrees, over noise of
    // its own in each channel.
    testing_support::StereoSignal signal { std::vector<float> (48000), std::vector<float> (48000) };
    juce::Random random (3);
    for (int i = 0; i < signal.size(); ++i)
    {
        const double t = i / 48000.0;
        const double low = 2.0 * juce::MathConstants<double>::pi * 220.0 * t, high = 2.0 * juce::MathConstants<double>::pi * 3300.0 * t;
        signal.left[(size_t) i] = (float) (0.25 * std::sin (low) + 0.1 * std::sin (high)) + 0.05f * (random.nextFloat() - 0.5f);
        // The high tone is shifted by +2.0 rad instead. The noise comes from successive draws per
        // channel, so it differs between left and right.
        signal.right[(size_t) i] = (float) (0.25 * std::sin (low - 1.2) + 0.1 * std::sin (high + 2.0)) + 0.05f * (random.nextFloat() - 0.5f);
    }

    testing_support::process (processor, signal, 512);
    settleAnalyser();
    p.refresh();

    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ (p.bandValues[(size_t) k], widths[k]);

    // The windows hold the output: both mid and side carry energy.
    double mid = 0.0, side = 0.0;
    // Summing (L+R)² and (L−R)² over the scope's windows measures mid and side energy. Side above
    // a quarter of mid shows the windows hold a wide signal.
    for (size_t i = 0; i < p.vectorscope->left.size(); ++i)
    {
        mid += std::pow (p.vectorscope->left[i] + p.vectorscope->right[i], 2.0);
        side += std::pow (p.vectorscope->left[i] - p.vectorscope->right[i], 2.0);
    }
    EXPECT_GT (mid, 0.0);
    EXPECT_GT (side, 0.25 * mid);

    const auto image = render ("multiband-imager-vectorscope");

    // Dots spread to both sides of the M axis.
    const auto scope = p.vectorscope->getBounds();
    const auto dot = ui::colours::titleBlue;
    // The strips are the left 55 px and everything right of 75 px, each inset by 4 px. The M axis
    // at x 65 of the scope falls between them, so dots are needed on both sides.
    EXPECT_GT (pixelsNear (image, scope.withWidth (55).reduced (4), dot, 120), 20);
    EXPECT_GT (pixelsNear (image, scope.withTrimmedLeft (75).reduced (4), dot, 120), 20);
}
