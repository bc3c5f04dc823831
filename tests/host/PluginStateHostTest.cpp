/*
 * Tests the plug-in's state as a host stores it: helpers pull the plug-in's own XML out of the
 * IComponent child of the host's wrapper state and put altered XML or raw bytes back the same way.
 * The tests cover a full round trip of parameters, chain order, Match-EQ data, the reference
 * player's song list and a target curve into a fresh instance; a block without the newer children;
 * malformed blocks that must leave the state unchanged; and how the saved song list treats
 * missing, returning and surplus files. Player data is read only through settledState, because the
 * instance's timer applies a restored selection later.
 */
#include "host/PluginHostFixture.h"
#include "host/RestoreSettled.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

// Saving and restoring through the built Glanzwerk.vst3 as a host does: the host keeps the
// plug-in's own block inside its VST3 wrapper state.
namespace
{
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto plugin = host::loadPlugin (48000.0, 512, error);
        // EXPECT rather than ASSERT because this helper returns a value; callers assert on the
        // result.
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    /** The plug-in's own XML inside the host's state of the instance. */
    std::unique_ptr<juce::XmlElement> ownState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        // Null when the host state is not XML or has no IComponent child.
        if (wrapper == nullptr || wrapper->getChildByName ("IComponent") == nullptr)
            return nullptr;

        juce::MemoryBlock own;
        // Null when the child's text is not valid base64.
        if (! own.fromBase64Encoding (wrapper->getChildByName ("IComponent")->getAllSubText()))
            return nullptr;

