/*
 * Tests for the card's level and time text, for the pure mapping helpers in ui::waveform and for
 * the waveform strip's mouse handling and repaint rule. A fixture builds a processor prepared at
 * 48 kHz with 512-sample blocks and a strip of a given width. It can show a made-up track with a
 * flat overview. Mouse events go straight to the strip, and the results are read from the player's
 * atomics seekSeconds, loopStart and loopEnd. One test loads a real 44.1 kHz file, to check that
 * playback stops at the song's end and how the play line passes the time text.
 */
#include <gtest/gtest.h>

#include "helpers/ReferenceFiles.h"
#include "ui/EditorHarness.h"
#include "ui/overlays/ReferenceFormat.h"
#include "ui/overlays/ReferenceWaveform.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Palette.h"

#include <cmath>
#include <limits>

namespace
{
    /** A waveform strip on its own, showing a made-up track of the given length. */
    struct WaveformFixture
    {
        // The default width of 600 px gives 5 px per second for a 120 s track; a duration of 0
        // leaves the strip without a track.
        WaveformFixture (double duration, int width = 600)
            : waveform (processor)
        {
            processor.setRateAndBufferSizeDetails (48000.0, 512);
            processor.prepareToPlay (48000.0, 512);
            waveform.setSize (width, 120);

            if (duration > 0.0)
            {
                ReferencePlayer::TrackInfo info;
                info.durationSeconds = duration;
                // 1200 points at a constant 0.5, so the overview is flat.
                info.overview.assign (1200, 0.5f);
                waveform.setTrack (&info);
            }

            // -1 marks no pending seek and a loop of 0 to 0 marks no loop; the tests compare
            // against these after each action.
            resetPlayer();
        }

        // Releases what prepareToPlay set up.
        ~WaveformFixture() { processor.releaseResources(); }

        void resetPlayer()
        {
            player().seekSeconds.store (-1.0);
            player().loopStart.store (0.0);
            player().loopEnd.store (0.0);
        }

        ReferencePlayer& player() { return processor.referencePlayer; }

        // Declared first, so it is constructed before the processor and destroyed after it.
        ScopedHome home;
        GlanzwerkProcessor processor;
        ReferenceWaveform waveform;
    };

    // y = 60 is the vertical middle of the 120 px strip.
    juce::Point<float> at (float x) { return { x, 60.0f }; }
} // namespace

TEST (ReferenceFormat, LevelsAndTimesReadAsTheCardShowsThem)
{
    // The dash the card shows in place of a level that has no value.
    const auto dash = juce::String::fromUTF8 ("\xe2\x80\x93");

    struct LevelCase
    {
        float value;
        const char* unit;
        juce::String expected;
    };

    // -69.9 shows the dash and -69.8 a number, so the floor lies between them; NaN also shows the
    // dash, and values keep one decimal, with -0.96 becoming -1.0.
    for (const auto& c : { LevelCase { -70.0f, "LUFS", dash }, LevelCase { -69.9f, "LUFS", dash }, LevelCase { -69.8f, "LUFS", "-69.8 LUFS" },
                           LevelCase { -14.04f, "LUFS", "-14.0 LUFS" }, LevelCase { -0.96f, "dBTP", "-1.0 dBTP" },
                           LevelCase { 1.26f, "dBTP", "1.3 dBTP" }, LevelCase { std::numeric_limits<float>::quiet_NaN(), "LUFS", dash } })
        EXPECT_EQ (ui::formatLevel (c.value, c.unit), c.expected) << c.value;

    struct TimeCase
    {
        double seconds;
        const char* expected;
    };

    // Positions and lengths round to the nearest second alike: 15.000 s stays "0:15" however its
    // samples were converted.
    for (const auto& c : { TimeCase { 185.0, "3:05" }, TimeCase { -3.0, "0:00" }, TimeCase { 0.0, "0:00" }, TimeCase { 59.9, "1:00" },
                           TimeCase { 60.0, "1:00" }, TimeCase { 3599.0, "59:59" }, TimeCase { 3725.0, "62:05" },
                           TimeCase { 15.0, "0:15" }, TimeCase { 12.0, "0:12" }, TimeCase { 661499.0 / 44100.0, "0:15" },
                           TimeCase { 14.49, "0:14" }, TimeCase { 14.5, "0:15" }, TimeCase { 59.4, "0:59" },
                           TimeCase { 719.7, "12:00" }, TimeCase { 0.4, "0:00" }, TimeCase { 1.0e300, "16666666666666:40" },
                           TimeCase { std::numeric_limits<double>::quiet_NaN(), "0:00" },
                           TimeCase { std::numeric_limits<double>::infinity(), "0:00" } })
        EXPECT_EQ (ui::formatTime (c.seconds), juce::String (c.expected)) << c.seconds;

    struct ClockCase
    {
        double position, duration;
        const char* expected;
    };

    // At the end a song reads its length, which the position used to fall short of (floored
    // against rounded: "0:14 / 0:15").
    for (const auto& c : { ClockCase { 14.6, 14.6, "0:15 / 0:15" }, ClockCase { 14.49, 14.6, "0:14 / 0:15" },
                           ClockCase { 14.4, 14.4, "0:14 / 0:14" }, ClockCase { 0.0, 14.6, "0:00 / 0:15" } })
        EXPECT_EQ (ui::waveform::timeText (c.position, c.duration), juce::String (c.expected)) << c.position;
}

