#include "assistant/SongAnalysis.h"
#include "processor/GermanText.h"
#include "assistant/TargetCurveStore.h"
#include "helpers/GestureRecorder.h"
#include "helpers/MessagePump.h"
#include "helpers/SongFiles.h"
#include "helpers/StalledShare.h"
#include "helpers/WaitUntil.h"
#include "ui/EditorHarness.h"
#include "ui/overlays/CurveOverlay.h"
#include "ui/overlays/CurveOverlayLogic.h"
#include "ui/widgets/BrannvikLookAndFeel.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/TextBacking.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

using ui_test::EditorFixture;

namespace
{

    // A curve of a few songs with made-up measurements, saved under its name.
    targets::Curve makeCurve (const juce::String& name, int songs, float tilt = 0.0f)
    {
        targets::Curve curve;
        curve.name = name;

        for (int s = 0; s < songs; ++s)
        {
            targets::Song song;
            song.name = "Song " + juce::String (s + 1);
            song.path = "/songs/" + song.name + ".wav";
            song.lufs = -9.0f - (float) s;
            song.truePeak = -0.8f;
            song.lra = 5.0f;
            song.crest = 9.0f;
            song.sideToMid[0] = -14.0f;

            for (int i = 0; i < bandCurveSize; ++i)
                song.bandDb[(size_t) i] = -20.0f + (tilt - 0.15f) * (float) (i - 17) + (float) ((s * 7 + i * 3) % 5) - 2.0f;

            curve.songs.push_back (song);
        }

        targets::aggregateCurve (curve);
        return curve;
    }

    void saveCurves (std::initializer_list<targets::Curve> curves)
    {
        for (const auto& curve : curves)
            ASSERT_TRUE (targets::saveCurve (curve)) << curve.name;
    }

    CurveOverlay& overlayOf (EditorFixture& fixture)
    {
        auto* overlay = dynamic_cast<CurveOverlay*> (fixture.editor().curveOverlay.get());
        EXPECT_NE (overlay, nullptr);
        return *overlay;
    }

    // A fresh overlay at the editor's size and in its look over the processor's current store and state.
    struct Overlay
    {
        explicit Overlay (GlanzwerkProcessor& processor) : view (processor)
        {
            view.setLookAndFeel (&look);
            view.setBounds (0, 0, 1100, 656);
        }

        ~Overlay() { view.setLookAndFeel (nullptr); }

        BrannvikLookAndFeel look;
        CurveOverlay view;
    };

    juce::Point<float> middleOfRow (CurveOverlay& overlay, int row) { return overlay.curveRowBounds (row).getCentre(); }

    // The overlay lists its folder and loads a curve on background threads; the results arrive as
    // messages, so the tests step the message loop until nothing asked for is still on its way.
    bool settle (CurveOverlay& overlay)
    {
        return pumpMessagesUntil ([&] { return ! overlay.isReading(); });
    }

    bool waitForBuilder (CurveOverlay& overlay, int timeoutMs = 120000)
    {
        return pumpMessagesUntil ([&] { return ! overlay.faces.assistant.targetCurveBuilder().isThreadRunning(); }, timeoutMs);
    }

    // Finished songs: pink noise with a little white noise for each song's own brightness.
    void writeSongs (const juce::File& folder, int count, double seconds)
    {
        for (int s = 0; s < count; ++s)
        {
            song_files::PinkNoise pink ((std::uint64_t) (11 + s));
            song_files::Noise white ((std::uint64_t) (101 + s));
            const float brightness = 0.02f * (float) s;
            const auto name = (s % 2 == 0 ? "Song " : "Unterordner/SONG ") + juce::String (s + 1) + (s % 2 == 0 ? ".wav" : ".WAV");
            ASSERT_TRUE (song_files::writeWav (folder.getChildFile (name), 44100.0, 1, (juce::int64) (seconds * 44100.0),
                                               [&] (int, juce::int64) { return 2.0f * pink.next() + brightness * white.next(); }, 16));
        }
    }
} // namespace

