/*
 * Tests for the reference overlay run a real editor through a fixture that writes WAV files into a
 * temporary folder, loads them into the processor's reference player, and reads back track names
 * and the active song from the player's snapshot. Each test calls the overlay's handlers directly
 * instead of sending real input: drag and drop, the dialog callback, mouse presses and refresh. It
 * then checks either the player's state or pixels of a rendered snapshot. Loads finish in the
 * background, so every step that adds songs waits on waitForLoads before it asserts. refresh
 * reports whether the card needs repainting, and several tests assert on that return value.
 */
#include <gtest/gtest.h>

#include "audiofiles/AudioFileDecoder.h"
#include "helpers/ReferenceFiles.h"
#include "helpers/WaitUntil.h"
#include "ui/EditorHarness.h"
#include "ui/overlays/ReferenceFormat.h"
#include "ui/overlays/ReferenceOverlay.h"
#include "ui/widgets/FileDialogs.h"
#include "ui/widgets/Palette.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace
{
    using testing_support::TemporaryFolder;

    // Adds to the editor fixture a folder for song files and helpers that turn the player's state
    // into plain strings, so assertions compare name lists rather than track structs.
    struct OverlayFixture : ui_test::EditorFixture
    {
        // The cast result is dereferenced as it is, so every test relies on the editor's overlay
        // being a ReferenceOverlay.
        ReferenceOverlay& overlay() { return *dynamic_cast<ReferenceOverlay*> (editor().referenceOverlay.get()); }
        ReferencePlayer& player() { return processor.referencePlayer; }

        /** A stereo 48 kHz WAV file: a tone whose level swells and fades, so the overview has a shape. */
        juce::File writeSong (const juce::String& name, double seconds, double frequency)
        {
            const auto file = folder.file (name + ".wav");
            // Length in frames: 2.0 s gives 96000, and the cast drops any fractional frame.
            const int length = (int) (seconds * 48000.0);
            const auto ok = testing_support::writeAudioFile (file, 48000.0, 2, length, [=] (int, int i) {
                const double t = i / 48000.0;
                // |sin (pi t / 2.5)| repeats every 2.5 s, so the amplitude runs from 0.15 at t = 0
                // up to 0.50 at t = 1.25 s and back. The 0.15 floor keeps every stretch of the
                // song audible, which the audio-thread test counts on.
                const double envelope = 0.15 + 0.35 * std::abs (std::sin (juce::MathConstants<double>::pi * t / 2.5));
                return (float) (envelope * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * t));
            });
            // EXPECT rather than ASSERT because ASSERT_* returns from the enclosing function and
            // can only be used in a function returning void, and this one returns the file.
            EXPECT_TRUE (ok);
            return file;
        }

        void loadAndWait (const juce::File& file)
        {
            player().load (file);
            // A failed ASSERT here returns only from this helper, so the calling test goes on with
            // whatever the player holds.
            ASSERT_TRUE (testing_support::waitForLoads (player()));
        }

        void setParameter (const juce::String& id, float plainValue)
        {
            // getParameter gives nullptr for an unknown id and the next line dereferences it, so
            // every id passed in must exist in the layout.
            auto* parameter = processor.apvts.getParameter (id);
            // setValueNotifyingHost takes a normalised value, so the plain value (for example the
            // source choice 1) goes through the parameter's own range first; listeners such as
            // button attachments hear the change.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        }

        juce::StringArray names()
        {
            juce::StringArray result;

            // Names come out in the player's own list order, which the tests read as oldest first.
            for (const auto& track : player().snapshot())
                result.add (track.name);

            return result;
        }

        juce::String activeName()
        {
            const auto tracks = player().snapshot();
            // The active index is read apart from the snapshot, so it is checked against the copy;
            // -1 or an index past its end gives an empty string, which the tests use to mean no
            // active song.
            const int active = player().active.load();
            return active >= 0 && active < (int) tracks.size() ? tracks[(size_t) active].name : juce::String();
        }

        void clickAt (juce::Point<float> position)
        {
            // Only a press is sent, with the same point as current and press position; no release
            // follows, so the actions tested on rows and crosses must happen on mouseDown.
            overlay().mouseDown (ui_test::mouseAt (overlay(), position, position, false));
        }

        // Every song and document a test writes lives here, and writeSong names its files inside
        // it.
        TemporaryFolder folder;
    };

} // namespace

