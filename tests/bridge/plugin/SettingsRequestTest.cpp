/*
 * Checks how module names and parameter ids map to module indices, and what the "einstellungen"
 * request lists: which modules, in which order, which parameters are hidden or trimmed, and how
 * each parameter is described. Every request goes through RequestTest::call, so its parameter is
 * parsed from JSON text. Replies are compared as one-line JSON text or by their key order. State
 * is changed through setValue and setOrder before the call, and paired calls with and without
 * "alle" contrast the compact reply with the full one.
 */
#include "RequestFixture.h"

#include "bridge/plugin/ModuleNames.h"

namespace
{
    // The module must carry a "parameter" array, since getArray is dereferenced without a check;
    // the ids come back in the order the reply lists them.
    juce::StringArray parameterIds (const juce::var& module)
    {
        juce::StringArray ids;

        for (const auto& parameter : *module["parameter"].getArray())
            ids.add (parameter["id"].toString());

        return ids;
    }

    // The exact hint the Equalizer entry must carry; it is converted with utf8 before comparing.
    const char* const eqHint = "Neues EQ-Band: eq_bN_used = 1 und dazu type, freq, gain, q setzen. Typen (Index): 0 Glocke, "
                               "1 Low Shelf, 2 High Shelf, 3 Low Cut, 4 High Cut, 5 Notch, 6 Bandpass.";
} // namespace