TEST (CurveOverlay, EmptyStoreShowsTheHintAndDisablesUseAndDelete)
{
    EditorFixture fixture;
    auto& overlay = overlayOf (fixture);
    fixture.editor().showCurveOverlay (true);
    ASSERT_TRUE (settle (overlay));

    EXPECT_TRUE (overlay.curves.empty());
    EXPECT_FALSE (overlay.curveLoaded);
    EXPECT_EQ (overlay.getNumRows(), 0);
    EXPECT_TRUE (overlay.learnButton.isEnabled());
    EXPECT_FALSE (overlay.useButton.isEnabled());
    EXPECT_FALSE (overlay.deleteButton.isEnabled());
    EXPECT_FALSE (overlay.cancelButton.isVisible());
    EXPECT_EQ (overlay.learnButton.getButtonText(), utf8 ("Aus Ordner lernen \xe2\x80\xa6"));
    EXPECT_FALSE (overlay.learnButton.getTooltip().contains ("M4A"));

    // Clicking where rows would be changes nothing.
    ui_test::click (overlay, middleOfRow (overlay, 0));
    EXPECT_FALSE (overlay.curveLoaded);

    const auto image = ui_test::renderAndSave (fixture.editor(), "curve-overlay-empty");
    // The learn button's orange.
    EXPECT_TRUE (ui_test::pixelNear (image, 110, 104 + 462 + 4, ui::colours::warning, 30));
}

TEST (CurveOverlay, ShowsTheProjectsCurveAndLoadsOnlyFromDrawnRows)
{
    EditorFixture fixture;
    saveCurves ({ makeCurve ("Kurve 1", 3), makeCurve ("Kurve 2", 3), makeCurve ("Kurve 3", 3), makeCurve ("Kurve 4", 3),
                  makeCurve ("Kurve 5", 3), makeCurve ("Kurve 6", 3), makeCurve ("Kurve 7", 3), makeCurve ("Kurve 8", 3),
                  makeCurve ("Kurve 9", 4, 0.1f), makeCurve ("Kurve 10", 3) });
    fixture.processor.setOwnTargetCurve (makeCurve ("Kurve 9", 4, 0.1f));

    Overlay o (fixture.processor);
    auto& overlay = o.view;
    ASSERT_TRUE (settle (overlay));
    ASSERT_EQ (overlay.curves.size(), 10u);
    EXPECT_EQ (overlay.curves[9].name, "Kurve 10"); // natural order

    // The project's curve is the ninth: it is shown, and the list is scrolled so its row is drawn.
    EXPECT_EQ (overlay.shownCurve.name, "Kurve 9");
    EXPECT_EQ (overlay.firstCurveRow, 3);

    struct Case { juce::Point<float> at; const char* shown; };
    const Case cases[] = {
        { middleOfRow (overlay, 0), "Kurve 4" },
        { middleOfRow (overlay, 5), "Kurve 9" },
        { middleOfRow (overlay, 6), "Kurve 9" },                    // below the drawn rows
        { overlay.learnButton.getBounds().getCentre().toFloat(), "Kurve 9" },
        { { 150.0f, 432.0f }, "Kurve 9" },                          // progress bar
        { middleOfRow (overlay, 2), "Kurve 6" },
    };

    for (const auto& c : cases)
    {
        overlay.mouseDown (ui_test::mouseAt (overlay, c.at, c.at, false));
        ASSERT_TRUE (settle (overlay));
        EXPECT_EQ (overlay.shownCurve.name, c.shown) << c.at.toString();
    }

    ui_test::renderAndSave (overlay, "curve-overlay-ten-curves");

    // Curves beyond the drawn rows are reached by scrolling.
    const auto rowsArea = middleOfRow (overlay, 3);
    overlay.mouseWheelMove (ui_test::mouseAt (overlay, rowsArea, rowsArea, false), { 0.0f, -0.2f, false, false, false });
    EXPECT_EQ (overlay.firstCurveRow, 4);
    overlay.mouseDown (ui_test::mouseAt (overlay, middleOfRow (overlay, 5), middleOfRow (overlay, 5), false));
    ASSERT_TRUE (settle (overlay));
    EXPECT_EQ (overlay.shownCurve.name, "Kurve 10");
}

