#include "PanelFixture.h"

#include "helpers/ProcessorRunner.h"
#include "assistant/ModuleTable.h"
#include "ui/panels/MaximizerPanel.h"
#include "ui/panels/ModulePanels.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/TextBacking.h"

#include <cmath>

namespace
{
    using MaximizerPanelTest = PanelFixture<MaximizerPanel>;

    /** Pixels of the area that are more red than blue: the gain-reduction fill hanging from the top,
        also where it covers the loudness fill. */
    int reddish (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += c.getRed() > c.getBlue() && c.getRed() > 100 ? 1 : 0;
            }
        return count;
    }
} // namespace

TEST_F (MaximizerPanelTest, RefreshRecordsEachPublishedReductionOnceAndTheLatestLoudness)
{
    auto& p = build();

    processor.maximizerGainReductionDb.store (-6.0f);
    processor.outputMomentaryLufs.store (-11.0f);
    p.refresh();
    EXPECT_EQ (processor.maximizerGainReductionDb.load(), 0.0f);
    EXPECT_EQ (p.history.reductionAt (299), -6.0f);
    EXPECT_EQ (p.history.loudnessAt (299), -11.0f);
    EXPECT_FLOAT_EQ (p.shownReduction, -6.0f);

    p.refresh();
    EXPECT_EQ (p.history.reductionAt (299), 0.0f);
    EXPECT_EQ (p.history.reductionAt (298), -6.0f);
    EXPECT_EQ (p.history.loudnessAt (299), -11.0f) << "the loudness is read, not taken";
    EXPECT_FLOAT_EQ (p.shownReduction, -5.4f);

    // Switched off, the history keeps scrolling with what the processor publishes.
    set ("max_on", 0.0f);
    processor.maximizerGainReductionDb.store (-2.0f);
    p.refresh();
    EXPECT_EQ (p.history.reductionAt (299), -2.0f);

    EXPECT_EQ (p.ditherChoice.labelWidth, 60);
    EXPECT_EQ (p.linkKnob.getBounds(), juce::Rectangle<int> (434, 374, 104, 124));
    EXPECT_EQ (p.ditherChoice.getBounds(), juce::Rectangle<int> (560, 458, 282, 28));
    ASSERT_NE (p.modeSelector, nullptr);
    EXPECT_EQ (p.modeSelector->buttons.size(), 4u);
    EXPECT_NE (dynamic_cast<MaximizerPanel*> (createModulePanel (Modules::max, processor, analyser).get()), nullptr);
}

TEST_F (MaximizerPanelTest, ScreenshotsEmptyOffAndReducingALoudSignal)
{
    auto& p = build();
    const auto area = maximizer::historyArea (p.plotBounds).toNearestInt();
    const auto top = area.withHeight (40).reduced (4, 2);

    const auto empty = render ("maximizer-empty");
    EXPECT_EQ (reddish (empty, top), 0) << "no gain reduction yet";
    const int streamingY = (int) maximizer::levelY (maximizer::historyArea (p.plotBounds), maximizer::referenceLufs);
    EXPECT_GT (pixelsNear (empty, { area.getX(), streamingY, area.getWidth(), 1 }, ui::colours::accent, 110), 100) << "the dashed −14 LUFS line";

    // A loud sine pushed 12 dB into the limiter, one editor tick per 33 ms of audio.
    set ("max_on", 1.0f);
    set ("max_gain", 12.0f);
    const auto sine = testing_support::makeSine (48000.0, 0.033, 200.0, 0.7f);
    for (int tick = 0; tick < 200; ++tick)
    {
        testing_support::process (processor, sine, 512);
        p.refresh();
    }

    EXPECT_LT (p.shownReduction, -2.0f);
    EXPECT_GT (p.history.loudnessAt (299), -14.0f);

    const auto reducing = render ("maximizer-reducing");
    const auto newest = juce::Rectangle<int> (area.getRight() - 120, area.getY() + 4, 100, 20);
    EXPECT_GT (reddish (reducing, newest), 500);
    EXPECT_EQ (reddish (reducing, juce::Rectangle<int> (area.getX() + 4, area.getY() + 4, 100, 20)), 0) << "the oldest third is still quiet";

    set ("max_on", 0.0f);
    const auto off = render ("maximizer-off");
    EXPECT_GT (pixelsNear (off, area.withSizeKeepingCentre (200, 20), ui::colours::text, 50), 20) << "\"Maximizer ist aus\"";
}