        return juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
    }

    /** Hands the own block (any bytes) to the instance inside a host state taken from it. */
    void setOwnBlock (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& own)
    {
        juce::MemoryBlock hostState;
        // The instance's current host state serves as the template, so every other part of the
        // wrapper stays as the instance has it.
        plugin.getStateInformation (hostState);
        auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        ASSERT_NE (wrapper, nullptr);
        auto* component = wrapper->getChildByName ("IComponent");
        ASSERT_NE (component, nullptr);
        // The old text is removed before the new block is added, so only the new base64 remains.
        component->deleteAllTextElements();
        component->addTextElement (own.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (*wrapper, hostState);
        plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
    }

    void setOwnState (juce::AudioPluginInstance& plugin, const juce::XmlElement& xml)
    {
        juce::MemoryBlock own;
        juce::AudioProcessor::copyXmlToBinary (xml, own);
        setOwnBlock (plugin, own);
    }

    /** The own state once the instance's timer has applied a restored selection (the reference
        songs have loaded) and written the player's record. */
    std::unique_ptr<juce::XmlElement> settledState (juce::AudioPluginInstance& plugin)
    {
        // On timeout the failure is recorded and the state is still returned, so later checks
        // report what was there.
        if (! host::waitUntilRestoreSettled ([&] { return ownState (plugin); }))
            ADD_FAILURE() << "the restored reference songs were never settled";

        return ownState (plugin);
    }

    // 31 values with two decimals joined by spaces, e.g. start −20 and step 0.25 give "-20.00
    // -19.75 … -12.50".
    juce::String bandText (float start, float step)
    {
        juce::StringArray values;
        for (int i = 0; i < 31; ++i)
            values.add (juce::String (start + step * (float) i, 2));
        return values.joinIntoString (" ");
    }

    /** One second of a 16-bit stereo tone at 48 kHz as a plain WAV file (the test host carries
        no audio formats of its own). */
    bool writeSong (const juce::File& file)
    {
        // 16-bit PCM header: RIFF size 36 + 192000 data bytes, format 1, 2 channels, byte rate
        // 48000 × 4 = 192000, block align 4, 16 bits.
        constexpr int rate = 48000, frames = 48000, channels = 2, bytesPerFrame = channels * 2;
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (36 + frames * bytesPerFrame);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort ((short) channels);
        out.writeInt (rate);
        out.writeInt (rate * bytesPerFrame);
        out.writeShort ((short) bytesPerFrame);
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt (frames * bytesPerFrame);

        // The same sample on both channels, peak 8000 of the 16-bit range.
        for (int i = 0; i < frames; ++i)
        {
            const auto sample = (short) std::lround (8000.0 * std::sin (0.0576 * i));
            out.writeShort (sample);
            out.writeShort (sample);
        }

        // False when the file could not be written.
        return file.replaceWithData (out.getData(), out.getDataSize());
    }

    struct Folder
    {
        // A unique name per instance via a Uuid, so parallel or repeated runs do not share files;
        // the destructor removes the folder with its contents.
        const juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("glanzwerk-zustand-" + juce::Uuid().toString());
        Folder() { dir.createDirectory(); }
        ~Folder() { dir.deleteRecursively(); }
    };

    void expectSameAttributes (const juce::XmlElement* a, const juce::XmlElement* b, std::initializer_list<const char*> names, const char* what)
    {
        // A fatal assertion here only leaves this helper; the caller goes on.
        ASSERT_NE (a, nullptr) << what;
        ASSERT_NE (b, nullptr) << what;
        for (auto* name : names)
            EXPECT_EQ (a->getStringAttribute (name), b->getStringAttribute (name)) << what << " " << name;
    }

    // Maps each PARAM id to its value text; with a duplicated id the last one wins.
    std::map<juce::String, juce::String> paramValues (const juce::XmlElement& xml)
    {
        std::map<juce::String, juce::String> values;
        for (auto* param : xml.getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = param->getStringAttribute ("value");
        return values;
    }
} // namespace

TEST (PluginStateHost, EverythingSavedInOneInstanceReturnsInAFreshOne)
{
    Folder folder;
    const auto a = folder.dir.getChildFile ("a.wav"), c = folder.dir.getChildFile ("c.wav");
    // A path that is never written, so the player meets a missing song.
    const auto missing = folder.dir.getChildFile ("abgezogen.wav").getFullPathName();
    ASSERT_TRUE (writeSong (a) && writeSong (c));

    auto source = load();
    ASSERT_NE (source, nullptr);
    host::findParameterByName (*source, "Maximizer Decke")->setValueNotifyingHost (0.25f);
    host::findParameterByName (*source, "EQ 3 Frequenz")->setValueNotifyingHost (0.8f);
    host::findParameterByName (*source, "Dynamik aktiv")->setValueNotifyingHost (1.0f);

    auto xml = ownState (*source);
    ASSERT_NE (xml, nullptr);
    // A non-default order and fresh MATCH and REFPLAYER children replace whatever the instance had
    // saved.
    xml->setAttribute ("order", "3 0 1 2 4 5 6 8 7");
    xml->deleteAllChildElementsWithTagName ("MATCH");
    xml->deleteAllChildElementsWithTagName ("REFPLAYER");
    auto* match = xml->createNewChildElement ("MATCH");
    match->setAttribute ("refValid", 1);
    match->setAttribute ("srcValid", 1);
    match->setAttribute ("ref", bandText (-20.0f, 0.25f));
    match->setAttribute ("src", bandText (-18.0f, -0.5f));
    match->setAttribute ("refName", juce::String::fromUTF8 ("Vorbild – Mix.wav"));
    match->setAttribute ("refLufs", -9.25);
    auto* player = xml->createNewChildElement ("REFPLAYER");
    // Songs are joined by newlines with the missing one in the middle; auswahl 2 selects c.
    player->setAttribute ("dateien", a.getFullPathName() + "\n" + missing + "\n" + c.getFullPathName());
    player->setAttribute ("auswahl", 2);
    player->setAttribute ("schleife_von", 0.25);
    player->setAttribute ("schleife_bis", 0.75);
    // Target curve data as JSON with the 31 values separated by commas instead of spaces.
    xml->createNewChildElement ("ZIELKURVE")->setAttribute ("daten", "{\"format\":1,\"name\":\"Eigene\",\"kurve_db\":[" + bandText (-3.0f, 0.1f).replace (" ", ",")
                                                                         + "],\"lufs\":-10.5,\"songs\":[],\"songs_anzahl\":12}");
    setOwnState (*source, *xml);
    const auto saved = settledState (*source);
    ASSERT_NE (saved, nullptr);

    // The player took the two songs it found, kept the missing one in its place and selected
    // the third song by its path.
    EXPECT_EQ (saved->getStringAttribute ("order"), "3 0 1 2 4 5 6 8 7");
    const auto* savedPlayer = saved->getChildByName ("REFPLAYER");
    ASSERT_NE (savedPlayer, nullptr);
    // The saved list still holds all three paths, including the missing one.
    EXPECT_EQ (savedPlayer->getStringAttribute ("dateien"), player->getStringAttribute ("dateien"));
    EXPECT_EQ (savedPlayer->getIntAttribute ("auswahl"), 2);
    EXPECT_DOUBLE_EQ (savedPlayer->getDoubleAttribute ("schleife_von"), 0.25);
    EXPECT_DOUBLE_EQ (savedPlayer->getDoubleAttribute ("schleife_bis"), 0.75);
    expectSameAttributes (saved->getChildByName ("MATCH"), match, { "refValid", "srcValid", "ref", "src", "refName", "refLufs" }, "MATCH");
    ASSERT_NE (saved->getChildByName ("ZIELKURVE"), nullptr);
    EXPECT_TRUE (saved->getChildByName ("ZIELKURVE")->getStringAttribute ("daten").contains ("\"name\":\"Eigene\""));

    auto fresh = load();
    ASSERT_NE (fresh, nullptr);
    juce::MemoryBlock hostState;
    // The source's host state is taken after it settled, so the player's record is already in it.
    source->getStateInformation (hostState);
    fresh->setStateInformation (hostState.getData(), (int) hostState.getSize());
    const auto restored = settledState (*fresh);
    ASSERT_NE (restored, nullptr);

    // Every PARAM id and value text must match, not only the three changed ones.
    EXPECT_EQ (paramValues (*restored), paramValues (*saved));
    for (auto* name : { "Maximizer Decke", "EQ 3 Frequenz", "Dynamik aktiv" })
        EXPECT_NEAR (host::findParameterByName (*fresh, name)->getValue(), host::findParameterByName (*source, name)->getValue(), 1e-6f) << name;

    EXPECT_EQ (restored->getStringAttribute ("order"), "3 0 1 2 4 5 6 8 7");
    expectSameAttributes (restored->getChildByName ("MATCH"), saved->getChildByName ("MATCH"), { "refValid", "srcValid", "ref", "src", "refName", "refLufs" }, "MATCH");
    // getStringAttribute returns an empty string for an absent attribute, so "ausstehend" also
    // matches when neither side has it.
    expectSameAttributes (restored->getChildByName ("REFPLAYER"), savedPlayer, { "dateien", "auswahl", "schleife_von", "schleife_bis", "ausstehend" }, "REFPLAYER");
    expectSameAttributes (restored->getChildByName ("ZIELKURVE"), saved->getChildByName ("ZIELKURVE"), { "daten" }, "ZIELKURVE");
}

TEST (PluginStateHost, ABlockSavedByTheEarlierVersionStillRestoresItsParameters)
{
    // The form written before the Match-EQ and reference player children existed.
    const char* earlier = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<GLANZWERK order=\"1 0 2 3 4 5 6 7 8\" ai_bridge=\"0\" ai_confirm=\"1\">"
                          "<PARAM id=\"max_ceiling\" value=\"-2.5\"/><PARAM id=\"max_gain\" value=\"4.0\"/>"
                          "<PARAM id=\"dyn_on\" value=\"1.0\"/><PARAM id=\"in_gain\" value=\"-3.0\"/></GLANZWERK>";

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto xml = juce::parseXML (juce::String (earlier));
    ASSERT_NE (xml, nullptr);
    setOwnState (*plugin, *xml);

    // The expected texts are the values stored in the older block.
    const struct { const char* name; const char* text; } cases[] = {
        { "Maximizer Decke", "-2.5 dB" }, { "Maximizer Gain", "+4.0 dB" }, { "Eingang", "-3.0 dB" },
    };
    for (const auto& c : cases)
    {
        auto* p = host::findParameterByName (*plugin, c.name);
        ASSERT_NE (p, nullptr) << c.name;
        EXPECT_EQ (p->getText (p->getValue(), 100), c.text) << c.name;
    }
    EXPECT_EQ (host::findParameterByName (*plugin, "Dynamik aktiv")->getValue(), 1.0f);

    const auto restored = settledState (*plugin);
    ASSERT_NE (restored, nullptr);
    // The older order is kept, and the newer children are present with empty defaults.
    EXPECT_EQ (restored->getStringAttribute ("order"), "1 0 2 3 4 5 6 7 8");
    EXPECT_EQ (restored->getChildByName ("MATCH")->getStringAttribute ("refValid"), "0");
    EXPECT_EQ (restored->getChildByName ("REFPLAYER")->getStringAttribute ("dateien"), "");
}

TEST (PluginStateHost, HostileOwnBlocksChangeNothing)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    // A non-default value, so a block that reset the parameters would show up in the comparison.
    host::findParameterByName (*plugin, "Maximizer Gain")->setValueNotifyingHost (0.75f);
    const auto before = ownState (*plugin);
    ASSERT_NE (before, nullptr);

    // 100000 nested, unclosed elements.
    std::string deep = "<GLANZWERK>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";

    // Two ints, the second a declared length that need not match the text that follows, then the
    // text.
    auto blockOf = [] (const std::string& text, juce::uint32 length)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) 0x21324356);
        out.writeInt ((int) length);
        out.write (text.data(), text.size());
        return out.getMemoryBlock();
    };

    const std::string huge = "<GLANZWERK x=\"" + std::string (10u << 20, 'x') + "\"/>";
    // Eight zero bytes; declared length zero; a length far beyond the text; a longer declared
    // length with an unclosed root; a foreign root tag; bytes that are not valid UTF-8; deep
    // nesting; a 10 MiB attribute (10 << 20 = 10485760 bytes).
    const juce::MemoryBlock blocks[] = {
        juce::MemoryBlock (8, true),
        blockOf ("<GLANZWERK order=\"8 7 6 5 4 3 2 1 0\"/>", 0),
        blockOf ("<GLANZWERK order=\"8 7 6 5 4 3 2 1 0\"/>", 0x80000000u),
        blockOf ("<GLANZWERK order=\"8 7 6 5 4 3 2 1 0\"><PARAM id=\"max_gain\" value=\"1\"/>", 200),
        blockOf ("<FREMD order=\"8 7 6 5 4 3 2 1 0\"/>", 40),
        blockOf ("<GLANZWERK order=\"8 7 6 5 4 3 2 1 0\" x=\"\xc3\x28\"/>", 60),
        blockOf (deep, (juce::uint32) deep.size()),
        blockOf (huge, (juce::uint32) huge.size()),
    };

    // Each block is applied on top of the previous one; since none may change anything, before
    // stays the reference throughout.
    for (const auto& block : blocks)
    {
        setOwnBlock (*plugin, block);
        const auto after = ownState (*plugin);
        ASSERT_NE (after, nullptr) << block.getSize();
        EXPECT_EQ (paramValues (*after), paramValues (*before)) << block.getSize();
        // Every block carries the reversed order, so the default order shows that none of them was
        // applied.
        EXPECT_EQ (after->getStringAttribute ("order"), "0 1 2 3 4 5 6 7 8") << block.getSize();
    }
}