TEST (CurveOverlay, DeleteNeedsTwoClicksAndActsOnTheShownCurvesFile)
{
    EditorFixture fixture;
    saveCurves ({ makeCurve ("Mix", 3), makeCurve ("Pop", 3) });

    // A copy whose name was changed by hand to the name of another file's curve.
    const auto folder = targets::curveFolder();
    auto copy = makeCurve ("Mix", 2);
    ASSERT_TRUE (targets::saveCurveToFile (copy, folder.getChildFile ("Mix Kopie.json")));

    Overlay o (fixture.processor);
    auto& overlay = o.view;
    ASSERT_TRUE (settle (overlay));
    ASSERT_EQ (overlay.curves.size(), 3u);
    EXPECT_EQ (overlay.curves[0].file.getFileName(), "Mix Kopie.json");
    EXPECT_EQ (overlay.curves[1].file.getFileName(), "Mix.json");
    EXPECT_EQ (overlay.shownFile.getFileName(), "Mix Kopie.json");

    const auto removeText = utf8 ("L\xc3\xb6schen"), armedText = utf8 ("Wirklich l\xc3\xb6schen?");

    // Step by step: (action, armed afterwards, button text, files left).
    overlay.deleteCurve();
    EXPECT_TRUE (overlay.deleteArmed);
    EXPECT_EQ (overlay.deleteButton.getButtonText(), armedText);

    overlay.loadCurve (2); // choosing another curve disarms
    EXPECT_FALSE (overlay.deleteArmed);
    EXPECT_EQ (overlay.deleteButton.getButtonText(), removeText);
    ASSERT_TRUE (settle (overlay));

    overlay.loadCurve (0);
    ASSERT_TRUE (settle (overlay));
    overlay.deleteCurve();
    overlay.deleteCurve();
    ASSERT_TRUE (settle (overlay));
    EXPECT_FALSE (folder.getChildFile ("Mix Kopie.json").exists());
    EXPECT_TRUE (folder.getChildFile ("Mix.json").existsAsFile());
    EXPECT_EQ (overlay.statusText, utf8 ("\xc2\xbbMix\xc2\xab gel\xc3\xb6scht (im Projekt bleibt eine verwendete Kurve erhalten)."));
    ASSERT_EQ (overlay.curves.size(), 2u);
    EXPECT_EQ (overlay.shownFile, folder.getChildFile ("Mix.json")); // the first remaining curve
    EXPECT_FALSE (overlay.deleteArmed);

    // A delete that fails says so and keeps the curve: a folder stands where its file was.
    ASSERT_TRUE (folder.getChildFile ("Mix.json").deleteFile());
    ASSERT_TRUE (folder.getChildFile ("Mix.json").getChildFile ("inhalt.txt").create());
    overlay.deleteCurve();
    overlay.deleteCurve();
    EXPECT_EQ (overlay.statusText, utf8 ("\xc2\xbbMix\xc2\xab konnte nicht gel\xc3\xb6scht werden."));
    EXPECT_TRUE (overlay.curveLoaded);
    EXPECT_FALSE (overlay.deleteArmed);
    ASSERT_TRUE (folder.getChildFile ("Mix.json").deleteRecursively());

    // Deleting the last curve leaves the button disabled.
    overlay.reloadCurveList();
    ASSERT_TRUE (settle (overlay));
    ASSERT_EQ (overlay.curves.size(), 1u);
    overlay.loadCurve (0);
    ASSERT_TRUE (settle (overlay));
    overlay.deleteCurve();
    overlay.deleteCurve();
    ASSERT_TRUE (settle (overlay));
    EXPECT_TRUE (overlay.curves.empty());
    EXPECT_FALSE (overlay.curveLoaded);
    EXPECT_FALSE (overlay.deleteButton.isEnabled());
    EXPECT_FALSE (overlay.useButton.isEnabled());
    EXPECT_EQ (overlay.deleteButton.getButtonText(), removeText);
}