TEST (ReferenceOverlay, TakesOnlyReferenceAudioFilesByDropAndShowsTheDragOnItsOutline)
{
    // A set of dragged paths and whether the overlay should accept the drag.
    struct Case
    {
        juce::StringArray files;
        bool interested;
    };

    OverlayFixture f;
    auto& overlay = f.overlay();

    // One audio path among others makes the whole drag acceptable, and extensions match in any
    // case. A bare name "wav", a ".wav.txt" name, m4a and an empty list are all refused.
    for (const auto& c : { Case { { "/tmp/a.pdf" }, false }, Case { { "/tmp/A.WAV" }, true }, Case { { "/tmp/a.pdf", "/tmp/b.FLAC" }, true },
                           Case { { "/tmp/c.Mp3", "/tmp/d.ogg" }, true }, Case { { "/tmp/e.aif", "/tmp/f.AIFF" }, true },
                           Case { { "/tmp/wav", "/tmp/g.wav.txt", "/tmp/h.m4a" }, false }, Case { {}, false } })
        EXPECT_EQ (overlay.isInterestedInFileDrag (c.files), c.interested) << c.files.joinIntoString (", ");

    f.editor().showReferenceOverlay (true);
    // Takes a fresh snapshot on each call and reads the card's left edge at its vertical centre,
    // where the outline runs, so the colour reflects the current hover state.
    const auto outlinePixel = [&] {
        const auto image = overlay.createComponentSnapshot (overlay.getLocalBounds(), true, 1.0f);
        return image.getPixelAt ((int) overlay.cardBounds.getX(), (int) overlay.cardBounds.getCentreY());
    };

    // A colour distance of up to 12 absorbs antialiasing along the one-pixel edge.
    EXPECT_LE (ui_test::colourDistance (outlinePixel(), ui::colours::outline), 12);
    overlay.fileDragEnter ({ "/tmp/A.WAV" }, 500, 300);
    EXPECT_LE (ui_test::colourDistance (outlinePixel(), ui::colours::accent), 12);
    overlay.fileDragExit ({ "/tmp/A.WAV" });
    EXPECT_LE (ui_test::colourDistance (outlinePixel(), ui::colours::outline), 12);

    // A drop loads the audio files among the dropped ones, in order, and ends the hover.
    const auto first = f.writeSong ("Erster", 2.0, 440.0);
    // The second song is renamed to an upper-case extension, so the case rule is tested on a real
    // file on disk and not only on a path string.
    const auto second = f.writeSong ("ZWEITER", 2.0, 660.0);
    const auto upperCase = second.getSiblingFile ("ZWEITER.WAV");
    ASSERT_TRUE (second.moveFileTo (upperCase));
    const auto document = f.folder.file ("notiz.pdf");
    // A real non-audio file among the drop must be skipped without setting the player's error.
    document.replaceWithText ("kein Audio");

    // Hover is started first, so the drop can be seen to end it.
    overlay.fileDragEnter ({ first.getFullPathName() }, 500, 300);
    // The document comes first and is dropped; the two songs keep their order from the drop, as
    // the expected names show.
    overlay.filesDropped ({ document.getFullPathName(), first.getFullPathName(), upperCase.getFullPathName() }, 500, 300);
    EXPECT_FALSE (overlay.dragHover);
    ASSERT_TRUE (testing_support::waitForLoads (f.player()));
    // Track names are the file names without their extensions.
    EXPECT_EQ (f.names(), juce::StringArray ({ "Erster", "ZWEITER" }));
    EXPECT_TRUE (f.player().lastError().isEmpty()) << f.player().lastError();
}

