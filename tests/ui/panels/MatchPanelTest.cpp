/*
 * Tests the Match panel through PanelFixture: each test builds the panel over a processor, drives
 * it as the editor would (choosing reference files, toggling learning, resetting, refreshing) and
 * checks the processor's state, button texts and pixels of rendered screenshots. The fixture adds
 * helpers that write test audio into a temporary folder, feed a learnt song, and hand a file over
 * as reference and wait for it. Reference analysis runs on a worker, so every check of its outcome
 * follows testing_support::waitForReference, and the panel shows new state only after refresh().
 * The last two tests build the whole editor instead, to check where the dialog opens and which
 * component gives the tooltip.
 */
#include "PanelFixture.h"

#include "helpers/MessagePump.h"
#include "helpers/ProcessorRunner.h"
#include "helpers/ReferenceAnalysis.h"
#include "helpers/ReferenceFiles.h"
#include "helpers/SongFiles.h"
#include "assistant/ModuleTable.h"
#include "audiofiles/AudioFileDecoder.h"
#include "dsp/FilterCore.h"
#include "ui/panels/CurvePlot.h"
#include "ui/panels/MatchPanel.h"
#include "ui/panels/MatchTexts.h"
#include "ui/panels/ModulePanels.h"
#include "ui/widgets/Fonts.h"

#include <cmath>
#include <typeinfo>

namespace
{
    struct MatchPanelTest : PanelFixture<MatchPanel>
    {
        // Every file the helpers and tests write goes into this folder, and folder.file names
        // paths in it that need not exist, such as the missing file used to provoke an error.
        testing_support::TemporaryFolder folder;

        /** Four seconds of the music-like test signal, darker than the song that is learnt. */
        juce::File writeReference (const juce::String& name)
        {
            // The lambda picks the left or right channel by the index c, so the written file is
            // stereo and holds both channels of the signal, sample i at a time.
            const auto signal = testing_support::makeMusicLikeSignal (44100.0, 4.0, 7);
            return testing_support::writeAudioFileIn (folder, name, 44100.0, 2, signal.size(),
                                                      [&signal] (int c, int i) { return (c == 0 ? signal.left : signal.right)[(size_t) i]; });
        }

        /** Lets the processor learn a song with more treble than the reference, as the editor would. */
        void learnBrightSong()
        {
            auto song = testing_support::makeMusicLikeSignal (48000.0, 2.0, 3);
            // Runs backwards so song.left[i - 1] is still the original sample when sample i is
            // rewritten; forwards it would difference against a value already changed. Sample 0
            // stays as it was. Worked through: a constant run gives 0.7 * 0 + 0.3 * v = 0.3 v,
            // while samples alternating +1 and -1 give 0.7 * 2 + 0.3 = 1.7, so the highs gain
            // against the lows.
            for (size_t i = song.left.size() - 1; i > 0; --i) // a first difference lifts the highs
            {
                song.left[i] = 0.7f * (song.left[i] - song.left[i - 1]) + 0.3f * song.left[i];
                song.right[i] = 0.7f * (song.right[i] - song.right[i - 1]) + 0.3f * song.right[i];
            }

            // Learning is on only while the song is processed; the second toggle only asks for the
            // end, so a short sine is processed and the timer callback runs before the test checks
            // isSourceValid.
            panel->toggleLearning();
            testing_support::process (processor, song, 1000);
            panel->toggleLearning();
            testing_support::process (processor, testing_support::makeSine (48000.0, 0.02, 100.0, 0.0f), 1000);
            processor.timerCallback();
        }

        /** Analyses the file as the reference, as the dialog hands it over, and refreshes the panel. */
        void useAsReference (const juce::File& file)
        {
            // An ASSERT here returns only from this helper, not from the test that called it,
            // which carries on after a failure.
            ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
            panel->onReferenceChosen ({ file });
            // The analysis finishes on a worker, so validity and the error can be checked only
            // once the wait has returned true.
            ASSERT_TRUE (testing_support::waitForReference (processor));
            ASSERT_TRUE (processor.isReferenceValid()) << processor.getReferenceError();
            panel->refresh();
        }