TEST (CurveOverlay, UseAsTargetSetsBothChoicesAsOneGestureEach)
{
    EditorFixture fixture;
    saveCurves ({ makeCurve ("Pop", 3) });
    Overlay o (fixture.processor);
    auto& overlay = o.view;
    ASSERT_TRUE (settle (overlay));
    ASSERT_TRUE (overlay.curveLoaded);

    GestureRecorder recorder;
    fixture.processor.addListener (&recorder);
    overlay.useAsTarget();
    fixture.processor.removeListener (&recorder);

    EXPECT_EQ (recorder.writes(), 2);
    EXPECT_EQ (recorder.firstEventOutsideAOneWriteGesture(), "");

    for (const auto* id : { "ast_tone", "bal_target" })
        EXPECT_EQ ((int) fixture.processor.apvts.getRawParameterValue (id)->load(), 8) << id;

    targets::Curve own;
    ASSERT_TRUE (fixture.processor.getOwnTargetCurve (own));
    EXPECT_EQ (own.name, "Pop");
    EXPECT_TRUE (overlay.statusText.startsWith (utf8 ("\xc2\xbbPop\xc2\xab ist jetzt das Klangziel")));

    // Without a loaded curve nothing happens.
    overlay.deleteCurve();
    overlay.deleteCurve();
    ASSERT_TRUE (settle (overlay));
    ASSERT_FALSE (overlay.curveLoaded);
    GestureRecorder none;
    fixture.processor.addListener (&none);
    overlay.useAsTarget();
    fixture.processor.removeListener (&none);
    EXPECT_TRUE (none.events.isEmpty());
}

TEST (CurveOverlay, SwitchingSongsSavesTheCurveAndTheProjectFollowsWhileSongsRemain)
{
    EditorFixture fixture;
    saveCurves ({ makeCurve ("Pop", 2) });
    fixture.processor.setOwnTargetCurve (makeCurve ("Pop", 2));
    Overlay o (fixture.processor);
    auto& overlay = o.view;
    ASSERT_TRUE (settle (overlay));
    ASSERT_EQ (overlay.getNumRows(), 2);

    struct Step { int row; int songCount; int projectSongCount; };
    const Step steps[] = {
        { 0, 1, 1 },  // one song out: file and project follow
        { 1, 0, 1 },  // the last one out: the file has it, the project keeps its copy
        { 0, 1, 1 },
        { 7, 1, 1 },  // no such row
    };

    for (const auto& step : steps)
    {
        overlay.listBoxItemClicked (step.row, ui_test::mouseAt (overlay, {}, {}, false));

        targets::Curve stored, own;
        ASSERT_TRUE (targets::loadCurve ("Pop", stored));
        ASSERT_TRUE (fixture.processor.getOwnTargetCurve (own));
        EXPECT_EQ (overlay.shownCurve.songCount, step.songCount) << step.row;
        EXPECT_EQ (stored.songCount, step.songCount) << step.row;
        EXPECT_EQ (own.songCount, step.projectSongCount) << step.row;
    }

    EXPECT_TRUE (overlay.statusText.isEmpty());

    // A save that fails is told: the file became a folder with something in it.
    const auto file = targets::curveFile ("Pop");
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.getChildFile ("inhalt.txt").create());
    overlay.listBoxItemClicked (0, ui_test::mouseAt (overlay, {}, {}, false));
    EXPECT_EQ (overlay.statusText, utf8 ("Die Auswahl der Songs von \xc2\xbbPop\xc2\xab konnte nicht gespeichert werden."));
}

TEST (CurveOverlay, SongsAreListedInNaturalOrderAndARowSwitchesTheSongItShows)
{
    EditorFixture fixture;

    // A curve learned before its songs were collected in natural order keeps theirs in the file.
    auto curve = makeCurve ("Album", 4);
    const char* const stored[] = { "song1", "song10", "Song3", "song2" };
    for (size_t s = 0; s < curve.songs.size(); ++s)
    {
        curve.songs[s].name = stored[s];
        curve.songs[s].path = "/songs/" + curve.songs[s].name + ".wav";
    }
    saveCurves ({ curve });

    Overlay o (fixture.processor);
    auto& overlay = o.view;
    ASSERT_TRUE (settle (overlay));
    ASSERT_EQ (overlay.getNumRows(), 4);

    juce::StringArray listed;
    for (const auto& song : overlay.shownCurve.songs)
        listed.add (song.name);
    EXPECT_EQ (listed.joinIntoString ("|"), "song1|song2|Song3|song10");
    ui_test::renderAndSave (overlay, "curve-overlay-songs-in-natural-order");

    // The last row is song10: that is the song the click takes out of the curve.
    overlay.listBoxItemClicked (3, ui_test::mouseAt (overlay, {}, {}, false));
    targets::Curve saved;
    ASSERT_TRUE (targets::loadCurve ("Album", saved));
    for (const auto& song : saved.songs)
        EXPECT_EQ (song.use, song.name != "song10") << song.name;
}