TEST (ReferenceOverlay, TheDialogStartsInTheMusicFolderOrHomeAndTakesOnlyExistingFiles)
{
    OverlayFixture f;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Before a Music child exists the helper falls back to the home folder. Creating the folder
    // changes its answer, so the helper checks on every call.
    EXPECT_EQ (ui::musicFolderOrHome(), home);

    const auto music = home.getChildFile ("Music");
    ASSERT_TRUE (music.createDirectory());
    EXPECT_EQ (ui::musicFolderOrHome(), music);

    // The pattern as JUCE's own box applies it: any letter case.
    const juce::WildcardFileFilter filter (ui::referenceFilePattern(), "*", {});

    // None of these files exist; the filter matches only their names.
    for (const auto* name : { "a.wav", "B.WAV", "c.Flac", "d.MP3", "e.ogg", "f.aif", "g.AIFF" })
        EXPECT_TRUE (filter.isFileSuitable (music.getChildFile (name))) << name;

    EXPECT_FALSE (filter.isFileSuitable (music.getChildFile ("h.pdf")));

    auto& overlay = f.overlay();

    // What the dialog hands back: folders, missing files and empty paths are skipped.
    const auto song = f.writeSong ("Gewaehlt", 2.0, 440.0);
    // An empty File, a directory, a missing path and one real song: only the song loads, and none
    // of the other three sets an error.
    overlay.onFilesChosen ({ juce::File(), music, f.folder.file ("fehlt.wav"), song });
    ASSERT_TRUE (testing_support::waitForLoads (f.player()));
    EXPECT_EQ (f.names(), juce::StringArray ({ "Gewaehlt" }));
    EXPECT_TRUE (f.player().lastError().isEmpty()) << f.player().lastError();
}

TEST (ReferenceOverlay, TheLoadTipNamesEveryFormatTheDialogOffers)
{
    OverlayFixture f;
    const auto tip = f.overlay().loadButton.getTooltip();

    // A substring check, so each format name must appear in the tip exactly as songFormatNames
    // spells it.
    for (const auto& format : audioFile::songFormatNames())
        EXPECT_TRUE (tip.contains (format)) << tip << " lacks " << format;
}