        /** Pixels of the area in the warning colour's family (a failed analysis' row). */
        static int warm (const juce::Image& image, juce::Rectangle<int> area)
        {
            return pixelsNear (image, area, ui::colours::warning, 70);
        }

        /** The instruction lines are drawn (light blue text) and no pixel of the reference curve
            (yellow) lies within 3 px of them. */
        ::testing::AssertionResult instructionsClearOfTheCurve (const juce::Image& image) const
        {
            // Scans the plot inside a margin of 2 px top and bottom and 5 px at the sides, growing
            // a bounding box around every pixel whose blue is above 180 and at least 20 above its
            // red. For example (100, 150, 220) counts as text, while (200, 200, 220) does not.
            const auto plot = ui::curvePlotArea (panel->plotBounds);
            juce::Rectangle<int> text;

            for (int py = (int) plot.y + 2; py < (int) (plot.y + plot.h) - 2; ++py)
                for (int px = (int) plot.x + 5; px < (int) (plot.x + plot.w) - 5; ++px)
                    if (const auto c = image.getPixelAt (px, py); c.getBlue() > 180 && c.getBlue() > c.getRed() + 20)
                        text = text.isEmpty() ? juce::Rectangle<int> (px, py, 1, 1) : text.getUnion ({ px, py, 1, 1 });

            // A box under 200 px wide or 20 px high counts as no instructions at all, so stray
            // bluish pixels cannot pass for them.
            if (text.getWidth() < 200 || text.getHeight() < 20)
                return ::testing::AssertionFailure() << "no instructions drawn, text at " << text.toString();

            int curvePixels = 0;

            // Searches the text's box grown by 3 px on every side for curve pixels: red above 120
            // and at least 60 above blue. A yellow such as (230, 220, 40) counts; the bluish text
            // never can.
            for (int py = text.getY() - 3; py < text.getBottom() + 3; ++py)
                for (int px = text.getX() - 3; px < text.getRight() + 3; ++px)
                    if (const auto c = image.getPixelAt (px, py); c.getRed() > 120 && c.getRed() > c.getBlue() + 60)
                        ++curvePixels;

            if (curvePixels > 0)
                return ::testing::AssertionFailure() << curvePixels << " pixels of the curve run through the instructions at " << text.toString();

            return ::testing::AssertionSuccess() << "instructions at " << text.toString();
        }
    };
} // namespace

TEST_F (MatchPanelTest, TheLoadTipNamesEveryFormatTheDialogOffers)
{
    // By the formats' names: "AIFF" stands for .aif, .aiff and .aifc alike.
    const auto tip = build().loadButton.getTooltip();

    // Each name from songFormatNames must appear in the tip; the format names are matched, not the
    // file extensions.
    for (const auto& format : audioFile::songFormatNames())
        EXPECT_TRUE (tip.contains (format)) << tip << " lacks " << format;
}

TEST_F (MatchPanelTest, EmptyStateShowsTheStepsAndLearnButtonFollowsTheProcessor)
{
    auto& p = build();
    p.refresh();
    EXPECT_EQ (p.learnButton.getButtonText(), "Quelle lernen");
    EXPECT_FALSE (p.learnButton.getToggleState());
    EXPECT_TRUE (p.loadButton.isEnabled());

    const auto empty = render ("match-empty");
    const auto plot = ui::curvePlotArea (p.plotBounds);
    // A band 20 px high ending at 45 % of the plot's height and leaving 200 px at each side; more
    // than 50 pixels in the text colour there means the steps are drawn.
    EXPECT_GT (pixelsNear (empty, { (int) plot.x + 200, (int) (plot.y + 0.45f * plot.h) - 20, (int) plot.w - 400, 20 }, ui::colours::text, 60), 50)
        << "the three steps";

    p.toggleLearning();
    EXPECT_TRUE (processor.matchLearning.load());
    p.refresh();
    EXPECT_EQ (p.learnButton.getButtonText(), "Lernen beenden");
    EXPECT_TRUE (p.learnButton.getToggleState());

    p.toggleLearning(); // asks for the end; the text stays until the processor has finished
    p.refresh();
    // Either text passes, because whether learning has ended by now depends on the processor, not
    // on the panel.
    EXPECT_EQ (p.learnButton.getButtonText(), processor.matchLearning.load() ? "Lernen beenden" : "Quelle lernen");

    // Fixed bounds that hold only at the size PanelFixture lays the panel out at.
    EXPECT_EQ (p.amountKnob.getBounds(), juce::Rectangle<int> (596, 374, 116, 124));
    EXPECT_NE (dynamic_cast<MatchPanel*> (createModulePanel (Modules::match, processor, analyser).get()), nullptr);
}