TEST (CurveOverlay, SpectrumIsRequestedOnlyWhileTheOverlayIsShown)
{
    EditorFixture fixture;
    auto& editor = fixture.editor();
    auto& open = fixture.processor.curveViewOpen;

    EXPECT_FALSE (open.load());
    editor.showCurveOverlay (true);
    EXPECT_TRUE (open.load());
    overlayOf (fixture).closeButton.triggerClick();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! overlayOf (fixture).isVisible(); }));
    EXPECT_FALSE (open.load());

    editor.showCurveOverlay (true);
    EXPECT_TRUE (open.load());
    fixture.editorPointer.reset(); // the editor closes with the overlay open
    EXPECT_FALSE (open.load());
}

TEST (CurveOverlay, LearnsFromAFolderWithProgressAndShowsTheNewCurve)
{
    EditorFixture fixture;
    song_files::TempFolder temp;
    const auto folder = temp.folder.getChildFile ("Lieblinge");
    writeSongs (folder, 4, 12.0);
    fixture.processor.outputShortTermLufs.store (-14.0f);

    for (int i = 0; i < bandCurveSize; ++i)
        fixture.processor.spectrumDb[i].store (-40.0f - 0.3f * (float) i);

    auto& editor = fixture.editor();
    editor.showCurveOverlay (true);
    auto& overlay = overlayOf (fixture);
    overlay.learnFromFolder (folder);

    auto& builder = fixture.processor.targetBuilder;
    ASSERT_TRUE (builder.isThreadRunning());
    EXPECT_FALSE (overlay.learnButton.isEnabled());
    EXPECT_TRUE (overlay.cancelButton.isVisible());
    EXPECT_FALSE (overlay.useButton.isEnabled());

    ASSERT_TRUE (waitForBuilder (overlay));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return overlay.curveLoaded; })); // the editor's timer takes the result

    EXPECT_EQ (overlay.statusText, utf8 ("\xc2\xbbLieblinge\xc2\xab aus 4 Songs gelernt."));
    ASSERT_EQ (overlay.curves.size(), 1u);
    EXPECT_EQ (overlay.curves[0].name, "Lieblinge");
    EXPECT_EQ (overlay.shownCurve.name, "Lieblinge");
    EXPECT_EQ (overlay.shownCurve.songCount, 4);
    EXPECT_EQ (overlay.getNumRows(), 4);
    EXPECT_EQ (builder.processed.load(), 4);
    EXPECT_TRUE (overlay.useButton.isEnabled());
    EXPECT_FALSE (overlay.cancelButton.isVisible());

    // A result is taken over once.
    overlay.statusText.clear();
    overlay.refresh();
    EXPECT_TRUE (overlay.statusText.isEmpty());

    overlay.statusText = utf8 ("\xc2\xbbLieblinge\xc2\xab aus 4 Songs gelernt.");
    const auto image = ui_test::renderAndSave (editor, "curve-overlay-curve");
    // The shown curve's row is tinted blue.
    const auto row = image.getPixelAt (300, 104 + 18 + 76 + 34 + 20);
    EXPECT_GT ((int) row.getBlue(), (int) row.getRed() + 80) << row.toDisplayString (true);
}