TEST (ReferenceWaveform, XAndTimeMapWithClampingAndNarrowWidths)
{
    struct Case
    {
        float x, width;
        double duration, expected;
    };

    // 300 of 600 px over 120 s gives 60 s, and points outside the strip clamp to 0 or to the
    // length.
    for (const auto& c : { Case { 0.0f, 600.0f, 120.0, 0.0 }, Case { 300.0f, 600.0f, 120.0, 60.0 }, Case { 600.0f, 600.0f, 120.0, 120.0 },
                           Case { -50.0f, 600.0f, 120.0, 0.0 }, Case { 900.0f, 600.0f, 120.0, 120.0 },
                           // Below 2 px the width counts as 1: never a division by zero or a NaN.
                           Case { 0.5f, 1.0f, 120.0, 60.0 }, Case { 0.0f, 0.0f, 120.0, 0.0 }, Case { 3.0f, 0.0f, 120.0, 120.0 },
                           Case { 0.5f, 1.9f, 120.0, 60.0 }, Case { 300.0f, 600.0f, 0.0, 0.0 },
                           Case { std::numeric_limits<float>::quiet_NaN(), 600.0f, 120.0, 0.0 } })
    {
        const double t = ui::waveform::xToTime (c.x, c.width, c.duration);
        EXPECT_DOUBLE_EQ (t, c.expected) << "x " << c.x << ", width " << c.width << ", duration " << c.duration;
    }

    EXPECT_FLOAT_EQ (ui::waveform::timeToX (60.0, 600.0f, 120.0), 300.0f);
    EXPECT_FLOAT_EQ (ui::waveform::timeToX (60.0, 600.0f, 0.0), 0.0f);

    struct DragCase
    {
        float pressX, x;
        bool drag;
    };

    // The drag threshold is 4 px either way: 3.9 px stays a click and 4.0 px becomes a drag.
    for (const auto& c : { DragCase { 100.0f, 103.9f, false }, DragCase { 100.0f, 104.0f, true }, DragCase { 100.0f, 96.1f, false },
                           DragCase { 100.0f, 96.0f, true } })
        EXPECT_EQ (ui::waveform::isLoopDrag (c.pressX, c.x), c.drag) << c.pressX << " → " << c.x;
}

TEST (ReferenceWaveform, ClicksSeekAndDragsSetTheLoopInEitherDirection)
{
    // 600 px for 120 s: 5 px per second.
    WaveformFixture f (120.0);

    struct Case
    {
        const char* name;
        float from;
        std::vector<float> through;
        double seek, loopStart, loopEnd;
    };

    // At 5 px per second: a 3 px move seeks at the release, 303 px giving 60.6 s. A drag orders
    // its ends, so 100 to 400 px and 400 to 100 px both give 20 to 80 s. Past the ends it clamps
    // to 0 or 120 s. Coming back within 4 px of the press keeps the loop of 20 to 60 s from the
    // move to 300 px and stays a drag. Each drag also seeks to the loop start.
    const std::vector<Case> cases {
        { "click", 300.0f, {}, 60.0, 0.0, 0.0 },
        { "move of 3 px is a click at the release", 300.0f, { 303.0f }, 60.6, 0.0, 0.0 },
        { "drag to the right", 100.0f, { 250.0f, 400.0f }, 20.0, 20.0, 80.0 },
        { "drag to the left", 400.0f, { 250.0f, 100.0f }, 20.0, 20.0, 80.0 },
        { "drag beyond the end", 500.0f, { 900.0f }, 100.0, 100.0, 120.0 },
        { "drag beyond the start", 100.0f, { -100.0f }, 0.0, 0.0, 20.0 },
        { "back near the press after a drag", 100.0f, { 300.0f, 102.0f }, 20.0, 20.0, 60.0 },
    };

    for (const auto& c : cases)
    {
        // Each case starts from no seek and no loop.
        f.resetPlayer();
        auto& w = f.waveform;
        w.mouseDown (ui_test::mouseAt (w, at (c.from), at (c.from), false));

        auto last = c.from;

        for (auto x : c.through)
        {
            w.mouseDrag (ui_test::mouseAt (w, at (x), at (c.from), true));
            last = x;
        }

        // The release happens where the last move ended, still measured from the press.
        w.mouseUp (ui_test::mouseAt (w, at (last), at (c.from), ! c.through.empty()));

        EXPECT_NEAR (f.player().seekSeconds.load(), c.seek, 1.0e-9) << c.name;
        EXPECT_NEAR (f.player().loopStart.load(), c.loopStart, 1.0e-9) << c.name;
        EXPECT_NEAR (f.player().loopEnd.load(), c.loopEnd, 1.0e-9) << c.name;
    }
}

