/*
 * Tests how the processor saves and restores its state, and the helpers that state relies on. The
 * helpers parse and format band curves, decode numbers and path lists strictly, and decide which
 * reference songs are kept, loaded and written. State leaves through getStateInformation as an XML
 * tree wrapped in a binary block and returns through setStateInformation. The tree's MATCH and
 * REFPLAYER children are refreshed only by the processor's timer, so tests call timerCallback or
 * settle before saving. Songs named in a restore load asynchronously in the reference player,
 * which is why settle waits for those loads before it ticks.
 */
#include "helpers/ReferenceFiles.h"
#include "processor/BandValues.h"
#include "processor/GlanzwerkProcessor.h"
#include "processor/ReferencePlayerPaths.h"
#include "processor/StateDecoding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace
{
    // Returns the block that a host would store for this processor.
    juce::MemoryBlock saveState (GlanzwerkProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    juce::MemoryBlock wrapXml (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        // copyXmlToBinary gives the block form that setStateInformation reads, so edited trees can
        // be fed back through a restore.
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    juce::MemoryBlock wrapXmlText (const juce::String& text)
    {
        auto xml = juce::parseXML (text);
        // Text that does not parse yields an empty block, which the hostile-block test shows a
        // restore must treat as changing nothing.
        return xml != nullptr ? wrapXml (*xml) : juce::MemoryBlock();
    }

    /** The wrapping with any text and any length field. */
    juce::MemoryBlock rawBlock (const std::string& text, juce::uint32 lengthField, bool withNul = true)
    {
        // Builds the header by hand: a 4-byte magic number, a 4-byte length field written exactly
        // as given, the text, and an optional terminating zero byte. This lets the hostile cases
        // give wrong lengths or leave out the terminator.
        juce::MemoryOutputStream out;
        out.writeInt ((int) 0x21324356);
        out.writeInt ((int) lengthField);
        out.write (text.data(), text.size());

        if (withNul)
            out.writeByte (0);

        return out.getMemoryBlock();
    }

    std::unique_ptr<juce::XmlElement> xmlOf (GlanzwerkProcessor& processor)
    {
        const auto block = saveState (processor);
        // Decodes a fresh save back into its XML tree so tests can inspect or edit its attributes.
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    void restore (GlanzwerkProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    /** One tick of the processor's timer, run here on the message thread instead of waited for:
        the tree's children then show what the reference player and the Match-EQ hold. */
    void tick (GlanzwerkProcessor& processor)
    {
        processor.timerCallback();
    }

    /** Waits until the reference player has loaded everything queued, then ticks. */
    void settle (GlanzwerkProcessor& processor)
    {
        // An ASSERT inside a void helper returns only from this helper, so the caller goes on with
        // its later checks after a failed wait.
        ASSERT_TRUE (testing_support::waitForLoads (processor.referencePlayer));
        tick (processor);
    }

    bool writeSong (const juce::File& file, double seconds = 2.0)
    {
        // Writes a 48 kHz stereo sine at 440 Hz with amplitude 0.25; the default two seconds give
        // 96000 frames.
        return testing_support::writeAudioFile (file, 48000.0, 2, (int) (seconds * 48000.0), testing_support::sine (48000.0, 440.0, 0.25f));
    }
} // namespace

TEST (BandValues, ParseTakesThirtyOneFieldsAndReadsWhatIsNoFiniteNumberAsZero)
{
    struct Case
    {
        const char* text;
        std::vector<float> expectedStart; // the first bands; all later bands must be 0
    };

    // Forty values, 1 to 40, check that fields past the end of the curve are dropped rather than
    // read.
    juce::String forty;
    for (int i = 0; i < 40; ++i)
        forty << (i > 0 ? " " : "") << juce::String (i + 1);

    // For example, "1  2" has an empty field between its two blanks, so band 1 is 0 and the 2
    // lands in band 2. A value beyond float range, such as 1e39, counts as not finite.
    const Case cases[] = {
        { "", {} },
        { "1.5 -2.25 3", { 1.5f, -2.25f, 3.0f } },
        { "1  2", { 1.0f, 0.0f, 2.0f } },                    // two blanks: an empty field
        { "4.5dB abc -7", { 4.5f, 0.0f, -7.0f } },           // the leading number counts
        { "nan inf -inf 1e999 -1e999 1e39 NaN 2", { 0, 0, 0, 0, 0, 0, 0, 2.0f } },
        { "1e4294967297 -19.00e66666666666666666666 3e-99999999999 5", { 0, 0, 0, 5.0f } }, // exponents of many digits
        { "1 2 3 4 5 6 7 8 9 10", { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } },
    };

    for (const auto& c : cases)
    {
        const auto curve = parseBandValues (c.text);

        for (size_t i = 0; i < curve.size(); ++i)
            EXPECT_EQ (curve[i], i < c.expectedStart.size() ? c.expectedStart[i] : 0.0f) << c.text << ", band " << i;
    }

    const auto first31 = parseBandValues (forty);
    for (size_t i = 0; i < first31.size(); ++i)
        EXPECT_EQ (first31[i], (float) (i + 1)) << "forty values, band " << i;
}

TEST (BandValues, FormatWritesTwoDecimalsBetweenSingleBlanksAndReadsBack)
{
    // Value-initialised, so every band not set below is 0 and must be written as 0.00.
    BandCurve curve {};
    curve[0] = -3.25f;
    curve[1] = -0.001f;
    curve[2] = 12.5f;
    curve[3] = -140.0f;
    curve[4] = std::numeric_limits<float>::quiet_NaN();
    curve[5] = std::numeric_limits<float>::infinity();
    curve[30] = 0.126f;

    const auto text = formatBandValues (curve.data());
    const auto fields = juce::StringArray::fromTokens (text, " ", "");

    ASSERT_EQ (fields.size(), 31) << text;
    EXPECT_FALSE (text.startsWithChar (' ') || text.endsWithChar (' ') || text.contains ("  "));
    // Values are rounded to two places: -0.001 becomes 0.00 with no minus sign, 0.126 becomes
    // 0.13, and NaN and infinity are written as 0.00.
    EXPECT_EQ (fields[0], "-3.25");
    EXPECT_EQ (fields[1], "0.00");
    EXPECT_EQ (fields[2], "12.50");
    EXPECT_EQ (fields[3], "-140.00");
    EXPECT_EQ (fields[4], "0.00");
    EXPECT_EQ (fields[5], "0.00");
    EXPECT_EQ (fields[6], "0.00");
    EXPECT_EQ (fields[30], "0.13");

    // Reading the text back gives the rounded values, so the last band is 0.13 rather than 0.126.
    const auto back = parseBandValues (text);
    EXPECT_EQ (back[0], -3.25f);
    EXPECT_EQ (back[3], -140.0f);
    EXPECT_FLOAT_EQ (back[30], 0.13f);
}

TEST (StateDecoding, NumbersAreDecimalAndFinite)
{
    struct Case { const char* text; bool accepted; double value; };
    // Accepted: a whole decimal number with optional sign, surrounding blanks, a leading or
    // trailing point and an exponent. Refused: empty text, words, trailing units, an exponent with
    // no digits, two numbers, and any result that is not finite. 0e99999999999 passes because zero
    // stays zero whatever the exponent.
    const Case cases[] = {
        { "0.5", true, 0.5 }, { "-14", true, -14.0 }, { " 3.25 ", true, 3.25 }, { "1e-05", true, 1e-5 },
        { "+2.", true, 2.0 }, { ".5", true, 0.5 }, { "2E3", true, 2000.0 },
        { "", false, 0 }, { "nan", false, 0 }, { "inf", false, 0 }, { "-inf", false, 0 }, { "1e999", false, 0 },
{ "1e4294967297", false, 0 }, { "0e99999999999", true, 0.0 },
                { "laut", false, 0 }, { "4.5dB", false, 0 }, { "1e", false, 0 }, { ".", false, 0 }, { "1 2", false, 0 },
    };

    for (const auto& c : cases)
    {
        // -99 only marks the start value; value is compared only when the text is accepted.
        double value = -99.0;
        EXPECT_EQ (state::parseFiniteNumber (c.text, value), c.accepted) << c.text;

        if (c.accepted)
        {
            EXPECT_DOUBLE_EQ (value, c.value) << c.text;
        }
    }
}

TEST (StateDecoding, PathLinesEndAtLineFeedsCarriageReturnsOrBoth)
{
    // Each of the three line-ending forms ends a line, and the empty line at the end yields no
    // entry.
    EXPECT_EQ (state::splitPathLines ("/a.wav\n/b.wav\r\n/c.wav\r/d.wav\n\n"),
               juce::StringArray ({ "/a.wav", "/b.wav", "/c.wav", "/d.wav" }));
    EXPECT_TRUE (state::splitPathLines ("").isEmpty());
}

TEST (StateDecoding, AnyPathSurvivesTheListAndListsOfEarlierVersionsReadAsBefore)
{
    // Written and read back: names with line breaks, quotes and backslashes included.
    const juce::StringArray paths { "/Musik/Zeile 1\nZeile 2.wav", juce::String::fromUTF8 ("/Musik/Wagen\rR\xc3\xbc" "cklauf.flac"), "/Musik/\"Zitat\".wav",
                                    "C:\\Musik\\Mix\nFinal.wav", "/Musik/\\n ist kein Umbruch.wav", "/Musik/Ende\\",
                                    "/Musik/gewoehnlich.mp3", "\"Anfuehrung am Anfang.wav" };
    // Each path here has a line break, quote or backslash in an awkward place; splitPathLines must
    // give every one of them back unchanged.
    const auto written = state::joinPathLines (paths);
    EXPECT_EQ (state::splitPathLines (written), paths) << written;

    // Ordinary paths are written as they are: earlier versions read them.
    EXPECT_EQ (state::joinPathLines ({ "/a.wav", "C:\\b.wav" }), "/a.wav\nC:\\b.wav");
    // A path that holds a line break is written inside quotes with the break as backslash-n, so
    // one line carries the whole path.
    EXPECT_EQ (state::joinPathLines ({ "/a\nb.wav" }), "\"/a\\nb.wav\"");

    // Lines of earlier versions that only look quoted are taken as they stand.
    struct Case { const char* line; const char* path; };
    // Lines that open with a quote but are not a well-formed quoted path stay literal, and an
    // unquoted backslash-n never becomes a line break.
    const Case earlier[] = {
        { "\"", "\"" },
        { "\"\"", "\"\"" },
        { "\"/a\\x.wav\"", "\"/a\\x.wav\"" },
        { "\"/a\\\"", "\"/a\\\"" },
        { "/a\\n.wav", "/a\\n.wav" },
    };

    for (const auto& c : earlier)
        EXPECT_EQ (state::splitPathLines (c.line), juce::StringArray (c.path)) << c.line;
}

TEST (ReferencePlayerPaths, SongsThatCouldNotBeLoadedKeepTheirPlaces)
{
    struct Case
    {
        juce::StringArray player, saved, kept, expected;
    };

    // Kept songs return to their saved places among the player's songs. For example, player a c
    // with kept b gives a b c, and player c a gives c a b because b follows a in the saved list.
    const Case cases[] = {
        { { "a", "c" }, { "a", "b", "c" }, { "b" }, { "a", "b", "c" } },
        { { "b", "c" }, { "a", "b", "c" }, { "a" }, { "a", "b", "c" } },
        { { "a" }, { "a", "b", "c" }, { "b", "c" }, { "a", "b", "c" } },
        { {}, { "a", "b" }, { "a", "b" }, { "a", "b" } },
        { { "a", "c", "x" }, { "a", "b", "c" }, { "b" }, { "a", "b", "c", "x" } }, // added later: at the end
        { { "c", "a" }, { "a", "b", "c" }, { "b" }, { "c", "a", "b" } },          // the player's order holds
        { { "a", "b" }, { "a", "b" }, { "b" }, { "a", "b" } },                    // never twice
        { { "a", "c" }, {}, {}, { "a", "c" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (mergeKeptReferencePaths (c.player, c.saved, c.kept), c.expected) << c.saved.joinIntoString (",");
}

TEST (ReferencePlayerPaths, ARestoreTakesEverySavedSongOnceAndLoadsWhatThePlayerLacks)
{
    struct Case
    {
        const char* name;
        juce::StringArray saved, player, expectedSongs, expectedLoad;
    };

    // With a limit of four, empty lines are dropped and repeats keep their first place before the
    // last four are taken. For example, /1 /2 /3 /4 /2 /5 becomes /1 /2 /3 /4 /5 and then /2 /3 /4
    // /5. load lists only the songs the player lacks, and a relative path keeps its slot in songs
    // without being loaded.
    const Case cases[] = {
        { "four saved", { "/a", "/b", "/c", "/d" }, {}, { "/a", "/b", "/c", "/d" }, { "/a", "/b", "/c", "/d" } },
        { "seven saved: the player keeps the last four, and only they are read", { "/1", "/2", "/3", "/4", "/5", "/6", "/7" }, {},
          { "/4", "/5", "/6", "/7" }, { "/4", "/5", "/6", "/7" } },
        { "repeats count once before the last four are taken", { "/1", "/2", "/3", "/4", "/2", "/5" }, { "/3" },
          { "/2", "/3", "/4", "/5" }, { "/2", "/4", "/5" } },
        { "a song already in the player is not loaded again", { "/a", "/b" }, { "/b" }, { "/a", "/b" }, { "/a" } },
        { "repeats and empty lines", { "/a", "", "/a", "/b" }, {}, { "/a", "/b" }, { "/a", "/b" } },
        { "a relative path keeps its place but names no file to load", { "a.wav", "/b" }, {}, { "a.wav", "/b" }, { "/b" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto plan = planReferenceRestore (c.saved, c.player, 4);
        EXPECT_EQ (plan.songs, c.expectedSongs);
        EXPECT_EQ (plan.load, c.expectedLoad);
    }
}

TEST (ReferencePlayerPaths, SongsTheUserSeesPushOutMissingOnesNeverTheOtherWayRound)
{
    struct Case
    {
        const char* name;
        juce::StringArray player, saved, kept, expected, expectedKept;
    };

    // kept is updated in place. Missing songs stay while the four places have room, and each song
    // the player gains pushes out the earliest missing one: player a b e with missing m1 and m2
    // keeps only m2 and gives a m2 b e.
    const Case cases[] = {
        { "room for the missing song", { "a", "b", "c" }, { "a", "b", "c", "d" }, { "d" }, { "a", "b", "c", "d" }, { "d" } },
        { "a song added: the missing one goes for good", { "a", "b", "c", "e" }, { "a", "b", "c", "d" }, { "d" }, { "a", "b", "c", "e" }, {} },
        { "the earliest missing song goes first", { "a", "b", "e" }, { "m1", "a", "m2", "b" }, { "m1", "m2" }, { "a", "m2", "b", "e" }, { "m2" } },
        { "four songs of the player, nothing kept", { "a", "b", "c", "e" }, { "a", "b", "c", "e" }, {}, { "a", "b", "c", "e" }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto kept = c.kept;
        EXPECT_EQ (storedReferencePaths (c.player, c.saved, kept, 4), c.expected);
        EXPECT_EQ (kept, c.expectedKept);
    }
}

// The sequence of the user who opens a project with one drive missing, adds a song, and opens the
// project again with the drive back: every song seen the last time returns, never more than four are saved.
TEST (PluginState, ARestoredSongNeverPushesOutASongTheUserKept)
{
    // Five short files in a temporary folder; later d is deleted and then written back from its
    // saved bytes.
    testing_support::TemporaryFolder folder;
    const auto a = folder.file ("a.wav"), b = folder.file ("b.wav"), c = folder.file ("c.wav"), d = folder.file ("d.wav"), e = folder.file ("e.wav");
    ASSERT_TRUE (writeSong (a) && writeSong (b) && writeSong (c) && writeSong (d) && writeSong (e));
    const auto pathsOf = [] (std::initializer_list<juce::File> files) {
        juce::StringArray paths;
        for (const auto& file : files)
            paths.add (file.getFullPathName());
        return paths;
    };
    const auto savedFiles = [] (GlanzwerkProcessor& processor) {
        return juce::StringArray::fromLines (xmlOf (processor)->getChildByName ("REFPLAYER")->getStringAttribute ("dateien"));
    };

    GlanzwerkProcessor first;
    // Each load is waited for before the next starts, so the player holds the songs in this order.
    for (const auto& file : { a, b, c, d })
    {
        first.referencePlayer.load (file);
        ASSERT_TRUE (testing_support::waitForLoads (first.referencePlayer));
    }
    // The REFPLAYER child is written only by the timer, so a tick must come before the save.
    tick (first);
    const auto firstState = saveState (first);
    EXPECT_EQ (savedFiles (first), pathsOf ({ a, b, c, d }));

    // d's drive is gone: the player shows a b c, the saved list still holds d; then the user adds e.
    const auto dBytes = [&] { juce::MemoryBlock bytes; d.loadFileAsData (bytes); return bytes; }();
    ASSERT_TRUE (d.deleteFile());
    GlanzwerkProcessor second;
    // The restore names a b c d, but d cannot be loaded: the player holds three songs, and the
    // saved list keeps d in its place.
    restore (second, firstState);
    settle (second);
    EXPECT_EQ (second.referencePlayer.paths(), pathsOf ({ a, b, c }));
    EXPECT_EQ (savedFiles (second), pathsOf ({ a, b, c, d }));

    // Once e is added, the player fills all four places, so d leaves the saved list.
    second.referencePlayer.load (e);
    settle (second);
    EXPECT_EQ (second.referencePlayer.paths(), pathsOf ({ a, b, c, e }));
    EXPECT_EQ (savedFiles (second), pathsOf ({ a, b, c, e }));
    const auto secondState = saveState (second);

    // d is back: the player shows what the user saw last time.
    ASSERT_TRUE (d.replaceWithData (dBytes.getData(), dBytes.getSize()));
    GlanzwerkProcessor third;
    // d exists again, but the saved list no longer names it, so the player comes back with a b c
    // e.
    restore (third, secondState);
    settle (third);
    EXPECT_EQ (third.referencePlayer.paths(), pathsOf ({ a, b, c, e }));
    EXPECT_EQ (savedFiles (third), pathsOf ({ a, b, c, e }));

    // A saved list of seven songs loads its last four and is saved as those four.
    const auto f = folder.file ("f.wav"), g = folder.file ("g.wav");
    ASSERT_TRUE (writeSong (f) && writeSong (g));
    auto xml = xmlOf (third);
    // Seven line-feed-joined paths with the last one selected: only d e f g are loaded, and
    // selection index 6 becomes 3, which is g again in the shorter list.
    xml->getChildByName ("REFPLAYER")->setAttribute ("dateien", pathsOf ({ a, b, c, d, e, f, g }).joinIntoString ("\n"));
    xml->getChildByName ("REFPLAYER")->setAttribute ("auswahl", 6);
    GlanzwerkProcessor fourth;
    restore (fourth, wrapXml (*xml));
    settle (fourth);
    EXPECT_EQ (fourth.referencePlayer.paths(), pathsOf ({ d, e, f, g }));
    EXPECT_EQ (savedFiles (fourth), pathsOf ({ d, e, f, g }));
    EXPECT_EQ (xmlOf (fourth)->getChildByName ("REFPLAYER")->getIntAttribute ("auswahl"), 3);
}

TEST (PluginState, HostileBlocksChangeNothingAndCrashNothing)
{
    GlanzwerkProcessor processor;
    // A non-default max_gain and a reversed order make any partial restore visible.
    processor.setParameterValue ("max_gain", 5.0f);
    const int order[] = { 8, 7, 6, 5, 4, 3, 2, 1, 0 };
    processor.applyOrder (order);
    const auto before = saveState (processor);
    // A valid text that sets max_gain to 1 and the order to the identity. Under a bad header it
    // must be refused; the end of the test shows that with a usable header it is applied.
    const std::string good = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <GLANZWERK order=\"0 1 2 3 4 5 6 7 8\"><PARAM id=\"max_gain\" value=\"1\"/></GLANZWERK>";

    // 100000 nested elements that are never closed; the restore must neither crash nor change
    // anything.
    std::string deep = "<GLANZWERK>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";

    // The quoted "/>" in each attribute must not be read as the end of a self-closing tag, so this
    // text nests as deeply as the plain case.
    std::string deepSelfClosingLookalike = "<GLANZWERK>";
    for (int i = 0; i < 100000; ++i)
        deepSelfClosingLookalike += "<a x=\"/>\">";

    // 10 << 20 gives 10 MiB of attribute text.
    const std::string huge = "<GLANZWERK order=\"0 1 2 3 4 5 6 7 8\" x=\"" + std::string (10u << 20, 'x') + "\"/>";

    struct Case { const char* name; juce::MemoryBlock block; };
    // Each case must leave max_gain, the order and the saved bytes exactly as they were. This
    // includes a length of 0 or one with its top bit set, cut text, a foreign root, entities from
    // a document type, a repeated attribute, and two roots.
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "8 bytes", juce::MemoryBlock (before.getData(), 8) },
        { "length 0", rawBlock (good, 0) },
        { "length with its top bit", rawBlock (good, 0x80000000u) },
        { "largest length", rawBlock (good, 0xffffffffu) },
        { "truncated", juce::MemoryBlock (before.getData(), before.getSize() / 2) },
        { "length beyond a cut text", rawBlock (good.substr (0, good.size() - 20), (juce::uint32) good.size() + 1000, false) },
        { "length shorter than the text", rawBlock (good, (juce::uint32) good.size() - 12) },
        { "wrong magic", [&] { auto b = rawBlock (good, (juce::uint32) good.size() + 1); static_cast<char*> (b.getData())[3] = '?'; return b; }() },
        { "invalid UTF-8", rawBlock ("<GLANZWERK order=\"0 1 2 3 4 5 6 7 8\" x=\"\xff\xfe\xc0\x80\"/>", 60) },
        { "foreign root", rawBlock ("<FREMD order=\"0 1 2 3 4 5 6 7 8\"/>", 40) },
        { "deep XML", rawBlock (deep, (juce::uint32) deep.size() + 1) },
        { "deep XML behind quoted />", rawBlock (deepSelfClosingLookalike, (juce::uint32) deepSelfClosingLookalike.size() + 1) },
        { "10 MiB XML", rawBlock (huge, (juce::uint32) huge.size() + 1) },
        { "document type with entities", rawBlock ("<!DOCTYPE GLANZWERK [<!ENTITY a \"<PARAM id='max_gain' value='1'/>\">]><GLANZWERK order=\"0 1 2 3 4 5 6 7 8\">&a;</GLANZWERK>", 200) },
        { "unknown entity", rawBlock ("<GLANZWERK order=\"0 1 2 3 4 5 6 7 8&a;\"/>", 60) },
        { "comment", rawBlock ("<GLANZWERK order=\"0 1 2 3 4 5 6 7 8\"><!-- x --></GLANZWERK>", 70) },
        { "text content", rawBlock ("<GLANZWERK order=\"0 1 2 3 4 5 6 7 8\">laut</GLANZWERK>", 70) },
        { "two roots", rawBlock ("<GLANZWERK order=\"0 1 2 3 4 5 6 7 8\"/><GLANZWERK/>", 70) },
        { "unclosed root", rawBlock ("<GLANZWERK order=\"0 1 2 3 4 5 6 7 8\"><PARAM id=\"max_gain\" value=\"1\"/>", 80) },
        { "not XML", rawBlock ("{\"order\": \"0 1 2 3 4 5 6 7 8\"}", 40) },
        { "repeated attribute", rawBlock ("<GLANZWERK order=\"0 1 2 3 4 5 6 7 8\"><PARAM id=\"max_gain\" value=\"1\" value=\"nan\"/></GLANZWERK>", 100) },
        { "declaration mark without a declaration", rawBlock ("<?><GLANZWERK order=\"0 1 2 3 4 5 6 7 8\"/>", 50) },
    };

    for (const auto& c : cases)
    {
        restore (processor, c.block);
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("max_gain")->load(), 5.0f) << c.name;
        EXPECT_EQ (processor.getOrder(), (std::array<int, 9> { 8, 7, 6, 5, 4, 3, 2, 1, 0 })) << c.name;
        // Comparing whole saved blocks also catches changes to the children and to any parameter
        // the two checks above do not look at.
        EXPECT_EQ (saveState (processor), before) << c.name;
    }

    // The stored length is only an upper bound: beyond the block the text ends with the block.
    restore (processor, rawBlock (good, 0x7fffffffu));
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("max_gain")->load(), 1.0f);
    EXPECT_EQ (processor.getOrder(), (std::array<int, 9> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
}

TEST (PluginState, ParameterValuesThatAreNoFiniteNumberTakeTheirDefaults)
{
    // Each text is refused by the strict number reader, including 4.5dB with its unit. Only the
    // parameter that holds it falls back to its default of -1, while max_gain in the same block is
    // still set to 6.
    for (auto* text : { "nan", "inf", "-inf", "1e999", "laut", "", "4.5dB" })
    {
        GlanzwerkProcessor processor;
        processor.setParameterValue ("max_ceiling", -3.0f);
        processor.setParameterValue ("max_gain", 2.0f);

        restore (processor, wrapXmlText ("<GLANZWERK><PARAM id=\"max_ceiling\" value=\"" + juce::String (text)
                                         + "\"/><PARAM id=\"max_gain\" value=\"6\"/></GLANZWERK>"));

        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("max_ceiling")->load(), -1.0f) << text;
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("max_gain")->load(), 6.0f) << text;
    }
}

TEST (PluginState, FreshInstanceRoundTripsWithTheDocumentedForm)
{
    GlanzwerkProcessor source;
    // A tick first, so the MATCH and REFPLAYER children are present in the saved tree.
    tick (source);
    const auto block = saveState (source);

    const auto* bytes = static_cast<const char*> (block.getData());
    // Bytes 4 to 7 hold the text length in little-endian order. The block is 8 header bytes, then
    // the text, then one terminating zero, hence the size minus 9.
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    ASSERT_EQ ((size_t) length, block.getSize() - 9);
    const auto text = juce::String::fromUTF8 (bytes + 8, (int) length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text.substring (0, 60);
    // The text is saved on a single line, with no line feeds.
    EXPECT_FALSE (text.containsChar ('\n'));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "GLANZWERK");
    EXPECT_EQ (xml->getStringAttribute ("order"), "0 1 2 3 4 5 6 7 8");
    EXPECT_EQ (xml->getChildByName ("ZIELKURVE"), nullptr);

    auto* match = xml->getChildByName ("MATCH");
    ASSERT_NE (match, nullptr);
    EXPECT_EQ (match->getStringAttribute ("refValid"), "0");
    EXPECT_EQ (match->getStringAttribute ("srcValid"), "0");
    // Match-EQ defaults: neither curve valid, loudness -14, an all-zero reference written in the
    // band format, and no reference name.
    EXPECT_EQ (match->getDoubleAttribute ("refLufs"), -14.0);
    EXPECT_EQ (match->getStringAttribute ("ref"), formatBandValues (BandCurve {}.data()));
    EXPECT_EQ (match->getStringAttribute ("refName"), "");

    auto* player = xml->getChildByName ("REFPLAYER");
    ASSERT_NE (player, nullptr);
    EXPECT_EQ (player->getStringAttribute ("dateien"), "");
    // No songs, no selection and no pending selection are written as an empty list and two values
    // of -1.
    EXPECT_EQ (player->getIntAttribute ("auswahl"), -1);
    EXPECT_EQ (player->getIntAttribute ("ausstehend"), -1);

    GlanzwerkProcessor restored;
    restore (restored, block);
    tick (restored);

    for (auto* p : source.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            // Normalised values must match exactly, not within a tolerance, and the restored
            // instance must then save identical bytes.
            EXPECT_EQ (restored.apvts.getParameter (ranged->getParameterID())->getValue(), ranged->getValue()) << ranged->getParameterID();
        }

    EXPECT_EQ (restored.getOrder(), (std::array<int, 9> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ (saveState (restored), block);
}

TEST (PluginState, SavedStateDoesNotChangeByItselfAfterConstructionOrRestore)
{
    // No messages are pumped here: the timer's ticks come only where the test calls them, so a
    // child of the tree that is written late shows as a second save that differs from the first.
    GlanzwerkProcessor processor;
    const auto fresh = saveState (processor);
    processor.timerCallback();
    EXPECT_EQ (saveState (processor), fresh);

    // A project from a host that saved before the first tick, and one whose Match-EQ child is in
    // an older form (40 bands).
    juce::StringArray fortyBands;
    for (int i = 0; i < 40; ++i)
        fortyBands.add ("1.5");

    // The first project has no children at all; the second carries a 40-band reference curve. The
    // restore itself must write the children in the current form, or the tick that follows would
    // change the save.
    const juce::String projects[] = {
        "<GLANZWERK><PARAM id=\"max_gain\" value=\"7.5\"/></GLANZWERK>",
        "<GLANZWERK><PARAM id=\"max_gain\" value=\"7.5\"/><MATCH refValid=\"1\" srcValid=\"0\" ref=\""
            + fortyBands.joinIntoString (" ") + "\" refName=\"alt\" refLufs=\"-9\"/>"
            + "<REFPLAYER dateien=\"\" auswahl=\"3\"/></GLANZWERK>",
    };

    for (const auto& project : projects)
    {
        restore (processor, wrapXmlText (project));
        const auto restored = saveState (processor);
        processor.timerCallback();
        EXPECT_EQ (saveState (processor), restored) << project;
    }
}

TEST (PluginState, ReferenceSongsReturnWithSelectionAndLoop)
{
    testing_support::TemporaryFolder folder;
    const auto a = folder.file ("a.wav"), b = folder.file ("b.wav"), c = folder.file ("c.wav");
    ASSERT_TRUE (writeSong (a) && writeSong (b) && writeSong (c, 3.0));

    GlanzwerkProcessor source;
    for (auto& file : { a, b, c })
    {
        source.referencePlayer.load (file);
        ASSERT_TRUE (testing_support::waitForLoads (source.referencePlayer));
    }
    // Selection 1 and a loop from 0.5 to 1.25 must be saved as auswahl, schleife_von and
    // schleife_bis.
    source.referencePlayer.setActive (1);
    source.referencePlayer.loopStart.store (0.5);
    source.referencePlayer.loopEnd.store (1.25);
    tick (source);

    const auto saved = xmlOf (source);
    auto* child = saved->getChildByName ("REFPLAYER");
    ASSERT_NE (child, nullptr);
    // dateien joins the full paths with line feeds, in the player's order.
    EXPECT_EQ (child->getStringAttribute ("dateien"), a.getFullPathName() + "\n" + b.getFullPathName() + "\n" + c.getFullPathName());
    EXPECT_EQ (child->getIntAttribute ("auswahl"), 1);
    EXPECT_DOUBLE_EQ (child->getDoubleAttribute ("schleife_von"), 0.5);
    EXPECT_DOUBLE_EQ (child->getDoubleAttribute ("schleife_bis"), 1.25);

    GlanzwerkProcessor restored;
    restore (restored, wrapXml (*saved));
    settle (restored);

    EXPECT_EQ (restored.referencePlayer.paths(), source.referencePlayer.paths());
    EXPECT_EQ (restored.referencePlayer.active.load(), 1);
    EXPECT_DOUBLE_EQ (restored.referencePlayer.loopStart.load(), 0.5);
    EXPECT_DOUBLE_EQ (restored.referencePlayer.loopEnd.load(), 1.25);
    // Once the restore has settled, its save must match the source byte for byte.
    EXPECT_EQ (saveState (restored), saveState (source));
}

TEST (PluginState, ASongWhoseNameHoldsALineBreakSurvivesASaveAndARestore)
{
    testing_support::TemporaryFolder folder;
    // The file name itself holds a line feed, so the saved list must quote and escape it for the
    // path to come back as one entry.
    const auto broken = folder.file ("Zeile eins\nZeile zwei.wav"), plain = folder.file ("schlicht.wav");
    ASSERT_TRUE (writeSong (broken) && writeSong (plain));

    GlanzwerkProcessor source;
    for (auto& file : { broken, plain })
    {
        source.referencePlayer.load (file);
        ASSERT_TRUE (testing_support::waitForLoads (source.referencePlayer));
    }
    source.referencePlayer.setActive (0);
    source.timerCallback();

    GlanzwerkProcessor restored;
    restore (restored, saveState (source));
    settle (restored);

    EXPECT_EQ (restored.referencePlayer.paths(), juce::StringArray (broken.getFullPathName(), plain.getFullPathName()));
    EXPECT_EQ (restored.referencePlayer.active.load(), 0);
    EXPECT_EQ (saveState (restored), saveState (source));
}

TEST (PluginState, ARestoreNamingAThousandSongsReadsTheLastFourOnAFewThreads)
{
    // Tiny songs: the first ones would only be read to be pushed out again.
    testing_support::TemporaryFolder folder;
    juce::StringArray paths;

    // Each file is 480 mono frames long; the test counts reads and threads, not time.
    for (int i = 0; i < 1000; ++i)
    {
        const auto file = folder.file ("song" + juce::String (i).paddedLeft ('0', 4) + ".wav");
        ASSERT_TRUE (testing_support::writeAudioFile (file, 48000.0, 1, 480, testing_support::sine (48000.0, 440.0, 0.25f)));
        paths.add (file.getFullPathName());
    }

    GlanzwerkProcessor processor;
    auto decoded = std::make_shared<std::atomic<int>> (0);
    // The decode hook wraps the real decoder and counts each file it is asked to read. The counter
    // is atomic and held through a shared pointer because loads run away from this thread.
    ReferencePlayerTestAccess::setDecode (processor.referencePlayer,
                                          [decoded] (const juce::File& file, const referenceLoading::StopRequest& shouldStop)
                                          {
                                              ++*decoded;
                                              return referenceLoading::decodeFile (file, shouldStop);
                                          });

    auto xml = xmlOf (processor);
    xml->getChildByName ("REFPLAYER")->setAttribute ("dateien", paths.joinIntoString ("\n"));
    // 999 selects the last of the thousand songs, which must become index 3 among the four kept.
    xml->getChildByName ("REFPLAYER")->setAttribute ("auswahl", 999);

    // Reads the process's thread count from /proc/self/status, so this check relies on Linux; it
    // returns -1 when no Threads line is found.
    const auto threads = []
    {
        juce::StringArray lines;
        juce::File ("/proc/self/status").readLines (lines);
        for (const auto& line : lines)
            if (line.startsWith ("Threads:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();
        return -1;
    };

    const int before = threads();
    ASSERT_GT (before, 0);
    int most = before;

    restore (processor, wrapXml (*xml));
    // Records the highest thread count seen while messages are pumped until no load is pending.
    ASSERT_TRUE (pumpMessagesUntil ([&] { most = std::max (most, threads()); return processor.referencePlayer.pendingLoads.load() == 0; },
                                    20000));
    processor.timerCallback();

    // At most eight threads above the starting count and exactly four reads: none of the first 996
    // songs is decoded.
    EXPECT_LE (most - before, 8) << "threads started for the restore";
    EXPECT_EQ (decoded->load(), 4) << "songs read";
    const auto lastFour = juce::StringArray (paths.begin() + 996, 4);
    EXPECT_EQ (processor.referencePlayer.paths(), lastFour);
    EXPECT_EQ (processor.referencePlayer.active.load(), 3) << "the saved selection, the last song";
    EXPECT_EQ (xmlOf (processor)->getChildByName ("REFPLAYER")->getStringAttribute ("dateien"), lastFour.joinIntoString ("\n"));
}

TEST (PluginState, MissingReferenceSongsStayInTheSavedListAndTheSelectionFollowsItsSong)
{
    testing_support::TemporaryFolder folder;
    const auto a = folder.file ("a.wav"), c = folder.file ("c.wav");
    const auto missing = folder.file ("verschoben.wav").getFullPathName();
    ASSERT_TRUE (writeSong (a) && writeSong (c));
    // The middle path names a file that is never written, so it cannot be loaded.
    const auto list = a.getFullPathName() + "\n" + missing + "\n" + c.getFullPathName();

    struct Case
    {
        const char* name;
        juce::String files;
        int selection;
        juce::String expectedActivePath; // empty: the saved selection is dropped
        int expectedSelection;           // "auswahl" written afterwards
    };

    // Selections index the saved list: 2 is c, which sits at index 1 in the player because the
    // missing song is skipped. Selecting the missing song, or a place past the end, leaves the
    // last loaded song active, and auswahl is then written as 2, the place of c in the saved list.
    const Case cases[] = {
        { "selected song behind the missing one", list, 2, c.getFullPathName(), 2 },
        { "first song selected", list, 0, a.getFullPathName(), 0 },
        { "missing song selected", list, 1, {}, 2 },           // the last loaded stays active
        { "selection beyond every song", list, 7, {}, 2 },
        { "carriage returns and empty lines", a.getFullPathName() + "\r\n\r\n" + missing + "\r" + c.getFullPathName() + "\n", 2, c.getFullPathName(), 2 },
    };

    for (const auto& k : cases)
    {
        GlanzwerkProcessor processor;
        auto xml = xmlOf (processor);
        auto* child = xml->getChildByName ("REFPLAYER");
        // A save may lack the child, so it is created when absent.
        if (child == nullptr)
            child = xml->createNewChildElement ("REFPLAYER");
        child->setAttribute ("dateien", k.files);
        child->setAttribute ("auswahl", k.selection);
        child->setAttribute ("schleife_von", 0.25);
        child->setAttribute ("schleife_bis", 0.75);
        restore (processor, wrapXml (*xml));
        settle (processor);

        const auto player = processor.referencePlayer.paths();
        EXPECT_EQ (player, juce::StringArray (a.getFullPathName(), c.getFullPathName())) << k.name;

        const int active = processor.referencePlayer.active.load();
        if (k.expectedActivePath.isNotEmpty())
        {
            // Loop bounds are checked only when the saved selection names a song that was loaded.
            EXPECT_EQ (player[active], k.expectedActivePath) << k.name;
            EXPECT_DOUBLE_EQ (processor.referencePlayer.loopStart.load(), 0.25) << k.name;
            EXPECT_DOUBLE_EQ (processor.referencePlayer.loopEnd.load(), 0.75) << k.name;
        }

        const auto written = xmlOf (processor);
        const auto* writtenChild = written->getChildByName ("REFPLAYER");
        ASSERT_NE (writtenChild, nullptr) << k.name;
        // The missing song stays in its place in the saved list; in the carriage-return case the
        // list comes back joined by plain line feeds.
        EXPECT_EQ (writtenChild->getStringAttribute ("dateien"), list) << k.name;
        EXPECT_EQ (writtenChild->getIntAttribute ("auswahl"), k.expectedSelection) << k.name;
        EXPECT_EQ (writtenChild->getIntAttribute ("ausstehend"), -1) << k.name;

        // Removing a loaded song drops it from the list; the missing one stays in its place.
        processor.referencePlayer.remove (0);
        tick (processor);
        EXPECT_EQ (xmlOf (processor)->getChildByName ("REFPLAYER")->getStringAttribute ("dateien"),
                   missing + "\n" + c.getFullPathName()) << k.name;
    }
}

TEST (PluginState, WhileRestoredSongsLoadTheSavedChildKeepsThemWithTheSelectionPending)
{
    testing_support::TemporaryFolder folder;
    const auto a = folder.file ("lang.wav");
    // A 60-second song gives the check below time to run while the load is still going.
    ASSERT_TRUE (writeSong (a, 60.0));

    GlanzwerkProcessor processor;
    auto xml = xmlOf (processor);
    xml->deleteAllChildElementsWithTagName ("REFPLAYER");
    auto* child = xml->createNewChildElement ("REFPLAYER");
    child->setAttribute ("dateien", a.getFullPathName());
    child->setAttribute ("auswahl", 0);
    restore (processor, wrapXml (*xml));

    // While the load runs, a save holds the restored child with its selection still pending.
    if (processor.referencePlayer.pendingLoads.load() > 0)
    {
        const auto duringXml = xmlOf (processor);
        const auto* during = duringXml->getChildByName ("REFPLAYER");
        ASSERT_NE (during, nullptr);
        EXPECT_EQ (during->getStringAttribute ("dateien"), a.getFullPathName());
        // ausstehend holds the pending selection 0 while its song is still loading.
        EXPECT_EQ (during->getIntAttribute ("ausstehend"), 0);
    }

    settle (processor);
    EXPECT_EQ (processor.referencePlayer.paths(), juce::StringArray (a.getFullPathName()));
    // Once settle has ticked, the selection has been applied and ausstehend reads -1.
    EXPECT_EQ (xmlOf (processor)->getChildByName ("REFPLAYER")->getIntAttribute ("ausstehend"), -1);
}

TEST (PluginState, HostThreadSavesAndRestoresWhileTheTimerWrites)
{
    // A host may save and restore on a thread of its own while the timer writes the tree on the
    // message thread: every block read back must be whole.
    GlanzwerkProcessor processor;
    processor.setParameterValue ("max_gain", 3.0f);
    const auto block = saveState (processor);

    std::atomic<bool> done { false };
    std::atomic<int> broken { 0 };

    // Runs 300 restore-and-save rounds on a thread of its own while this thread pumps messages, so
    // timer ticks rewrite the tree between the rounds; decodeBlock must accept every saved block.
    std::thread host ([&] {
        for (int i = 0; i < 300; ++i)
        {
            restore (processor, block);
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);

            if (! state::decodeBlock (saved.getData(), (int) saved.getSize()).has_value())
                ++broken;
        }

        done = true;
    });

    // Pumping here is what lets the timer run on the message thread while the host loop runs.
    pumpMessagesUntil ([&] { return done.load(); }, 60000);
    host.join();

    EXPECT_EQ (broken.load(), 0);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("max_gain")->load(), 3.0f);
}

TEST (PluginState, MatchCurvesNameAndLoudnessReturnAndAreSavedInTheFormInUse)
{
    juce::String forty, ten;
    // The en dash checks that a reference name with non-ASCII characters survives.
    const auto fancyName = juce::String::fromUTF8 ("Vorbild – Mix.wav");
    for (int i = 0; i < 40; ++i)
        forty << (i > 0 ? " " : "") << juce::String (-0.5 * i, 2);
    for (int i = 0; i < 10; ++i)
        ten << (i > 0 ? " " : "") << juce::String (i + 1);

    struct Case
    {
        const char* name;
        std::function<void (juce::XmlElement&)> edit; // on a MATCH child
        bool referenceValid, sourceValid;
        std::function<float (int band)> reference, source;
        juce::String referenceName;
        float referenceLufs;
    };

    // The reference keeps the first bandCurveSize of the 40 given values, and the missing source
    // bands read 0. The string "1" counts as valid. A loudness of nan, or 1e300, which fits a
    // double but not a float, falls back to -14, and the non-finite curve fields become 0, leaving
    // 2.5 in band 3.
    const Case cases[] = {
        { "every field",
          [&] (juce::XmlElement& m) { m.setAttribute ("refValid", 1); m.setAttribute ("srcValid", 1); m.setAttribute ("ref", forty);
                                      m.setAttribute ("src", ten); m.setAttribute ("refName", fancyName); m.setAttribute ("refLufs", -9.5); },
          true, true, [] (int i) { return -0.5f * (float) i; }, [] (int i) { return i < 10 ? (float) (i + 1) : 0.0f; }, fancyName, -9.5f },
        { "empty child",
          [] (juce::XmlElement&) {}, false, false, [] (int) { return 0.0f; }, [] (int) { return 0.0f; }, "", -14.0f },
        { "values that are no finite numbers",
          [] (juce::XmlElement& m) { m.setAttribute ("refValid", "1"); m.setAttribute ("ref", "nan 1e999 -inf 2.5"); m.setAttribute ("refLufs", "nan"); },
          true, false, [] (int i) { return i == 3 ? 2.5f : 0.0f; }, [] (int) { return 0.0f; }, "", -14.0f },
        { "loudness beyond a float",
          [] (juce::XmlElement& m) { m.setAttribute ("refLufs", "1e300"); }, false, false, [] (int) { return 0.0f; }, [] (int) { return 0.0f; }, "", -14.0f },
    };

    for (const auto& c : cases)
    {
        GlanzwerkProcessor processor;
        auto xml = xmlOf (processor);
        xml->deleteAllChildElementsWithTagName ("MATCH");
        c.edit (*xml->createNewChildElement ("MATCH"));
        restore (processor, wrapXml (*xml));

        EXPECT_EQ (processor.isReferenceValid(), c.referenceValid) << c.name;
        EXPECT_EQ (processor.isSourceValid(), c.sourceValid) << c.name;
        EXPECT_EQ (processor.getReferenceName(), c.referenceName) << c.name;
        EXPECT_EQ (processor.getReferenceLufs(), c.referenceLufs) << c.name;

        const auto reference = processor.getMatchReferenceCurve();
        const auto source = processor.getMatchSourceCurve();
        for (int i = 0; i < bandCurveSize; ++i)
        {
            EXPECT_EQ (reference[(size_t) i], c.reference (i)) << c.name << ", band " << i;
            EXPECT_EQ (source[(size_t) i], c.source (i)) << c.name << ", band " << i;
        }

        // The timer writes the child again from what is in use.
        tick (processor);
        const auto saved = xmlOf (processor);
        const auto* match = saved->getChildByName ("MATCH");
        ASSERT_NE (match, nullptr) << c.name;
        EXPECT_EQ (match->getStringAttribute ("ref"), formatBandValues (reference.data())) << c.name;
        EXPECT_EQ (match->getStringAttribute ("src"), formatBandValues (source.data())) << c.name;
        EXPECT_EQ (match->getBoolAttribute ("refValid"), c.referenceValid) << c.name;
        // The loudness is narrowed to float and compared exactly with the value in use.
        EXPECT_EQ ((float) match->getDoubleAttribute ("refLufs"), c.referenceLufs) << c.name;

        GlanzwerkProcessor again;
        restore (again, saveState (processor));
        // A second restore from the timer-written save must give the same curve and name.
        EXPECT_EQ (again.getMatchReferenceCurve(), reference) << c.name;
        EXPECT_EQ (again.getReferenceName(), processor.getReferenceName()) << c.name;
    }
}

TEST (PluginState, ABlockWithoutMatchLeavesNoReference)
{
    GlanzwerkProcessor processor;
    // A MATCH child with no curves still makes the reference valid, with its name and loudness.
    restore (processor, wrapXmlText ("<GLANZWERK order=\"0 1 2 3 4 5 6 7 8\"><MATCH refValid=\"1\" srcValid=\"1\" refName=\"x\" refLufs=\"-8\"/></GLANZWERK>"));
    ASSERT_TRUE (processor.isReferenceValid());

    // A later block without a MATCH child must clear all of this back to the defaults instead of
    // keeping the earlier reference.
    restore (processor, wrapXmlText ("<GLANZWERK order=\"0 1 2 3 4 5 6 7 8\"/>"));
    EXPECT_FALSE (processor.isReferenceValid());
    EXPECT_FALSE (processor.isSourceValid());
    EXPECT_EQ (processor.getReferenceName(), "");
    EXPECT_EQ (processor.getReferenceLufs(), -14.0f);
}

// Restoring goes through each parameter's normalised range, which for a few values of a skewed
// range does not come back to the same float. A table over every parameter and many values: after
// another state has moved them all, the good state must come back exactly, and save the same bytes.
TEST (PluginState, AGoodStateRestoresEveryParameterValueExactly)
{
    GlanzwerkProcessor source, target;
    const auto parameters = source.getParameters();
    constexpr int rounds = 64;
    int cases = 0, failures = 0, astray = 0;

    for (int round = 0; round < rounds; ++round)
    {
        // Each parameter at its own spot of the range in each round; the moved state elsewhere.
        const auto spot = [round] (int index, float shift)
        {
            // This takes the fractional part of a linear sequence. For round 0, index 0 gives 0
            // for the good state and 0.309 for the moved state; index 1 gives 0.123 and 0.432.
            const double x = (round + shift) * 0.6180339887 + index * 0.1234567;
            return (float) (x - std::floor (x));
        };

        for (int i = 0; i < parameters.size(); ++i)
            parameters[i]->setValueNotifyingHost (spot (i, 0.0f));

        const auto good = saveState (source);

        for (int i = 0; i < parameters.size(); ++i)
            parameters[i]->setValueNotifyingHost (spot (i, 0.5f));

        const auto moved = saveState (source);
        // Restoring the moved state first means every parameter has to change back, so a value
        // that is skipped or rounded shows up.
        restore (target, moved);
        restore (target, good);

        const auto saved = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int) good.getSize());

        for (auto* param : saved->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = param->getStringAttribute ("id");
            // The saved PARAM value is in plain units, read as a double and narrowed to float.
            const auto expected = (float) param->getDoubleAttribute ("value");
            const auto actual = target.apvts.getRawParameterValue (id)->load();
            ++cases;

            // What the tree's own restore would read back: the value through the range twice.
            const auto* parameter = target.apvts.getParameter (id);
            const auto trip = [parameter] (float v) { return parameter->convertFrom0to1 (parameter->convertTo0to1 (v)); };
            // Counts values that do not come back after two passes through the range; the restore
            // must still return these exactly.
            astray += trip (trip (expected)) != expected ? 1 : 0;

            // Only the first ten mismatches are reported one by one, while failures keeps counting
            // all of them.
            if (actual != expected && ++failures <= 10)
                ADD_FAILURE() << id << ": saved " << juce::String (expected, 9) << ", restored " << juce::String (actual, 9);
        }

        // Besides each value, the restored target must save exactly the bytes of the good state.
        EXPECT_EQ (saveState (target), good) << "round " << round;
    }

    EXPECT_EQ (failures, 0) << "of " << cases << " values";
    EXPECT_GT (astray, 0) << "the table holds values that the plain restore would move";
}