TEST (CurveOverlay, CancelEndsTheBuildAtOnce)
{
    EditorFixture fixture;
    song_files::TempFolder temp;
    const auto folder = temp.folder.getChildFile ("Lang");
    const auto first = folder.getChildFile ("lang 1.wav");
    ASSERT_TRUE (song_files::writeWav (first, 8000.0, 1, 600 * 8000, [] (int, juce::int64 n) { return 0.3f * (float) std::sin (0.3 * (double) n); }, 16));

    for (int i = 2; i <= 4; ++i)
        ASSERT_TRUE (first.copyFileTo (folder.getChildFile ("lang " + juce::String (i) + ".wav")));

    auto& overlay = overlayOf (fixture);
    fixture.editor().showCurveOverlay (true);
    overlay.learnFromFolder (folder);
    auto& builder = fixture.processor.targetBuilder;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return builder.currentFileName().isNotEmpty(); }, 30000));
    overlay.refresh();

    // "Abbrechen" in the learn button's place, the progress track and its line below.
    const auto learning = ui_test::renderAndSave (fixture.editor(), "curve-overlay-learning");
    EXPECT_TRUE (ui_test::pixelNear (learning, 330, 104 + 424 + 8, ui::colours::background, 30)); // track beyond the bar
    EXPECT_TRUE (ui_test::pixelNear (learning, 100, 104 + 424 + 8, ui::colours::accent, 40));     // the bar's start
    EXPECT_FALSE (overlay.learnButton.isVisible());
    EXPECT_TRUE (overlay.cancelButton.isVisible());

    // The build is over as the click returns: no waiting for the builder's thread, which ends on
    // its own at its next read block.
    overlay.cancelButton.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return overlay.statusText.isNotEmpty(); }));
    EXPECT_EQ (overlay.statusText, "Abgebrochen.");
    EXPECT_FALSE (builder.isThreadRunning());
    EXPECT_TRUE (overlay.learnButton.isVisible());
    EXPECT_TRUE (overlay.learnButton.isEnabled());
    EXPECT_FALSE (overlay.cancelButton.isVisible());
    EXPECT_TRUE (overlay.curves.empty());
}

TEST (CurveOverlay, AFolderWithoutSongsSaysSoAfterTheSearch)
{
    EditorFixture fixture;
    song_files::TempFolder temp;
    const auto folder = temp.folder.getChildFile ("Leer");
    ASSERT_TRUE (folder.getChildFile ("notizen.txt").create());

    auto& overlay = overlayOf (fixture);
    fixture.editor().showCurveOverlay (true);
    overlay.learnFromFolder (folder);

    ASSERT_TRUE (waitForBuilder (overlay, 30000));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return overlay.statusText.isNotEmpty(); }));
    EXPECT_EQ (overlay.statusText, utf8 ("In \xc2\xbbLeer\xc2\xab keine Audiodateien gefunden."));
    EXPECT_TRUE (overlay.curves.empty());
}

namespace
{
    /** Counts the files opened in one folder (not below it) while it lives, through inotify. */
    class OpenCounter
    {
    public:
        explicit OpenCounter (const juce::File& folder)
            : descriptor (inotify_init1 (IN_NONBLOCK)),
              watch (descriptor >= 0 ? inotify_add_watch (descriptor, folder.getFullPathName().toRawUTF8(), IN_OPEN) : -1)
        {
        }

        ~OpenCounter()
        {
            if (descriptor >= 0)
                ::close (descriptor);
        }

        bool watching() const { return watch >= 0; }

        /** Opened files since the last call, by name. */
        juce::StringArray takeOpened()
        {
            juce::StringArray opened;
            alignas (inotify_event) char buffer[4096];

            for (;;)
            {
                const auto length = ::read (descriptor, buffer, sizeof (buffer));

                if (length <= 0)
                    return opened;

                for (ssize_t offset = 0; offset < length;)
                {
                    const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);
                    opened.add (event->len > 0 ? juce::String (event->name) : juce::String ("(folder)"));
                    offset += (ssize_t) (sizeof (inotify_event) + event->len);
                }
            }
        }

    private:
        const int descriptor;
        const int watch;
    };
} // namespace