TEST_F (MaximizerPanelTest, ReductionEasingBackReadsZeroNotMinusZero)
{
    auto& p = build();
    processor.maximizerGainReductionDb.store (-6.0f);
    p.refresh();

    // Nothing more published: the readout eases toward 0 from below and stays a little under it.
    int ticks = 0;
    while (p.shownReduction < -0.045f && ticks < 2000)
    {
        p.refresh();
        ++ticks;
    }

    ASSERT_LT (p.shownReduction, 0.0f);
    ASSERT_GT (p.shownReduction, -0.05f);
    const auto easing = render ("maximizer-after-reduction");

    p.shownReduction = 0.0f;
    const auto zero = render ("maximizer-no-reduction");

    // The readout line reads exactly as at no reduction at all.
    const auto readout = juce::Rectangle<float> (p.plotBounds.getX() + 14.0f, p.plotBounds.getY() + 8.0f, 260.0f, 18.0f).toNearestInt();
    int differing = 0;
    for (int y = readout.getY(); y < readout.getBottom(); ++y)
        for (int x = readout.getX(); x < readout.getRight(); ++x)
            differing += easing.getPixelAt (x, y) != zero.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

TEST_F (MaximizerPanelTest, TheStreamingLabelStaysReadableWhileMusicPlaysNearIt)
{
    auto& p = build();
    const auto area = maximizer::historyArea (p.plotBounds);
    const float lineY = maximizer::levelY (area, maximizer::referenceLufs);
    const auto label = ui::singleLineBounds (juce::String ("-14 LUFS (Streaming)"), ui::makeFont (10.5f, ui::plain),
                                             { area.getX() + 6.0f, lineY - 15.0f, 160.0f, 14.0f }, juce::Justification::centredLeft);
    const auto quiet = render ("maximizer-streaming-label-quiet");

    // Music a little above −14 LUFS, so its trace runs through the label's line: its level is
    // measured once, then it plays for a whole history, one editor tick per 33 ms.
    auto music = testing_support::makeMusicLikeSignal (48000.0, 11.0, 3);
    const auto tick = [&] (int t, float gain)
    {
        testing_support::StereoSignal slice;
        for (int i = t * 1600; i < (t + 1) * 1600; ++i)
        {
            slice.left.push_back (gain * music.left[(size_t) i]);
            slice.right.push_back (gain * music.right[(size_t) i]);
        }
        testing_support::process (processor, slice, 400);
        p.refresh();
    };

    for (int t = 0; t < 60; ++t)
        tick (t, 1.0f);

    const float gain = juce::Decibels::decibelsToGain (-13.0f - processor.outputMomentaryLufs.load());
    for (int t = 0; t < maximizer::historyLength + 20; ++t) // the momentary window settles first
        tick (t, gain);

    int nearLabel = 0;
    for (int i = 0; i < maximizer::historyLength; ++i)
    {
        EXPECT_NEAR (p.history.loudnessAt (i), -13.0f, 4.0f) << i;
        const float y = maximizer::levelY (area, p.history.loudnessAt (i));
        nearLabel += maximizer::entryX (area, i) < label.getRight() && y > label.getY() && y < label.getBottom() ? 1 : 0;
    }
    ASSERT_GT (nearLabel, 3) << "the trace passes through the label";

    const auto playing = render ("maximizer-streaming-label-music");

    // Behind the label the picture is the same as without music (the backing lets an eighth of
    // the trace through); beside it the music shows.
    const auto difference = [&] (juce::Rectangle<int> r) { return ui_test::largestDifference (quiet, playing, r); };

    const auto backing = ui::textBackingBounds (label).toNearestInt().reduced (1);
    EXPECT_LE (difference (backing), 40) << "the label reads as over silence";
    EXPECT_GT (difference (backing.withX (backing.getRight() + 20).withWidth (200)), 60) << "the music beside it";
}