TEST (ReferenceWaveform, DoubleClickClearsTheLoopEvenWithoutATrackWhichIgnoresEverythingElse)
{
    for (const double duration : { 120.0, 0.0 })
    {
        WaveformFixture f (duration);
        auto& w = f.waveform;
        f.player().loopStart.store (10.0);
        f.player().loopEnd.store (20.0);

        // Without a track a drag stores no loop and a click seeks nowhere.
        ui_test::dragThrough (w, at (100.0f), { at (400.0f) });
        // With a track this click seeks to 60 s; without one neither the drag nor the click
        // touches the player.
        ui_test::click (w, at (300.0f));

        if (duration > 0.0)
            EXPECT_NEAR (f.player().seekSeconds.load(), 60.0, 1.0e-9);
        else
        {
            EXPECT_EQ (f.player().seekSeconds.load(), -1.0);
            EXPECT_EQ (f.player().loopStart.load(), 10.0);
            EXPECT_EQ (f.player().loopEnd.load(), 20.0);
        }

        // Clears the loop with or without a track.
        w.mouseDoubleClick (ui_test::mouseAt (w, at (300.0f), at (300.0f), false, 2));
        EXPECT_EQ (f.player().loopStart.load(), 0.0) << duration;
        EXPECT_EQ (f.player().loopEnd.load(), 0.0) << duration;
    }
}

TEST (ReferenceWaveform, RepaintsOnlyWhenWhatItShowsChanged)
{
    WaveformFixture f (120.0); // 5 px per second
    auto& w = f.waveform;
    auto& player = f.player();
    player.positionSeconds.store (10.0);

    EXPECT_TRUE (w.repaintIfChanged()); // first look
    EXPECT_FALSE (w.repaintIfChanged());

    ReferencePlayer::TrackInfo same;
    same.durationSeconds = 120.0;
    same.overview.assign (1200, 0.5f);

    struct Step
    {
        const char* name;
        std::function<void()> change;
        bool repaints;
    };

    // At 5 px per second, 10.0 s and 10.1 s (50 and 50.5 px) count as one pixel, while 10.2 s (51
    // px) does not; 10.35 s stays on that pixel and in second 10. A track with equal contents does
    // not repaint, but one changed overview point does.
    const std::vector<Step> steps {
        { "same track again", [&] { w.setTrack (&same); }, false },
        { "position within the same pixel and second", [&] { player.positionSeconds.store (10.1); }, false },
        { "position to the next pixel", [&] { player.positionSeconds.store (10.2); }, true },
        { "position further within that pixel and second", [&] { player.positionSeconds.store (10.35); }, false },
        { "position a second on", [&] { player.positionSeconds.store (11.0); }, true },
        { "loop region", [&] { player.loopEnd.store (30.0); }, true },
        { "new size", [&] { w.setSize (500, 120); }, true },
        { "another track", [&] { auto other = same; other.overview[3] = 0.9f; w.setTrack (&other); }, true },
        { "no track", [&] { w.setTrack (nullptr); }, true },
        { "position without a track", [&] { player.positionSeconds.store (50.0); }, false },
    };

    for (const auto& step : steps)
    {
        step.change();
        EXPECT_EQ (w.repaintIfChanged(), step.repaints) << step.name;
        EXPECT_FALSE (w.repaintIfChanged()) << step.name << ", asked again";
    }
}