TEST_F (MatchPanelTest, ReferenceAnalysedLearntAndResetWithScreenshots)
{
    auto& p = build();
    set ("match_on", 1.0f);
    const auto file = writeReference ("Vorbild.WAV");
    ASSERT_TRUE (file.existsAsFile());

    // Refreshing straight after the choice, while the analysis may still run, checks that the load
    // button stays enabled for a further choice.
    p.onReferenceChosen ({ file });
    p.refresh();
    EXPECT_TRUE (p.loadButton.isEnabled()) << "a new choice supersedes an analysis still running";
    ASSERT_TRUE (testing_support::waitForReference (processor));
    p.refresh();
    EXPECT_TRUE (p.loadButton.isEnabled());

    EXPECT_TRUE (processor.isReferenceValid());
    // Only the file name is kept, with its extension's upper case as written.
    EXPECT_EQ (processor.getReferenceName(), "Vorbild.WAV") << "the file's name, not its path";
    EXPECT_TRUE (processor.getReferenceError().isEmpty());
    render ("match-reference");

    learnBrightSong();
    ASSERT_TRUE (processor.isSourceValid());
    p.refresh();
    EXPECT_EQ (p.learnButton.getButtonText(), "Quelle lernen");

    float largest = 0.0f;
    for (auto& gain : processor.matchGainsDb)
        largest = std::max (largest, std::abs (gain.load()));
    // A largest gain above 0.5 dB in absolute value makes sure the render below has a correction
    // curve to draw.
    EXPECT_GT (largest, 0.5f) << "a correction to draw";

    const auto both = render ("match-with-data");
    const auto plot = ui::curvePlotArea (p.plotBounds);
    const juce::Rectangle<int> stepsArea ((int) plot.x + 200, (int) (plot.y + 0.45f * plot.h) - 20, (int) plot.w - 400, 20);
    // The same band as the empty state's steps, with a tighter colour tolerance; fewer than 5 such
    // pixels means the steps are gone.
    EXPECT_LT (pixelsNear (both, stepsArea, ui::colours::text, 20), 5) << "no steps once both curves exist";

    // Zurücksetzen forgets the reference and keeps the learnt source.
    p.resetMatch();
    EXPECT_FALSE (processor.isReferenceValid());
    EXPECT_TRUE (processor.isSourceValid());
    EXPECT_TRUE (processor.getReferenceName().isEmpty());
    render ("match-source-only");
}