TEST (CurveOverlay, TicksOfTheVisibleOverlayReadNoConfigurationFile)
{
    EditorFixture fixture;

    // The system's folder settings, where JUCE finds the user's folders on Linux.
    const auto config = fixture.home.folder.getChildFile (".config");
    ASSERT_TRUE (config.createDirectory());
    ASSERT_TRUE (config.getChildFile ("user-dirs.dirs").replaceWithText ("XDG_MUSIC_DIR=\"$HOME/Musik\"\n"));

    saveCurves ({ makeCurve ("Eigene", 3), makeCurve ("Andere", 3) });
    fixture.processor.setOwnTargetCurve (makeCurve ("Eigene", 3));

    // The editor opened again over the store and the project.
    fixture.editorPointer.reset();
    fixture.editorPointer.reset (dynamic_cast<GlanzwerkEditor*> (fixture.processor.createEditorIfNeeded()));
    auto& editor = fixture.editor();
    editor.showCurveOverlay (true);
    auto& overlay = overlayOf (fixture);
    ASSERT_TRUE (settle (overlay));
    ASSERT_EQ (overlay.shownCurve.name, "Eigene");

    OpenCounter counter (config);
    ASSERT_TRUE (counter.watching());

    // Each tick with the overlay painted, as the screen would.
    juce::Image canvas (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
    for (int tick = 0; tick < 30; ++tick)
    {
        editor.timerCallback();
        juce::Graphics g (canvas);
        overlay.paintEntireComponent (g, false);
    }

    EXPECT_EQ (counter.takeOpened().joinIntoString (", "), "");

    // The counter does see a look-up of the curve folder.
    targets::curveFolder();
    EXPECT_TRUE (counter.takeOpened().contains ("user-dirs.dirs"));
}

namespace
{
    /** A listing of the curve folder that hangs until released, as on a share that stopped answering. */
    struct HangingListing
    {
        std::mutex mutex;
        std::condition_variable opened;
        bool released = false;
        std::vector<targets::StoredCurve> curves;

        void release()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                released = true;
            }

            opened.notify_all();
        }

        // The lister holds the listing, so it lives as long as a thread still reads through it.
        static CurveOverlay::CurveLister listerOf (std::shared_ptr<HangingListing> listing)
        {
            return [listing]
            {
                std::unique_lock<std::mutex> lock (listing->mutex);
                listing->opened.wait (lock, [&] { return listing->released; });
                return targets::CurveListing { listing->curves, {} };
            };
        }
    };
} // namespace

TEST (CurveOverlay, AFolderThatHangsHoldsNeitherTheOverlayNorItsClosing)
{
    EditorFixture fixture;
    saveCurves ({ makeCurve ("Pop", 3) });

    // Built and ticked while the listing hangs: were anything waiting for it, the test would hang here.
    auto hanging = std::make_shared<HangingListing>();
    hanging->curves = { { "Pop", targets::curveFile ("Pop") } };
    {
        BrannvikLookAndFeel look;
        CurveOverlay overlay (fixture.processor, HangingListing::listerOf (hanging));
        overlay.setLookAndFeel (&look);
        overlay.setBounds (0, 0, 1100, 656);

        for (int tick = 0; tick < 3; ++tick)
            overlay.refresh();

        EXPECT_TRUE (overlay.isReading());
        EXPECT_TRUE (overlay.curves.empty());
        EXPECT_FALSE (overlay.curveLoaded);
        ui_test::renderAndSave (overlay, "curve-overlay-listing");

        hanging->release();
        ASSERT_TRUE (settle (overlay));
        ASSERT_EQ (overlay.curves.size(), 1u);
        EXPECT_EQ (overlay.shownCurve.name, "Pop");
        EXPECT_TRUE (overlay.useButton.isEnabled());
        overlay.setLookAndFeel (nullptr);
    }

    // Closed while the listing hangs, then the listing ends.
    auto stuck = std::make_shared<HangingListing>();
    stuck->curves = hanging->curves;
    const std::weak_ptr<HangingListing> reader = stuck;
    std::make_unique<CurveOverlay> (fixture.processor, HangingListing::listerOf (stuck)).reset();
    stuck->release();
    stuck.reset();

    // The reading thread lets go of the listing only after handing its result to the message
    // queue; a message posted after that runs after the result's, which must find no overlay.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return reader.expired(); }));
    ASSERT_TRUE (pumpMessagesPostedSoFar());
}