TEST (ReferenceWaveform, AClickAnywhereWithTheLoopOffPlaysToTheEndAndStaysThereReadingTheLength)
{
    // A song of 14.6 s at 44.1 kHz, converted for the player's 48 kHz: the strip's points fall
    // between two samples, and the song's own length lies a fraction of a sample beyond them. It
    // holds a steady level, so silence means its end.
    WaveformFixture f (0.0);
    testing_support::TemporaryFolder folder;
    // 14.6 s × 44100 = 643860 frames.
    const int frames = 643860; // 14.6 s
    const auto file = testing_support::writeAudioFileIn (folder, "Lied.wav", 44100.0, 2, frames, [] (int, int) { return 0.25f; });
    ASSERT_TRUE (file.existsAsFile());
    f.player().load (file);
    ASSERT_TRUE (testing_support::waitForLoads (f.player()));

    const auto tracks = f.player().snapshot();
    ASSERT_EQ (tracks.size(), 1u);
    // The snapshot lives for the rest of the test, so the strip's pointer to its first track stays
    // valid.
    f.waveform.setTrack (&tracks[0]);
    const TransportSnapshot freeRunning {};

    // At 600 px for 14.6 s these clicks seek to about 14.58, 14.53, 14.36 and 14.14 s.
    for (const float x : { 599.0f, 597.3f, 590.0f, 581.0f })
    {
        SCOPED_TRACE (x);
        ui_test::click (f.waveform, at (x));
        const double from = f.player().seekSeconds.load();
        ASSERT_GT (from, 13.5);

        // On to two seconds beyond the end; after the first silent sample every later one is silent.
        bool ended = false;

        // Renders about 2 s past the end: from 14.58 s, (14.6 − 14.58 + 2) × 48000 / 512 gives
        // about 189 blocks.
        for (int block = 0; block < (int) ((14.6 - from + 2.0) * 48000.0 / 512.0); ++block)
        {
            float left[512], right[512];
            f.player().render (left, right, 512, freeRunning, false, false, false);

            for (int i = 0; i < 512; ++i)
            {
                // Once the first silent sample has been seen, the next assertion fails on any
                // later sample that sounds.
                ended = ended || (left[i] == 0.0f && right[i] == 0.0f);
                ASSERT_FALSE (ended && (left[i] != 0.0f || right[i] != 0.0f)) << "sounds again in block " << block;
            }
        }

        EXPECT_TRUE (ended);
        // Exact equality: the position stops on the song's own length, not a sample short of it.
        EXPECT_EQ (f.player().positionSeconds.load(), tracks[0].durationSeconds);
        EXPECT_EQ (ui::waveform::timeText (f.player().positionSeconds.load(), tracks[0].durationSeconds), "0:15 / 0:15");
    }

    // The play line at the end, and where it crosses the time: it passes behind the text.
    const auto font = ui::makeFont (11.5f, ui::bold);
    const auto text = ui::waveform::timeText (f.player().positionSeconds.load(), tracks[0].durationSeconds);
    // The text area comes from the strip size and the measured width and height of the text in the
    // strip's font.
    const auto textArea = ui::waveform::timeTextBounds (600.0f, 120.0f, font.getStringWidthFloat (text), font.getHeight()).toNearestInt();
    ASSERT_GT (textArea.getWidth(), 40);
    ui_test::renderAndSave (f.waveform, "reference-waveform-at-the-end");

    // Places the play line at the horizontal centre of the time text.
    f.player().positionSeconds.store (tracks[0].durationSeconds * textArea.getCentreX() / 600.0);
    const auto crossing = ui_test::renderAndSave (f.waveform, "reference-waveform-line-behind-the-time");
    // Counts near-white pixels in a 5 px wide column around the text's centre, between the given
    // rows.
    const auto whitePixels = [&] (int top, int bottom)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = textArea.getCentreX() - 2; x <= textArea.getCentreX() + 2; ++x)
                count += ui_test::colourDistance (crossing.getPixelAt (x, y), ui::colours::white) <= 12 ? 1 : 0;
        return count;
    };

    // No white inside the text area means the line is drawn behind the time, while more than 100
    // white pixels from 6 px below the text down to y = 110 show the line is there.
    EXPECT_EQ (whitePixels (textArea.getY(), textArea.getBottom()), 0) << "the line over the time";
    EXPECT_GT (whitePixels (textArea.getBottom() + 6, 110), 100) << "the line below it";
}