// Saved song lists as a host hands them back: a song that is missing for now stays in the list,
// a song that is back returns, and never more songs are taken or saved than the player shows (four).
TEST (PluginStateHost, SavedSongListsKeepWhatTheUserSawAndHoldAtMostFour)
{
    Folder folder;
    juce::StringArray paths;
    for (auto* name : { "a", "b", "c", "d", "e", "f", "g" })
    {
        const auto file = folder.dir.getChildFile (juce::String (name) + ".wav");
        ASSERT_TRUE (writeSong (file));
        paths.add (file.getFullPathName());
    }

    // Replaces REFPLAYER with only the given song list and selection.
    const auto restoreList = [] (juce::AudioPluginInstance& plugin, const juce::StringArray& files, int selection) {
        auto xml = ownState (plugin);
        ASSERT_NE (xml, nullptr);
        xml->deleteAllChildElementsWithTagName ("REFPLAYER");
        auto* player = xml->createNewChildElement ("REFPLAYER");
        player->setAttribute ("dateien", files.joinIntoString ("\n"));
        player->setAttribute ("auswahl", selection);
        setOwnState (plugin, *xml);
    };
    // An empty list when there is no state or no REFPLAYER child.
    const auto savedList = [] (const std::unique_ptr<juce::XmlElement>& xml) {
        const auto* player = xml != nullptr ? xml->getChildByName ("REFPLAYER") : nullptr;
        return player != nullptr ? juce::StringArray::fromLines (player->getStringAttribute ("dateien")) : juce::StringArray();
    };
    const auto sublist = [&] (std::initializer_list<int> indices) {
        juce::StringArray result;
        for (const int i : indices)
            result.add (paths[i]);
        return result;
    };

    // Seven songs: the last four are taken and saved, the selection follows its song.
    auto first = load();
    ASSERT_NE (first, nullptr);
    // Seven songs with g selected: only d e f g are kept, and g's new index is 3.
    restoreList (*first, paths, 6);
    auto saved = settledState (*first);
    EXPECT_EQ (savedList (saved), sublist ({ 3, 4, 5, 6 }));
    EXPECT_EQ (saved->getChildByName ("REFPLAYER")->getIntAttribute ("auswahl"), 3);

    // a b c d with d missing for now: d stays in the saved list, in its place.
    const auto d = juce::File (paths[3]);
    const auto moved = folder.dir.getChildFile ("d-woanders.wav");
    // d is moved away, not deleted, so it can return for the third instance.
    ASSERT_TRUE (d.moveFileTo (moved));
    auto second = load();
    ASSERT_NE (second, nullptr);
    restoreList (*second, sublist ({ 0, 1, 2, 3 }), 0);
    saved = settledState (*second);
    // The missing d keeps its place in the saved list.
    EXPECT_EQ (savedList (saved), sublist ({ 0, 1, 2, 3 }));

    // d is back: the next instance given that list shows all four again (d can be selected), and saves them.
    ASSERT_TRUE (moved.moveFileTo (d));
    auto third = load();
    ASSERT_NE (third, nullptr);
    // The list saved by the second instance, with d (index 3) selected.
    restoreList (*third, savedList (saved), 3);
    saved = settledState (*third);
    EXPECT_EQ (savedList (saved), sublist ({ 0, 1, 2, 3 }));
    EXPECT_EQ (saved->getChildByName ("REFPLAYER")->getIntAttribute ("auswahl"), 3);
}