TEST (ReferenceOverlay, AHundredDroppedOrChosenSongsReadOnlyTheFourThePlayerKeeps)
{
    struct Case
    {
        // give hands the same hundred files to the overlay either as dropped path strings or as
        // the dialog's result.
        const char* name;
        std::function<void (ReferenceOverlay&, const juce::Array<juce::File>&)> give;
    };

    const Case cases[] = {
        { "dropped", [] (ReferenceOverlay& o, const juce::Array<juce::File>& songs)
          {
              juce::StringArray paths;
              for (const auto& song : songs)
                  paths.add (song.getFullPathName());
              o.filesDropped (paths, 500, 300);
          } },
        { "chosen", [] (ReferenceOverlay& o, const juce::Array<juce::File>& songs) { o.onFilesChosen (songs); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OverlayFixture f;
        // Shared and atomic because the counting function is stored in the player and may run on
        // its loading thread, away from the test.
        auto decoded = std::make_shared<std::atomic<int>> (0);
        // Wraps the real decoder, so the songs still load while each file actually read is
        // counted.
        ReferencePlayerTestAccess::setDecode (f.player(), [decoded] (const juce::File& file, const referenceLoading::StopRequest& shouldStop)
                                              {
                                                  ++*decoded;
                                                  return referenceLoading::decodeFile (file, shouldStop);
                                              });

        juce::Array<juce::File> songs;
        for (int i = 0; i < 100; ++i)
        {
            // Zero-padding gives Song000 to Song099, so the last four names are Song096 to
            // Song099.
            songs.add (f.folder.file ("Song" + juce::String (i).paddedLeft ('0', 3) + ".wav"));
            // 480 frames is 10 ms at 48 kHz, which keeps a hundred files small.
            ASSERT_TRUE (testing_support::writeAudioFile (songs.getLast(), 48000.0, 2, 480, testing_support::sine (48000.0, 440.0, 0.25f)));
        }

        c.give (f.overlay(), songs);
        ASSERT_TRUE (testing_support::waitForLoads (f.player()));

        // The player keeps four songs, the newest four, with the last one active. A decode count
        // of exactly 4 shows the first 96 were passed over before being read, not read and then
        // dropped.
        EXPECT_EQ (f.names(), juce::StringArray ({ "Song096", "Song097", "Song098", "Song099" }));
        EXPECT_EQ (f.activeName(), "Song099");
        EXPECT_EQ (decoded->load(), 4) << "songs read";
    }
}

TEST (ReferenceOverlay, ClicksActOnTheSongThatWasDrawnEvenAfterTheListMoved)
{
    OverlayFixture f;
    auto& overlay = f.overlay();
    f.editor().showReferenceOverlay (true);

    // Each load is awaited, so the list is A, B, C, D in that order and the last loaded, D, is
    // active.
    for (const auto* name : { "A", "B", "C", "D" })
        f.loadAndWait (f.writeSong (name, 1.5, 440.0));

    overlay.refresh();
    ASSERT_EQ (overlay.tracks.size(), 4u);
    EXPECT_EQ (f.activeName(), "D");
    // A copy of the rows as drawn, put back before each stale click to stand for what was on
    // screen.
    const auto drawn = overlay.tracks; // the editor's timer may refresh the overlay while a load is awaited

    // A point 40 px in from the row's left edge at its vertical centre, clear of the cross.
    const auto row = [&] (int i) { return overlay.trackRowBounds (i).getCentre().withX (overlay.trackRowBounds (i).getX() + 40.0f); };
    const auto cross = [&] (int i) { return overlay.removeButtonBounds (i).getCentre(); };

    // Hit tests: the cross wins over its row; the gap between rows and the list's title hit nothing.
    struct HitCase
    {
        juce::Point<float> at;
        int index;
        bool onCross;
    };

    const auto gap = overlay.trackRowBounds (0).getBottomLeft().translated (40.0f, 3.0f);
    // An index of -1 means the point hits no song.
    for (const auto& c : { HitCase { row (2), 2, false }, HitCase { cross (3), 3, true }, HitCase { gap, -1, false },
                           HitCase { overlay.trackListBounds.getTopLeft().translated (20.0f, 12.0f), -1, false } })
    {
        const auto hit = overlay.trackAt (c.at);
        EXPECT_EQ (hit.index, c.index);
        EXPECT_EQ (hit.onRemoveButton, c.onCross);
    }

    // A fifth song finishes loading after the rows were drawn: it drops A and moves B to the top.
    f.loadAndWait (f.writeSong ("E", 1.5, 440.0));
    ASSERT_EQ (f.names(), juce::StringArray ({ "B", "C", "D", "E" }));

    struct ClickCase
    {
        const char* what;
        bool onCross;
        int drawnRow;
        juce::StringArray namesAfter;
        juce::String activeAfter;
    };

    // The rows as drawn: A, B, C, D (the overlay has not refreshed in between, as between paint and click).
    const ClickCase stale[] {
        { "row B as drawn selects B, not C", false, 1, { "B", "C", "D", "E" }, "B" },
        { "the cross of A, which is gone, removes nothing", true, 0, { "B", "C", "D", "E" }, "B" },
        { "the cross of C removes C and keeps B selected", true, 2, { "B", "D", "E" }, "B" },
    };

    // The cases run in order on one player, so state carries over: after the third, C is gone.
    for (const auto& c : stale)
    {
        overlay.tracks = drawn; // what was on screen at the click
        // Row 1 as drawn is B, while index 1 in the player is now C. Expecting B shows that a
        // click resolves the song drawn at that row, not the player's current index.
        f.clickAt (c.onCross ? cross (c.drawnRow) : row (c.drawnRow));
        EXPECT_EQ (f.names().joinIntoString (","), c.namesAfter.joinIntoString (",")) << c.what;
        EXPECT_EQ (f.activeName(), c.activeAfter) << c.what;
    }

    // Now drawn afresh: B, D, E with B active. Removing another song never selects it.
    overlay.refresh();
    // Rows are now B, D, E; the cross at index 2 removes E and B stays active.
    f.clickAt (cross (2));
    EXPECT_EQ (f.names(), juce::StringArray ({ "B", "D" }));
    EXPECT_EQ (f.activeName(), "B");
    // Row 1 is now D, so D becomes active.
    f.clickAt (row (1));
    EXPECT_EQ (f.activeName(), "D");
    // This removes D, the active song, and B, the only one left, becomes active.
    f.clickAt (cross (1));
    EXPECT_EQ (f.names(), juce::StringArray ({ "B" }));
    EXPECT_EQ (f.activeName(), "B");
}

TEST (ReferenceOverlay, TwoSongsWithLoopAndPositionAsDrawn)
{
    OverlayFixture f;
    auto& overlay = f.overlay();
    auto& editor = f.editor();
    // A fixed size keeps pixel positions stable; the strip's width is checked to exceed 400 px at
    // the end.
    editor.setSize (1100, 760);
    editor.showReferenceOverlay (true);

    f.loadAndWait (f.writeSong ("Sommerhit (Master 2019)", 8.0, 220.0));
    f.loadAndWait (f.writeSong ("Ballade", 6.0, 330.0));

    auto& waveform = overlay.waveform;
    const auto tracks = f.player().snapshot();
    ASSERT_EQ (tracks.size(), 2u);
    // The second loaded song is the active one, so its length sets the time scale the strip draws.
    const double duration = tracks[1].durationSeconds;
    EXPECT_NEAR (duration, 6.0, 1.0e-3);

    // Position half-way (on a whole pixel), loop from a tenth to 60 %.
    f.player().positionSeconds.store (duration * 0.5);
    f.player().loopStart.store (duration * 0.1);
    f.player().loopEnd.store (duration * 0.6);
    editor.timerCallback(); // the header's player button counts the songs on the editor's clock

    // Only saved for inspection; the strip image returned next is the one whose pixels are
    // checked.
    ui_test::renderAndSave (editor, "reference-overlay-two-songs");
    const auto strip = ui_test::renderAndSave (waveform, "reference-waveform-loop-and-position");

    const int W = waveform.getWidth();
    const int positionX = juce::roundToInt (waveform.timeToX (duration * 0.5));
    const int loopStartX = (int) std::floor (waveform.timeToX (duration * 0.1));
    // The play line is expected at least two pixels wide, at the rounded x and the pixel to its
    // left, both near white at y = 40.
    EXPECT_TRUE (ui_test::pixelNear (strip, positionX, 40, juce::Colours::white, 4));
    EXPECT_TRUE (ui_test::pixelNear (strip, positionX - 1, 40, juce::Colours::white, 4));

    // The loop's edge is yellow, its inside faintly tinted and the strip outside it plain.
    const auto edge = strip.getPixelAt (loopStartX, 4);
    // Yellow reads as high red with low blue.
    EXPECT_GT (edge.getRed(), 150);
    EXPECT_LT (edge.getBlue(), 120);
    // With the loop at 10 to 60 % and the line at 50 %, 20 px left of the line stays inside the
    // loop, while 10 px left of the loop start lies outside it.
    const auto inside = strip.getPixelAt (positionX - 20, 4);
    const auto outside = strip.getPixelAt (loopStartX - 10, 4);
    EXPECT_GT (inside.getRed(), outside.getRed() + 10);
    EXPECT_LT (ui_test::colourDistance (outside, ui::colours::plotTop), 16);

    // The overview is drawn about the middle; the strip's top stays clear of it.
    const auto middle = strip.getPixelAt (loopStartX - 10, waveform.getHeight() / 2);
    // The overview raises blue by more than 60 over the plain strip near its top, in the same
    // column outside the loop.
    EXPECT_GT (middle.getBlue(), outside.getBlue() + 60);

    // The overlay: the active (second) song's row in blue, the other plain; both crosses drawn.
    const auto overlayImage = overlay.createComponentSnapshot (overlay.getLocalBounds(), true, 1.0f);
    const auto activeRow = overlay.trackRowBounds (1).toNearestInt();
    const auto plainRow = overlay.trackRowBounds (0).toNearestInt();
    // Each sample is taken 40 px from the row's right end and 3 px below its top, near the row's
    // fill.
    const auto activeFill = overlayImage.getPixelAt (activeRow.getRight() - 40, activeRow.getY() + 3);
    const auto plainFill = overlayImage.getPixelAt (plainRow.getRight() - 40, plainRow.getY() + 3);
    EXPECT_GT (activeFill.getBlue(), plainFill.getBlue() + 30);

    for (int i = 0; i < 2; ++i)
    {
        // Each cross's centre must be bright, above 0.45, in both the active and the plain row.
        const auto centre = overlay.removeButtonBounds (i).getCentre().toInt();
        EXPECT_GT (overlayImage.getPixelAt (centre.x, centre.y).getBrightness(), 0.45f) << i;
    }

    EXPECT_TRUE (waveform.isVisible());
    EXPECT_GT (W, 400);
}

TEST (ReferenceOverlay, TheSidechainSourceHidesTheWaveformAndDisablesTheFileOptions)
{
    OverlayFixture f;
    auto& overlay = f.overlay();
    auto& editor = f.editor();
    editor.setSize (1100, 760);
    editor.showReferenceOverlay (true);
    f.loadAndWait (f.writeSong ("Referenz", 2.0, 440.0));

    // The 0, 1, 0 order checks that switching back to files undoes the sidechain state and does
    // not just apply once.
    for (const int source : { 0, 1, 0 })
    {
        f.setParameter ("ref_source", (float) source);
        // refresh is what applies the source to the waveform and buttons, so it follows each
        // parameter change.
        overlay.refresh();
        const bool files = source == 0;

        EXPECT_EQ (overlay.waveform.isVisible(), files);

        for (auto* button : { &overlay.followButton, &overlay.lockButton, &overlay.loopButton, &overlay.matchButton })
        {
            EXPECT_EQ (button->isEnabled(), files) << button->getButtonText();
            // Disabled file options are also dimmed to alpha 0.35.
            EXPECT_NEAR (button->getAlpha(), files ? 1.0f : 0.35f, 0.003f) << button->getButtonText();
        }

        // Listening stays available with either source.
        EXPECT_TRUE (overlay.listenButton.isEnabled());
    }

    f.setParameter ("ref_source", 1.0f);
    // The sidechain is shown as disconnected for the saved image.
    f.processor.sidechainActive.store (false);
    overlay.refresh();
    ui_test::renderAndSave (editor, "reference-overlay-sidechain");

    // The toggles follow their parameters both ways.
    overlay.loopButton.triggerClick();
    // Both directions go through the message loop: the click sets "ref_loop", and setting
    // "ref_listen" turns the button on, so each is awaited by pumping messages.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return f.processor.apvts.getRawParameterValue ("ref_loop")->load() > 0.5f; }));
    f.setParameter ("ref_listen", 1.0f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return overlay.listenButton.getToggleState(); }));
}