TEST_F (MatchPanelTest, FailedAnalysisShowsItsErrorAndCancelledLoadsNothing)
{
    auto& p = build();

    // An empty result, as the dialog gives when cancelled, starts no analysis and leaves no error.
    p.onReferenceChosen ({});
    EXPECT_FALSE (processor.referenceLoading.load());
    EXPECT_TRUE (processor.getReferenceError().isEmpty());

    // A folder or a file gone since the dialog is refused by the analysis on its worker, by name.
    for (const auto& refused : { folder.folder, folder.file ("fehlt.wav") })
    {
        // The error names the refused entry by its file name, whether it is the folder itself or a
        // file that was never written.
        p.onReferenceChosen ({ refused });
        ASSERT_TRUE (testing_support::waitForReference (processor));
        EXPECT_TRUE (processor.getReferenceError().contains (refused.getFileName())) << processor.getReferenceError();
        EXPECT_FALSE (processor.isReferenceValid());
    }

    const auto broken = folder.file ("kaputt.wav");
    // A text file under a .wav name, so the decoder, not the file lookup, fails on it.
    ASSERT_TRUE (broken.replaceWithText ("kein Audio"));
    p.onReferenceChosen ({ broken });
    ASSERT_TRUE (testing_support::waitForReference (processor));

    const auto error = processor.getReferenceError();
    EXPECT_TRUE (error.contains ("kaputt.wav")) << error;
    EXPECT_FALSE (processor.isReferenceValid());

    const auto image = render ("match-reference-failed");
    // The row under the reference row: 318 px and 56 px into the card, 250 px wide and 17 px high,
    // where the error is drawn.
    const juce::Rectangle<int> row (p.cardBounds.getX() + 318, p.cardBounds.getY() + 56, 250, 17);
    EXPECT_GT (warm (image, row), 20) << "the error under the reference row";

    // Zurücksetzen clears it, and so does the next analysis that starts.
    p.resetMatch();
    EXPECT_TRUE (processor.getReferenceError().isEmpty());
    // Analysing the broken file again restores an error, so the good file that follows has one to
    // clear.
    p.onReferenceChosen ({ broken });
    ASSERT_TRUE (testing_support::waitForReference (processor));
    ASSERT_TRUE (processor.getReferenceError().isNotEmpty());

    // A good file afterwards clears the error.
    p.onReferenceChosen ({ writeReference ("gut.flac") });
    ASSERT_TRUE (testing_support::waitForReference (processor));
    EXPECT_TRUE (processor.getReferenceError().isEmpty());
    EXPECT_EQ (processor.getReferenceName(), "gut.flac");
    EXPECT_EQ (warm (render ("match-reference-after-failure"), row), 0);
}

TEST_F (MatchPanelTest, AFailedAnalysisAfterAGoodOneIsToldInFullAndTheReferenceInUseIsNamed)
{
    auto& p = build();
    p.onReferenceChosen ({ writeReference ("Vorbild.WAV") });
    ASSERT_TRUE (testing_support::waitForReference (processor));
    ASSERT_TRUE (processor.isReferenceValid());

    // A WAV whose header promises audio that the file does not hold.
    const auto cut = folder.file ("cut-header.wav");
    // Only the 44 bytes of the header are written, so the audio it announces is not in the file.
    ASSERT_TRUE (cut.replaceWithData (testing_support::canonicalWavHeader (44100, 2, 1000000).getData(), 44));
    p.onReferenceChosen ({ cut });
    ASSERT_TRUE (testing_support::waitForReference (processor));
    ASSERT_TRUE (processor.getReferenceError().contains ("abgeschnitten")) << processor.getReferenceError();
    ASSERT_TRUE (processor.isReferenceValid()) << "the earlier reference stays in use";

    p.refresh();
    const auto image = render ("match-failed-after-a-good-reference");
    const auto card = p.cardBounds;

    // The row names the reference in use, in white; the whole message follows in lines of its own,
    // each drawn, none beyond them, and the source row below.
    EXPECT_GT (pixelsNear (image, { card.getX() + 318, card.getY() + 34, 150, 22 }, ui::colours::white, 60), 40) << "Vorbild.WAV in use";

    const auto font = ui::makeFont (12.5f, ui::plain);
    // Composes the row's message from the reference still in use and the new error; the row is
    // expected to end with that name.
    const auto failure = match::referenceFailure (false, true, "Vorbild.WAV", processor.getReferenceError());
    ASSERT_TRUE (failure.endsWith (juce::String::fromUTF8 ("In Gebrauch bleibt \xc2\xbbVorbild.WAV\xc2\xab.")));
    // Wrapped at 252 px, the width of the value column that starts 318 px into the card.
    const auto lines = ui::wrapLines (failure, font, 252.0f);
    ASSERT_GE (lines.size(), 3) << "the message the row used to cut off";

    // Each wrapped line is checked in a band of its own, one line height apart from card.getY() +
    // 56; after the loop y lies just below the last line.
    const int lineHeight = (int) std::ceil (font.getHeight());
    int y = card.getY() + 56;

    for (int i = 0; i < lines.size(); ++i, y += lineHeight)
        EXPECT_GT (warm (image, { card.getX() + 318, y, 252, lineHeight }), 10) << "line " << i << ": " << lines[i];

    EXPECT_EQ (warm (image, { card.getX() + 240, y, 330, card.getBottom() - 12 - y }), 0) << "nothing beyond the message";
    // The source row starts 4 px under the message, in the muted colour, so the message pushes it
    // down rather than overlapping it.
    EXPECT_GT (pixelsNear (image, { card.getX() + 318, y + 4, 150, 22 }, ui::colours::muted, 30), 20) << "the source row below it";

    // The instructions stand where the reference curve leaves room.
    EXPECT_TRUE (instructionsClearOfTheCurve (image));
}