// The curve folder on a network share where one file stopped answering: the other curves are
// listed after the second that file is given, and the silent file is named.
TEST (CurveOverlay, ACurveFileThatDoesNotAnswerIsNamedAndTheOthersAreListed)
{
    EditorFixture fixture;
    testing_support::StalledShare share;
    ASSERT_TRUE (share.failure().isEmpty()) << share.failure();

    // The curves are written through the share's backing folder and read through the mount.
    const auto backingHome = share.backingFolder().getChildFile ("home");
    ASSERT_TRUE (backingHome.createDirectory() && fixture.home.pointTo (backingHome));
    saveCurves ({ makeCurve ("Pop", 3), makeCurve ("Stumm", 2) });

    const juce::String silent = "home/.config/Brannvik Audio/Glanzwerk/Zielkurven/Stumm.json";
    ASSERT_TRUE (fixture.home.pointTo (share.file ("home")));

    // The file stops answering when it is read, or already when it is looked at (its stat).
    for (const bool statStalls : { false, true })
    {
        SCOPED_TRACE (statStalls ? "stat held" : "read held");

        if (statStalls)
            share.holdStat (silent);
        else
            share.holdRead (silent);

        Overlay overlay (fixture.processor);
        ASSERT_TRUE (settle (overlay.view));

        EXPECT_EQ (share.heldNow (silent), 1) << "listed while the silent file's request was still held";
        ASSERT_EQ (overlay.view.curves.size(), 1u);
        EXPECT_EQ (overlay.view.curves[0].name, "Pop");
        EXPECT_EQ (overlay.view.shownCurve.name, "Pop");
        EXPECT_EQ (overlay.view.silentFilesText, ui::curves::texts::silentFiles ({ "Stumm.json" }));
        ui_test::renderAndSave (overlay.view, statStalls ? "curve-overlay-silent-stat" : "curve-overlay-silent-file");

        share.release (silent);
        ASSERT_TRUE (testing_support::waitUntil ([&] { return share.heldNow (silent) == 0; }, 20000));
        ASSERT_TRUE (share.waitUntilClosed (silent));
    }
}

TEST (CurveOverlay, TheLegendStaysReadableWhereCurvesReachTwelveDecibels)
{
    EditorFixture fixture;
    auto& processor = fixture.processor;

    // A bass-heavy learned curve far above +12 dB in the lows, and a bright master far above it in
    // the highs: between them they run through all four legend entries. Against them, a flat
    // curve and no master line, which keep away from the legend.
    const auto bassy = makeCurve ("Bassig", 4, -1.25f), flat = makeCurve ("Flach", 4, 0.15f);
    saveCurves ({ bassy, flat });
    ASSERT_GE (*std::max_element (bassy.curveDb.begin(), bassy.curveDb.end()), 12.0f);

    const auto renderWith = [&] (const targets::Curve& curve, bool master, const char* name)
    {
        processor.setOwnTargetCurve (curve);
        processor.outputShortTermLufs.store (master ? -14.0f : -70.0f);
        for (int i = 0; i < bandCurveSize; ++i)
            processor.spectrumDb[i].store (-40.0f + 1.8f * (float) (i - 17));

        Overlay o (processor);
        EXPECT_TRUE (settle (o.view));
        EXPECT_EQ (o.view.shownCurve.name, curve.name);
        return std::make_pair (ui_test::renderAndSave (o.view, name), o.view.plotBounds);
    };

    const auto over = renderWith (bassy, true, "curve-overlay-legend-over-curves");
    const auto high = over.first, low = renderWith (flat, false, "curve-overlay-legend-clear").first;
    const auto plotBounds = over.second;

    // The legend row, as the overlay lays it out, and each entry's backing.
    const float areaX = plotBounds.getX() + 1.0f, rowY = plotBounds.getY() + 7.0f + 4.0f;
    const char* const entries[] = { "Eigene Kurve", "Streuung der Songs", "- - Ausgewogen (eingebaut)", "Dein Master jetzt" };
    const float entryX[] = { 10.0f, 100.0f, 220.0f, 380.0f }, entryW[] = { 90.0f, 120.0f, 160.0f, 120.0f };
    const auto font = ui::makeFont (11.0f, ui::plain);

    const auto difference = [&] (juce::Rectangle<int> r) { return ui_test::largestDifference (high, low, r); };

    // The curves do cross the legend's row ...
    EXPECT_GT (difference (juce::Rectangle<float> (areaX, rowY, plotBounds.getWidth() - 34.0f, 14.0f).toNearestInt()), 100);

    // ... but behind each entry only the eighth the backing lets through shows.
    for (int i = 0; i < 4; ++i)
    {
        const auto text = ui::singleLineBounds (utf8 (entries[i]), font, { areaX + entryX[i], rowY, entryW[i], 14.0f }, juce::Justification::centredLeft);
        EXPECT_LE (difference (ui::textBackingBounds (text).toNearestInt().reduced (1)), 30) << entries[i];
    }
}