TEST (ReferenceOverlay, RepaintsOnlyWhenWhatTheCardShowsChanged)
{
    OverlayFixture f;
    auto& overlay = f.overlay();
    auto& p = f.processor;
    f.editor().showReferenceOverlay (true);
    f.loadAndWait (f.writeSong ("Referenz", 2.0, 440.0));
    // -14.01 shows as -14.0 with one decimal, as -14.04 will too, which the second step relies on.
    p.outputShortTermLufs.store (-14.01f);
    p.referenceLevelOffsetDb.store (-2.0f);
    overlay.refresh();

    struct Step
    {
        const char* name;
        std::function<void()> change;
        bool repaints;
    };

    // The steps run in order, each on top of the last. Levels at -69.9 and below show as a dash,
    // so -80 changes the text and -120 does not. An offset or a sidechain loudness that is not on
    // screen causes no repaint; remove (0) removes the only song.
    const std::vector<Step> steps {
        { "nothing", [] {}, false },
        { "master loudness in a digit not shown", [&] { p.outputShortTermLufs.store (-14.04f); }, false },
        { "master loudness in a shown digit", [&] { p.outputShortTermLufs.store (-13.0f); }, true },
        { "master loudness below the floor", [&] { p.outputShortTermLufs.store (-80.0f); }, true },
        { "deeper below the floor", [&] { p.outputShortTermLufs.store (-120.0f); }, false },
        { "level offset", [&] { p.referenceLevelOffsetDb.store (1.5f); }, true },
        { "level matching switched off", [&] { f.setParameter ("match_level", 0.0f); }, true },
        { "level offset while matching is off", [&] { p.referenceLevelOffsetDb.store (3.0f); }, false },
        { "sidechain loudness while files play", [&] { p.sidechainShortTermLufs.store (-9.0f); }, false },
        { "source to the sidechain", [&] { f.setParameter ("ref_source", 1.0f); }, true },
        { "sidechain connects", [&] { p.sidechainActive.store (true); }, true },
        { "sidechain loudness", [&] { p.sidechainShortTermLufs.store (-11.0f); }, true },
        { "status line", [&] { overlay.statusText = "x"; }, true },
        { "active song none", [&] { f.player().remove (0); }, true },
    };

    for (const auto& step : steps)
    {
        step.change();
        EXPECT_EQ (overlay.refresh(), step.repaints) << step.name;
        // A second refresh with nothing changed must say no, so refresh remembers what it last
        // showed.
        EXPECT_FALSE (overlay.refresh()) << step.name << ", asked again";
    }
}