TEST_F (MatchPanelTest, InstructionsStandClearOfReferenceCurvesOfEveryShape)
{
    build();
    constexpr double rate = 48000.0;
    // 4 s at 48 kHz: 192000 samples, which is also the length of each file written below.
    constexpr int length = (int) (4.0 * rate);

    const auto music = testing_support::makeMusicLikeSignal (rate, 4.0, 7);

    // Pink noise through the EQ's 48 dB/Okt high cut at 700 Hz: level up to 700 Hz, nothing above.
    EqBandSettings highCut;
    highCut.active = true;
    highCut.type = eqHighCut;
    highCut.freqHz = 700.0f;
    highCut.slopeIndex = 5;
    const auto lowPass = designBand (highCut, 0.0f, rate);
    song_files::PinkNoise pink (5);
    // One zeroed state per stage of the cascade, carried from sample to sample so the filter runs
    // continuously over the whole noise.
    FilterState states[FilterCascade::maxStages] {};
    std::vector<float> darkNoise ((size_t) length);
    for (auto& s : darkNoise)
        s = 2.0f * (float) FilterCascade::processSample (lowPass, states, pink.next());

    song_files::Noise white (9);
    std::vector<float> whiteNoise ((size_t) length);
    for (auto& s : whiteNoise)
        s = 0.3f * white.next();

    struct Shape { const char* name; testing_support::SampleFunction sample; };
    const Shape shapes[] = {
        { "music", [&music] (int c, int i) { return (c == 0 ? music.left : music.right)[(size_t) i]; } },
        { "sine-330", testing_support::sine (rate, 330.0, 0.5f) },
        { "pink-below-700", [&darkNoise] (int, int i) { return darkNoise[(size_t) i]; } },
        { "white-noise", [&whiteNoise] (int, int i) { return whiteNoise[(size_t) i]; } },
    };

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.name);
        useAsReference (testing_support::writeAudioFileIn (folder, juce::String (shape.name) + ".wav", rate, 2, length, shape.sample));
        // No source has been learnt, so the only reddish pixels the clearance check can find
        // belong to the reference curve.
        ASSERT_FALSE (processor.isSourceValid());

        const auto image = render ("match-instructions-" + juce::String (shape.name));
        EXPECT_TRUE (instructionsClearOfTheCurve (image));
    }
}