TEST (ModuleNames, KeysAndDisplayNamesInAnyCaseNameAModule)
{
    // Return codes as these cases fix them: a module index for a key or display name after
    // trimming and ignoring case, -1 for the global group, -2 for an empty or blank name, and -3
    // for anything else, a bare digit or a parameter id included.
    const struct { const char* name; int expected; } cases[] = {
        { "  Dynamik ", 3 }, { "DYN", 3 }, { "dyn", 3 }, { "match", 1 }, { "Match-EQ", 1 }, { "mATCH-eq", 1 },
        { "  Maximizer", 8 }, { "global", -1 }, { " Allgemein ", -1 }, { "", -2 }, { "   ", -2 },
        { "3", -3 }, { "Kompressor", -3 }, { "eq_b1", -3 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bridge::moduleIndexForName (c.name), c.expected) << c.name;

    // Ids outside the module prefixes give -1, and so does "maxi", which only begins like the
    // Maximizer's "max_" prefix.
    const struct { const char* id; int expected; } parameters[] = {
        { "eq_b2_gain", 0 }, { "eq_on", 0 }, { "eq_scale", 0 }, { "match_amount", 1 }, { "dyn_k2_thresh", 3 },
        { "max_ceiling", 8 }, { "in_gain", -1 }, { "dither", -1 }, { "ref_source", -1 }, { "maxi", -1 },
    };

    for (const auto& c : parameters)
        EXPECT_EQ (bridge::moduleIndexForParameter (c.id), c.expected) << c.id;
}

TEST_F (RequestTest, OneModuleIsChosenByNameAndAnUnknownNameGetsTheListOfNames)
{
    // Both spellings resolve to the same module, so the reply holds that module alone, under its
    // display name.
    for (const auto* name : { " dynamik ", "DYN" })
        EXPECT_EQ (keysOf (call ("einstellungen", juce::String ("{\"modul\": \"") + name + "\"}").result).joinIntoString (","), "Dynamik");

    // The global group is keyed "global" in the reply, not by its display name.
    EXPECT_EQ (keysOf (call ("einstellungen", R"({"modul": "allgemein"})").result).joinIntoString (","), "global");

    for (const auto* name : { "3", "Kompressor" })
    {
        // An unknown name yields a result carrying "fehler" while error stays empty; the allowed
        // keys are listed global first, then in chain index order.
        const auto reply = call ("einstellungen", juce::String ("{\"modul\": \"") + name + "\"}");
        EXPECT_TRUE (reply.error.isEmpty()) << "an unknown module is an answer, not a failed request";
        EXPECT_EQ (json (reply.result),
                   canonical (R"({"fehler": "Unbekanntes Modul. Erlaubt: global, eq, match, bal, dyn, bass, imp, exc, img, max"})"));
    }
}

TEST_F (RequestTest, WithoutAModuleTheGlobalParametersComeFirstThenTheChainInOrder)
{
    EXPECT_EQ (keysOf (call ("einstellungen").result).joinIntoString (","),
               "global,Equalizer,Match-EQ,Tonbalance,Dynamik,Bassfokus,Impact,Exciter,Imager,Maximizer");

    // Each entry names the module at that position. Tracing {8, 3, 2, 1, 4, 5, 6, 7, 0}: Maximizer
    // comes first, then Dynamik, Tonbalance and Match-EQ, then modules 4 to 7 as before, and the
    // Equalizer last.
    setOrder ({ 8, 3, 2, 1, 4, 5, 6, 7, 0 });
    // An empty "modul" counts as no module and lists everything.
    const auto reply = call ("einstellungen", "{\"modul\": \"\"}").result;
    EXPECT_EQ (keysOf (reply).joinIntoString (","),
               "global,Maximizer,Dynamik,Tonbalance,Match-EQ,Bassfokus,Impact,Exciter,Imager,Equalizer");
    // Positions in the reply are 1-based: the Maximizer is first, the Equalizer ninth.
    EXPECT_EQ ((int) reply["Maximizer"]["position"], 1);
    EXPECT_EQ ((int) reply["Equalizer"]["position"], 9);
    // Key order per entry: global carries only its parameters, every module starts with position
    // and "an", and only the Equalizer adds free bands and a hint.
    EXPECT_EQ (keysOf (reply["global"]).joinIntoString (","), "parameter");
    EXPECT_EQ (keysOf (reply["Dynamik"]).joinIntoString (","), "position,an,parameter");
    EXPECT_EQ (keysOf (reply["Equalizer"]).joinIntoString (","), "position,an,freie_baender,hinweis,parameter");
    EXPECT_EQ (reply["Equalizer"]["hinweis"].toString(), utf8 (eqHint));
    EXPECT_TRUE ((bool) reply["Maximizer"]["an"]);
    EXPECT_FALSE ((bool) reply["Dynamik"]["an"]);
}

TEST_F (RequestTest, LockedParametersAreNeverListed)
{
    // With "alle" every module and band is listed, so a locked id left out here is left out
    // everywhere.
    const auto reply = call ("einstellungen", R"({"alle": true})").result;
    juce::StringArray listed;

    for (const auto& module : keysOf (reply))
        listed.addArray (parameterIds (reply[juce::Identifier (module)]));

    for (const auto* locked : { "compare", "match_level", "analyzer", "eq_scale", "ast_loud", "ast_tone", "ast_intensity", "ref_listen" })
        EXPECT_FALSE (listed.contains (locked)) << locked;

    for (const auto* open : { "in_gain", "out_gain", "dither", "ref_source", "eq_b8_gain", "dyn_k4_thresh", "max_ceiling" })
        EXPECT_TRUE (listed.contains (open)) << open;
}

TEST_F (RequestTest, EqualizerBandsNotInUseAreLeftOutUnlessAllAreAskedFor)
{
    setValue ("eq_b1_used", 1.0f);
    setValue ("eq_b2_used", 1.0f);

    const auto compact = call ("einstellungen", R"({"modul": "eq"})").result["Equalizer"];
    // With bands 1 and 2 marked used, bands 3 to 8 are reported free.
    EXPECT_EQ (json (compact["freie_baender"]), "[3, 4, 5, 6, 7, 8]");

    // Ids outside the band prefix, such as eq_on, pass; band ids must belong to band 1 or 2. The
    // trailing underscore keeps the prefix to a single band number.
    for (const auto& id : parameterIds (compact))
        EXPECT_TRUE (! id.startsWith ("eq_b") || id.startsWith ("eq_b1_") || id.startsWith ("eq_b2_")) << id;

    EXPECT_TRUE (parameterIds (compact).contains ("eq_on"));
    EXPECT_TRUE (parameterIds (compact).contains ("eq_b2_gain"));

    const auto all = call ("einstellungen", R"({"modul": "eq", "alle": true})").result["Equalizer"];
    // With "alle", "freie_baender" is an empty list, although bands 3 to 8 are still unused.
    EXPECT_EQ (json (all["freie_baender"]), "[]");
    EXPECT_TRUE (parameterIds (all).contains ("eq_b8_gain"));
    EXPECT_TRUE (parameterIds (all).contains ("eq_b5_used"));
}

TEST_F (RequestTest, MultibandBandsAboveTheBandCountAreLeftOutUnlessAllAreAskedFor)
{
    // With 2 bands, parameters of bands 3 and 4 count as above the band count.
    setValue ("dyn_bands", 2.0f);

    const auto compact = parameterIds (call ("einstellungen", R"({"modul": "dyn"})").result["Dynamik"]);
    const auto all = parameterIds (call ("einstellungen", R"({"modul": "dyn", "alle": true})").result["Dynamik"]);

    for (const auto* kept : { "dyn_on", "dyn_bands", "dyn_mix", "dyn_k1_thresh", "dyn_k2_thresh" })
        EXPECT_TRUE (compact.contains (kept)) << kept;

    for (const auto& id : compact)
        EXPECT_FALSE (id.startsWith ("dyn_k3_") || id.startsWith ("dyn_k4_")) << id;

    EXPECT_TRUE (all.contains ("dyn_k3_thresh"));
    EXPECT_TRUE (all.contains ("dyn_k4_thresh"));
    EXPECT_GT (all.size(), compact.size());
}

TEST_F (RequestTest, EachParameterIsDescribedInItsOwnUnitsWithRangeOptionsOrSwitch)
{
    setValue ("max_ceiling", -0.4f);
    setValue ("max_mode", 2.0f);

    const auto reply = call ("einstellungen", R"({"modul": "max", "alle": true})").result["Maximizer"];
    // Returns the entry's JSON text, or an empty string when the id is absent, so a missing
    // parameter fails as a mismatch.
    const auto describe = [&] (const juce::String& id)
    {
        for (const auto& parameter : *reply["parameter"].getArray())
            if (parameter["id"] == id)
                return json (parameter);

        return juce::String();
    };

    // Three kinds of entry: a continuous value carries min and max, a choice carries
    // "optionen_nach_index" instead, and a switch carries "art". Going through canonical keeps the
    // key order and float forms such as -6.0 and 2.0.
    const struct { const char* id; const char* expected; } cases[] = {
        { "max_ceiling", R"({"id": "max_ceiling", "name": "Maximizer Decke", "wert": -0.4, "text": "-0.4 dB", "min": -6.0, "max": 0.0, "standard": -1.0})" },
        { "max_mode", R"({"id": "max_mode", "name": "Maximizer Kennlinie", "wert": 2.0, "text": "Druckvoll",
                          "optionen_nach_index": ["Transparent", "Ausgewogen", "Druckvoll", "Clipper"], "standard": 1.0})" },
        { "max_tp", R"j({"id": "max_tp", "name": "Maximizer True Peak", "wert": 1.0, "text": "On", "art": "schalter (0/1)", "standard": 1.0})j" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describe (c.id), canonical (c.expected)) << c.id;
}