TEST (ReferenceOverlay, TheMatchEqHandOverSaysWhatReallyHappened)
{
    OverlayFixture f;
    auto& overlay = f.overlay();
    // The status line expected once analysis of the song "Lang" starts, written as UTF-8 bytes.
    const auto analysing = juce::String::fromUTF8 ("\xc2\xbbLang\xc2\xab wird f\xc3\xbcr Match-EQ und Klangziel analysiert.");

    // Without an active song the button is off and does nothing.
    overlay.refresh();
    EXPECT_FALSE (overlay.matchButton.isEnabled());
    overlay.useAsMatchTarget();
    // With no song the call leaves the status line empty.
    EXPECT_TRUE (overlay.statusText.isEmpty());

    f.loadAndWait (f.writeSong ("Lang", 5.0, 440.0));
    overlay.refresh();
    EXPECT_TRUE (overlay.matchButton.isEnabled());

    overlay.useAsMatchTarget();
    EXPECT_EQ (overlay.statusText, analysing);

    // A second click while the first analysis may still run starts it anew: nothing is refused.
    overlay.useAsMatchTarget();
    EXPECT_EQ (overlay.statusText, analysing);
    // Waits up to 60 s for the processor's loading flag to drop, since the analysis reads the
    // whole file.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! f.processor.referenceLoading.load(); }, 60000));
    // The processor's reference name keeps the extension, unlike the player's track names.
    EXPECT_EQ (f.processor.getReferenceName(), "Lang.wav");
    EXPECT_TRUE (f.processor.getReferenceError().isEmpty());
}