TEST_F (MatchPanelTest, ACutOffReferenceWithALongNameKeepsItsWarningAndLoudnessAndTipsTheWholeRow)
{
    auto& p = build();

    // 15 s announced, 0.52 s there, under a name longer than the row.
    const juce::String name ("Referenzmaster_Album_Final_2024_v3_24bit.wav");
    // The header announces 15 s of mono 16-bit audio at 48 kHz, 15 * 48000 * 2 = 1440000 bytes;
    // the loop appends 24960 samples, 24960 / 48000 = 0.52 s, of a 1 kHz sine.
    auto bytes = testing_support::canonicalWavHeader (48000, 1, 15 * 48000 * 2);
    for (int i = 0; i < 24960; ++i)
    {
        const auto value = (juce::int16) std::lround (16000.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));
        bytes.append (&value, 2);
    }
    const auto file = folder.file (name);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    useAsReference (file);

    const auto shown = processor.getReferenceName();
    ASSERT_EQ (shown, name + " (abgeschnitten, nur 0:01 von 0:15)");
    // The full row as the tip must give it: the shown name, the separator, the loudness with one
    // decimal and the unit.
    const auto whole = shown + juce::String::fromUTF8 (" \xc2\xb7 ") + juce::String (processor.getReferenceLufs(), 1) + " LUFS";

    // The tip over the row holds it all, as the editor's tooltip window finds it under the mouse.
    p.setVisible (true);
    const auto card = p.cardBounds;
    // 160 px into the value column that starts 240 + 78 px into the card, and halfway down the 22
    // px row that starts 34 px down.
    const juce::Point<int> row (card.getX() + 240 + 160, card.getY() + 34 + 11);
    auto* tipClient = dynamic_cast<juce::TooltipClient*> (p.getComponentAt (row));
    ASSERT_NE (tipClient, nullptr) << "nothing under the reference row gives a tip";
    EXPECT_EQ (tipClient->getTooltip(), whole);

    // The name gives way: the note (in the warning colour) and the loudness (white) are drawn whole.
    const auto font = ui::makeFont (12.5f, ui::plain);
    // The row is 330 px wide and its value starts 78 px in, leaving 252 px for name, note and
    // loudness together.
    const float valueWidth = 330.0f - 78.0f;
    // Only the name gives way: it keeps its start and its extension, while the note and the
    // loudness stay whole, so the joined parts fit the 252 px.
    const auto parts = match::fitReferenceRow (match::referenceRowParts (shown, processor.getReferenceLufs()), valueWidth,
                                               [&font] (const juce::String& text) { return font.getStringWidthFloat (text); });
    EXPECT_EQ (parts.note, " (abgeschnitten, nur 0:01 von 0:15)");
    EXPECT_TRUE (parts.name.startsWith ("Ref")) << parts.name;
    EXPECT_TRUE (parts.name.endsWith (".wav")) << parts.name;
    EXPECT_LE (font.getStringWidthFloat (parts.whole()), valueWidth);

    const auto image = render ("match-cut-off-long-name");
    const float valueX = (float) card.getX() + 240.0f + 78.0f;
    // Each edge is found by measuring a prefix of the row: the note begins after the name, the
    // loudness after name and note, and the row ends after all three.
    const int noteX = (int) (valueX + font.getStringWidthFloat (parts.name));
    const int loudnessX = (int) (valueX + font.getStringWidthFloat (parts.name + parts.note));
    const int loudnessRight = (int) (valueX + font.getStringWidthFloat (parts.whole()));
    const int lineY = card.getY() + 34 + 4;

    // The 2 px insets keep glyph edges of the neighbouring parts out of the note's band.
    EXPECT_GT (warm (image, { noteX + 2, lineY, loudnessX - noteX - 4, 14 }), 60) << "the note in full";
    EXPECT_EQ (pixelsNear (image, { noteX + 2, lineY, loudnessX - noteX - 4, 14 }, ui::colours::white, 40), 0);
    EXPECT_GT (pixelsNear (image, { loudnessRight - 30, lineY, 30, 14 }, ui::colours::white, 60), 10) << "LUFS at the row's end";
    // From the loudness' end to 570 px into the card, the row's right edge at 240 + 330, no white
    // may follow.
    EXPECT_EQ (pixelsNear (image, { loudnessRight + 2, lineY, card.getX() + 570 - loudnessRight - 2, 14 }, ui::colours::white, 60), 0)
        << "nothing after it";
    EXPECT_GT (pixelsNear (image, { (int) valueX, lineY, noteX - (int) valueX, 14 }, ui::colours::white, 60), 10) << "what is left of the name";

    // A reference no longer in use leaves no tip behind.
    p.resetMatch();
    p.refresh();
    // The pointer found before the reset is asked again; after resetMatch and refresh its tip must
    // be empty.
    EXPECT_TRUE (tipClient->getTooltip().isEmpty());
}