TEST (ReferenceOverlay, TheAudioThreadPlaysOnWhileTheOverlayRefreshesEvery33Ms)
{
    OverlayFixture f;
    auto& overlay = f.overlay();
    f.editor().showReferenceOverlay (true);

    // Four songs, so every refresh copies four overviews.
    for (const auto* name : { "Eins", "Zwei", "Drei", "Vier" })
        f.loadAndWait (f.writeSong (name, 3.0, 1000.0));

    // The tone never falls below 0.15 of full scale: every chunk of 64 samples holds a peak above 0.1.
    constexpr int chunk = 64;
    // The main thread reads these counters while the audio thread updates them, hence the atomics.
    std::atomic<bool> running { true };
    std::atomic<int> chunks { 0 }, silentChunks { 0 };

    std::thread audio ([&] {
        std::vector<float> left ((size_t) chunk), right ((size_t) chunk);
        const TransportSnapshot transport {};
        // 64 × 1000000 / 48000 in integer arithmetic is 1333 µs per chunk.
        const auto period = std::chrono::microseconds (chunk * 1000000 / 48000);
        auto next = std::chrono::steady_clock::now();

        while (running.load())
        {
            // Renders on this thread while the main thread refreshes the overlay, so both touch
            // the player at once.
            f.player().render (left.data(), right.data(), chunk, transport, false, false, true);
            float peak = 0.0f;

            for (int i = 0; i < chunk; ++i)
                peak = std::max (peak, std::abs (left[(size_t) i]));

            chunks.fetch_add (1);

            // A chunk whose peak falls below 0.1 cannot come from the tone, which stays at 0.15 or
            // above.
            if (peak < 0.1f)
                silentChunks.fetch_add (1);

            next += period;
            std::this_thread::sleep_until (next); // the audio pace; nothing waits on it
        }
    });

    // Counted, not timed: the overlay refreshes at the editor's pace until both sides have done
    // their share side by side, however slowly the machine runs them.
    constexpr int wantedRefreshes = 60, wantedChunks = 1500;
    int refreshes = 0;

    // The condition is checked every 33 ms, with up to 60 s allowed; each check also refreshes the
    // overlay once.
    testing_support::waitUntil ([&]
    {
        overlay.refresh();
        ++refreshes;
        return refreshes >= wantedRefreshes && chunks.load() >= wantedChunks;
    }, 60000, 33); // at the editor's pace

    // The thread is stopped and joined before the checks, so it no longer touches the fixture when
    // the test ends.
    running.store (false);
    audio.join();

    EXPECT_GE (refreshes, wantedRefreshes);
    EXPECT_GE (chunks.load(), wantedChunks) << "the watchdog ended the run";
    // Any silent chunk means rendering lost sound while the overlay was refreshing.
    EXPECT_EQ (silentChunks.load(), 0) << "of " << chunks.load() << " chunks";
}