TEST_F (MatchPanelTest, DialogIsOurOwnBoxInsideTheEditorAndLeavesTheWorkingDirectory)
{
    // The panel stands in for the editor here: it is its own top-level component.
    auto& p = build();
    // Kept to prove that opening the dialog and listing its folder leave the process's working
    // directory as it was.
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();

    // Only the panel's direct children are searched, which is where the box must open while the
    // panel stands in for the editor.
    const auto openBox = [&p]() -> ui::FileDialog*
    {
        for (auto* child : p.getChildren())
            if (auto* box = dynamic_cast<ui::FileDialog*> (child))
                return box;
        return nullptr;
    };

    // It opens once its start folder has been looked up on a worker.
    p.loadButton.onClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return openBox() != nullptr; }, 20000));
    ASSERT_NE (p.fileChooser, nullptr);
    auto* box = openBox();
    EXPECT_TRUE (box->isVisible());
    EXPECT_TRUE (p.getLocalBounds().contains (box->getBounds()));
    // The box must also have listed its folder, which happens after it opens.
    EXPECT_TRUE (pumpMessagesUntil ([box] { return ui_test::hasListedItsFolder (*box); }));
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingDirectory);

    // A second click replaces the chooser and its box.
    const auto* first = p.fileChooser.get();
    p.loadButton.onClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.fileChooser.get() != first; }, 20000));
    int boxes = 0;
    for (auto* child : p.getChildren())
        boxes += dynamic_cast<ui::FileDialog*> (child) != nullptr ? 1 : 0;
    // Exactly one box among the children: the first one left when the chooser was replaced.
    EXPECT_EQ (boxes, 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return openBox() != nullptr && ui_test::hasListedItsFolder (*openBox()); }));
    render ("match-dialog");

    // The box closes with the panel and never calls back into it.
    panel->setLookAndFeel (nullptr);
    panel.reset();
    // The panel is gone while its box was open; the messages posted until now must run without
    // reaching it, and no reference analysis is left running.
    EXPECT_TRUE (pumpMessagesPostedSoFar());
    EXPECT_FALSE (processor.referenceLoading.load());
}

TEST (MatchPanelInEditor, DialogOpensInsideTheEditor)
{
    ui_test::EditorFixture fixture;
    auto& editor = fixture.editor();
    editor.selectModule (Modules::match);

    auto* panel = dynamic_cast<MatchPanel*> (editor.panels[(size_t) Modules::match].get());
    ASSERT_NE (panel, nullptr) << "the editor built no Match-EQ panel";
    panel->loadButton.onClick();

    const auto boxes = [&editor]
    {
        int count = 0;
        for (auto* child : editor.getChildren())
            count += dynamic_cast<ui::FileDialog*> (child) != nullptr ? 1 : 0;
        return count;
    };
    EXPECT_TRUE (pumpMessagesUntil ([&] { return boxes() > 0; }, 20000));
    // Counted among the editor's direct children, so a box on the desktop would fail this.
    EXPECT_EQ (boxes(), 1) << "a child of the editor, not a window of the host's desktop";
}

TEST (MatchPanelInEditor, TheReferenceRowsWholeTextIsTheTipUnderTheMouse)
{
    ui_test::EditorFixture fixture;
    auto& editor = fixture.editor();
    editor.setVisible (true);
    editor.selectModule (Modules::match);

    testing_support::TemporaryFolder folder;
    const juce::String name ("Referenzmaster_Album_Final_2024_v3_24bit.wav");
    const auto file = testing_support::writeAudioFileIn (folder, name, 48000.0, 2, 96000, testing_support::sine (48000.0, 440.0, 0.3f));
    // The file is handed straight to the processor, bypassing the dialog; the analysis still has
    // to be waited for.
    ASSERT_TRUE (fixture.processor.loadReference (file));
    ASSERT_TRUE (testing_support::waitForReference (fixture.processor));
    editor.timerCallback(); // the editor's clock refreshes the shown panel

    auto* panel = dynamic_cast<MatchPanel*> (editor.panels[(size_t) Modules::match].get());
    ASSERT_NE (panel, nullptr);
    // Adding the panel's position turns the card's local point into editor coordinates; 400 and 45
    // are the 240 + 160 and 34 + 11 of the panel test's row point.
    const auto rowCentre = panel->getBounds().getPosition() + juce::Point<int> (panel->cardBounds.getX() + 400, panel->cardBounds.getY() + 45);
    auto* under = editor.content.getComponentAt (rowCentre);
    ASSERT_NE (under, nullptr);

    // The tip the editor's tooltip window asks the component there for.
    auto* client = dynamic_cast<juce::TooltipClient*> (under);
    // On failure the type of the component actually found is printed.
    ASSERT_NE (client, nullptr) << typeid (*under).name();
    EXPECT_EQ (client->getTooltip(),
               name + juce::String::fromUTF8 (" \xc2\xb7 ") + juce::String (fixture.processor.getReferenceLufs(), 1) + " LUFS");
}
