/*
 * Checks how the aendern request turns a client's aenderungen and reihenfolge into a proposal,
 * with the RequestTest fixture's call, json and canonical helpers. Table-driven tests send each
 * case through call and compare either the exact error with no new proposal, or the proposal's
 * aenderungen, neue_reihenfolge and uebersprungen. Further tests check the full reply of a waiting
 * proposal and its effect once it is accepted, immediate application when confirmProposals is off,
 * module order taken from the chain's current order, and the cut of begruendung to 600 characters.
 */
#include "RequestFixture.h"

// Change requests: each case is the request's "aenderungen" and what the proposal shows, or the
// error when nothing is proposed. The processor starts at its defaults (ceiling -1 dB, gains 0).
TEST_F (RequestTest, ChangeRulesClampLimitSnapAndSkip)
{
    // When nothing is proposed, expectedSkipped holds the whole error: the skip texts joined by ";
    // ", or the Keine Änderung text when every entry already matches the current value.
    const struct
    {
        const char* changes;
        const char* expectedChanges; // the proposal's "aenderungen", or nullptr when the request fails
        const char* expectedSkipped; // "uebersprungen" (or the error), nullptr when absent
    } cases[] = {
        { R"([{"id": "max_ceiling", "wert": 0}])",
          R"([{"id": "max_ceiling", "name": "Maximizer Decke", "von": "-1.0 dB", "nach": "-0.1 dB", "begrenzt": true}])", nullptr },
        { R"([{"id": "eq_b2_gain", "wert": 20}, {"id": "eq_b3_gain", "wert": -20}])",
          R"([{"id": "eq_b2_gain", "name": "EQ 2 Gain", "von": "0.0 dB", "nach": "+15.0 dB", "begrenzt": true},
              {"id": "eq_b3_gain", "name": "EQ 3 Gain", "von": "0.0 dB", "nach": "-15.0 dB", "begrenzt": true}])", nullptr },
        { R"([{"id": "out_gain", "wert": 9}, {"id": "in_gain", "wert": 20}, {"id": "dyn_mix", "wert": -5}])",
          R"([{"id": "out_gain", "name": "Ausgang", "von": "0.0 dB", "nach": "+6.0 dB", "begrenzt": true},
              {"id": "in_gain", "name": "Eingang", "von": "0.0 dB", "nach": "+12.0 dB", "begrenzt": true},
              {"id": "dyn_mix", "name": "Dynamik Mix", "von": "100 %", "nach": "0 %", "begrenzt": true}])", nullptr },
        { R"([{"id": "out_gain", "wert": 1e300}, {"id": "in_gain", "wert": -1e300}])",
          R"([{"id": "out_gain", "name": "Ausgang", "von": "0.0 dB", "nach": "+6.0 dB", "begrenzt": true},
              {"id": "in_gain", "name": "Eingang", "von": "0.0 dB", "nach": "-24.0 dB", "begrenzt": true}])", nullptr },
        // Snapping to a legal value is no limiting; leaving the range is.
        { R"([{"id": "dyn_on", "wert": 0.7}, {"id": "max_mode", "wert": 2.4}, {"id": "dither", "wert": 9}])",
          R"([{"id": "dyn_on", "name": "Dynamik aktiv", "von": "Off", "nach": "On"},
              {"id": "max_mode", "name": "Maximizer Kennlinie", "von": "Ausgewogen", "nach": "Druckvoll"},
              {"id": "dither", "name": "Dither", "von": "Aus", "nach": "16 Bit geformt", "begrenzt": true}])", nullptr },
        { R"([{"id": "out_gain", "wert": 2.04}])",
          R"([{"id": "out_gain", "name": "Ausgang", "von": "0.0 dB", "nach": "+2.0 dB"}])", nullptr },
        // "wert" wins over "text"; "text" alone is read as the display text; a numeric text is a number.
        { R"([{"id": "max_mode", "wert": 3, "text": "Transparent"}, {"id": "max_mode", "text": "Druckvoll"}, {"id": "out_gain", "wert": " -3.5 "}])",
          R"([{"id": "max_mode", "name": "Maximizer Kennlinie", "von": "Ausgewogen", "nach": "Clipper"},
              {"id": "max_mode", "name": "Maximizer Kennlinie", "von": "Ausgewogen", "nach": "Druckvoll"},
              {"id": "out_gain", "name": "Ausgang", "von": "0.0 dB", "nach": "-3.5 dB"}])", nullptr },
        // A choice or switch text that names no option is skipped with the texts it takes, never
        // read as the first option; case does not matter.
        { R"([{"id": "max_mode", "text": "Quatsch"}, {"id": "dyn_on", "text": "an"}])", nullptr,
          "ungültiger Text für max_mode: »Quatsch«. Erlaubt: Transparent, Ausgewogen, Druckvoll, Clipper; "
          "ungültiger Text für dyn_on: »an«. Erlaubt: Off, On" },
        { R"([{"id": "max_mode", "text": " transparent "}, {"id": "dyn_on", "text": "ON"}, {"id": "max_mode", "text": {"x": 1}}])",
          R"([{"id": "max_mode", "name": "Maximizer Kennlinie", "von": "Ausgewogen", "nach": "Transparent"},
              {"id": "dyn_on", "name": "Dynamik aktiv", "von": "Off", "nach": "On"}])",
          "ungültiger Text für max_mode: »{\"x\": 1}«. Erlaubt: Transparent, Ausgewogen, Druckvoll, Clipper" },
        { R"([{"id": "dyn_on", "text": "true"}])", R"([{"id": "dyn_on", "name": "Dynamik aktiv", "von": "Off", "nach": "On"}])", nullptr },
        // A number's text is read as the parameter shows it (decimal comma, unit, "k"); a text that
        // is no number is skipped with the range, never read as "nothing to change".
        { R"([{"id": "out_gain", "text": "+2,5 dB"}, {"id": "eq_b1_freq", "text": "1.2 kHz"}, {"id": "dyn_bands", "text": "2"}])",
          R"([{"id": "out_gain", "name": "Ausgang", "von": "0.0 dB", "nach": "+2.5 dB"},
              {"id": "eq_b1_freq", "name": "EQ 1 Frequenz", "von": "60 Hz", "nach": "1.20 kHz"},
              {"id": "dyn_bands", "name": "Dynamik Bänder", "von": "3", "nach": "2"}])", nullptr },
        { R"([{"id": "out_gain", "text": "etwas lauter"}, {"id": "dyn_bands", "text": "drei"}, {"id": "in_gain", "text": ""}])", nullptr,
          "ungültiger Text für out_gain: »etwas lauter« ist keine Zahl. Erlaubt: -24.0 dB bis +24.0 dB; "
          "ungültiger Text für dyn_bands: »drei« ist keine Zahl. Erlaubt: 1 bis 4; "
          "ungültiger Text für in_gain: »« ist keine Zahl. Erlaubt: -24.0 dB bis +24.0 dB" },
        // A client's phrase is no number, whatever number it starts with; nor is a number in
        // another notation or with another unit.
        { R"([{"id": "out_gain", "text": "3 dB lauter"}, {"id": "out_gain", "text": "1e1"}, {"id": "out_gain", "text": "2 kHz"},
              {"id": "out_gain", "text": "lauter"}, {"id": "eq_b1_freq", "text": "3 dB"}])", nullptr,
          "ungültiger Text für out_gain: »3 dB lauter« ist keine Zahl. Erlaubt: -24.0 dB bis +24.0 dB; "
          "ungültiger Text für out_gain: »1e1« ist keine Zahl. Erlaubt: -24.0 dB bis +24.0 dB; "
          "ungültiger Text für out_gain: »2 kHz« ist keine Zahl. Erlaubt: -24.0 dB bis +24.0 dB; "
          "ungültiger Text für out_gain: »lauter« ist keine Zahl. Erlaubt: -24.0 dB bis +24.0 dB; "
          "ungültiger Text für eq_b1_freq: »3 dB« ist keine Zahl. Erlaubt: 10 Hz bis 30.0 kHz" },
        // A whole number with the parameter's own unit, or "k" for a frequency; a text outside the
        // range is clamped and says so, as a "wert" does.
        { R"([{"id": "out_gain", "text": "-3,5 dB"}, {"id": "eq_b1_freq", "text": "1,5 kHz"}, {"id": "eq_b4_freq", "text": "800 Hz"},
              {"id": "eq_b3_freq", "text": "3k"}, {"id": "eq_b2_freq", "text": "1,5"}, {"id": "in_gain", "text": "+30 dB"}])",
          R"([{"id": "out_gain", "name": "Ausgang", "von": "0.0 dB", "nach": "-3.5 dB"},
              {"id": "eq_b1_freq", "name": "EQ 1 Frequenz", "von": "60 Hz", "nach": "1.50 kHz"},
              {"id": "eq_b4_freq", "name": "EQ 4 Frequenz", "von": "1.00 kHz", "nach": "800 Hz"},
              {"id": "eq_b3_freq", "name": "EQ 3 Frequenz", "von": "400 Hz", "nach": "3.00 kHz"},
              {"id": "eq_b2_freq", "name": "EQ 2 Frequenz", "von": "150 Hz", "nach": "10 Hz", "begrenzt": true},
              {"id": "in_gain", "name": "Eingang", "von": "0.0 dB", "nach": "+12.0 dB", "begrenzt": true}])", nullptr },
        // Values from the request come back as their JSON text, never as an object's address.
        { R"([{"id": {"a": [1]}}, {"id": "out_gain", "wert": {"b": 2}}, {"id": ["x"]}])", nullptr,
          "unbekannt oder gesperrt: {\"a\": [1]}; ungültiger Wert für out_gain: »{\"b\": 2}«; unbekannt oder gesperrt: [\"x\"]" },
        { R"([{"id": "compare", "wert": 1}])", nullptr, "unbekannt oder gesperrt: compare" },
        { R"([{"id": "eq_b9_gain", "wert": 1}, {"id": "out_gain", "wert": 1}, 5, {"id": "ast_tone", "wert": 2}])",
          R"([{"id": "out_gain", "name": "Ausgang", "von": "0.0 dB", "nach": "+1.0 dB"}])",
          "unbekannt oder gesperrt: eq_b9_gain; unbekannt oder gesperrt: ; unbekannt oder gesperrt: ast_tone" },
        // A value that is no number is skipped, never read as 0.
        { R"([{"id": "max_ceiling", "wert": "abc"}, {"id": "out_gain", "wert": ""}, {"id": "in_gain", "wert": null}])", nullptr,
          "ungültiger Wert für max_ceiling: »abc«; ungültiger Wert für out_gain: »«; ungültiger Wert für in_gain: »«" },
        { R"([{"id": "max_ceiling", "wert": "-"}, {"id": "out_gain", "wert": 2}])",
          R"([{"id": "out_gain", "name": "Ausgang", "von": "0.0 dB", "nach": "+2.0 dB"}])",
          "ungültiger Wert für max_ceiling: »-«" },
        { R"([{"id": "max_ceiling", "wert": -1}, {"id": "out_gain"}, {"id": "out_gain", "wert": 0.00001}])", nullptr,
          "Keine Änderung: alle Werte stehen schon so." },
        { R"("nicht mal eine Liste")", nullptr, "Keine Änderung: alle Werte stehen schon so." },
    };

    // All cases run on one processor, and none of their proposals is accepted, so each case sees
    // the defaults as its von values.
    for (const auto& c : cases)
    {
        const auto proposalsBefore = aiBridge->proposals.size();
        // The case text is pasted into the request unparsed, so a case can send a value that is
        // not a list at all, or a bare 5 as one of the entries.
        const auto reply = call ("aendern", juce::String ("{\"aenderungen\": ") + c.changes + "}");

        if (c.expectedChanges == nullptr)
        {
            // The error is compared exactly and in request order; the bare entry 5, for example,
            // yields "unbekannt oder gesperrt: " with an empty id between its neighbours.
            EXPECT_EQ (reply.error, utf8 (c.expectedSkipped)) << c.changes;
            // A failing request must not leave behind a proposal holding the entries that did
            // parse.
            EXPECT_EQ (aiBridge->proposals.size(), proposalsBefore) << c.changes;
            continue;
        }

        // ASSERT stops at the first unexpected error, because the checks below would otherwise
        // read a void result.
        ASSERT_TRUE (reply.error.isEmpty()) << c.changes << ": " << reply.error;
        // Worked limits from the table: max_ceiling 0 becomes -0.1 dB, EQ gains stop at ±15 dB,
        // out_gain at +6 dB and in_gain between -24 and +12 dB, each marked begrenzt. Snapping to
        // a legal choice, like dyn_on 0.7 to On or max_mode 2.4 to Druckvoll, is not marked, but
        // dither 9 leaving its range is.
        EXPECT_EQ (json (reply.result["aenderungen"]), canonical (c.expectedChanges)) << c.changes;
        // A missing uebersprungen property gives an empty string from toString, so absent and
        // empty compare the same here.
        EXPECT_EQ (reply.result["uebersprungen"].toString(), c.expectedSkipped != nullptr ? utf8 (c.expectedSkipped) : juce::String())
            << c.changes;
    }

    // Every proposal above is still waiting, so the parameters remain at the processor defaults.
    EXPECT_FLOAT_EQ (valueOf ("max_ceiling"), -1.0f) << "nothing is applied while proposals wait";
    EXPECT_FLOAT_EQ (valueOf ("out_gain"), 0.0f);
}

TEST_F (RequestTest, AWaitingProposalIsRepliedInFullAndAppliedOnlyWhenAccepted)
{
    // compare is refused while max_ceiling goes ahead, so the request still yields a proposal and
    // the refusal appears only in uebersprungen.
    const auto reply = call ("aendern", R"({"aenderungen": [{"id": "max_ceiling", "wert": 0}, {"id": "compare", "wert": 1}],
                                           "reihenfolge": ["max", "eq"], "begruendung": "Mehr Luft"})", "Claude");
    ASSERT_TRUE (reply.error.isEmpty());

    // max and eq swap the places they hold, first and last, so the seven modules between them keep
    // their positions.
    const auto expected = utf8 (R"({"vorschlag": 1, "status": "wartet_auf_bestaetigung",
        "aenderungen": [{"id": "max_ceiling", "name": "Maximizer Decke", "von": "-1.0 dB", "nach": "-0.1 dB", "begrenzt": true}],
        "neue_reihenfolge": ["Maximizer", "Match-EQ", "Tonbalance", "Dynamik", "Bassfokus", "Impact", "Exciter", "Imager", "Equalizer"],
        "hinweis": "Der Nutzer muss den Vorschlag im Plugin unter »KI-Brücke« übernehmen. Erkläre ihm kurz, was du vorschlägst und warum, und frag später mit vorschlag_status nach.",
        "uebersprungen": "unbekannt oder gesperrt: compare"})");
    EXPECT_EQ (json (reply.result), canonical (expected));
    EXPECT_EQ (aiBridge->proposals.back().reason, "Mehr Luft");
    EXPECT_EQ (aiBridge->proposals.back().client, "Claude");
    // The log summary counts the value changes and adds "+ Reihenfolge" because the order moves as
    // well.
    EXPECT_TRUE (aiBridge->log[0].endsWith (utf8 ("Claude: Vorschlag #1 – 1 Änderung(en) + Reihenfolge")));
    EXPECT_FLOAT_EQ (valueOf ("max_ceiling"), -1.0f);

    aiBridge->acceptProposal (1);
    // EXPECT_NEAR because -0.1 has no exact float representation.
    EXPECT_NEAR (valueOf ("max_ceiling"), -0.1f, 1.0e-6f);
    // getOrder holds module indexes by position: after the swap, position 0 holds 8 (Maximizer)
    // and position 8 holds 0 (Equalizer).
    EXPECT_EQ (processor.getOrder()[0], 8);
    EXPECT_EQ (processor.getOrder()[8], 0);
}

TEST_F (RequestTest, WithoutConfirmationAChangeIsAppliedAtOnce)
{
    // With confirmation off, the change is applied inside the call, and the reply says uebernommen
    // and carries no hinweis.
    aiBridge->confirmProposals = false;
    const auto reply = call ("aendern", R"({"aenderungen": [{"id": "eq_b1_gain", "wert": 4.5}]})");

    EXPECT_EQ (reply.result["status"].toString(), "uebernommen");
    EXPECT_FALSE (reply.result.hasProperty ("hinweis"));
    EXPECT_FLOAT_EQ (valueOf ("eq_b1_gain"), 4.5f);

    // A phrase is refused rather than applied as its leading number: the level stays where it is.
    ASSERT_TRUE (call ("aendern", R"({"aenderungen": [{"id": "out_gain", "wert": -3}]})").error.isEmpty());
    const auto phrase = call ("aendern", R"({"aenderungen": [{"id": "out_gain", "text": "3 dB lauter"}]})");
    // An error reply carries no result at all, not even a partial one.
    EXPECT_TRUE (phrase.result.isVoid());
    EXPECT_TRUE (phrase.error.contains (utf8 ("»3 dB lauter« ist keine Zahl"))) << phrase.error;
    // The level stays at -3 from the earlier call; reading the phrase by its leading number would
    // have set it to +3.
    EXPECT_FLOAT_EQ (valueOf ("out_gain"), -3.0f);
}

TEST_F (RequestTest, TheNamedModulesSwapAmongThePlacesTheyHold)
{
    // The named modules are laid, in the order given, into the places they hold, sorted ascending.
    // For Maximizer, Imager, Exciter those places are 8, 7 and 6, so positions 6, 7 and 8 receive
    // Maximizer, Imager and Exciter. Names match short ids or display names, ignoring case and
    // surrounding spaces; repeats are dropped. When fewer than two modules are known, or nothing
    // moves (eq, match, bal already sit at 0, 1, 2), the reply is the Keine Änderung error.
    const struct
    {
        const char* order;
        const char* expectedOrder; // "neue_reihenfolge", nullptr when nothing moves
        const char* expectedSkipped;
    } cases[] = {
        { R"(["max", "eq"])", R"(["Maximizer", "Match-EQ", "Tonbalance", "Dynamik", "Bassfokus", "Impact", "Exciter", "Imager", "Equalizer"])", nullptr },
        { R"(["dyn", "dyn", "eq"])", R"(["Dynamik", "Match-EQ", "Tonbalance", "Equalizer", "Bassfokus", "Impact", "Exciter", "Imager", "Maximizer"])", nullptr },
        { R"(["  Maximizer", "IMAGER", "Exciter"])", R"(["Equalizer", "Match-EQ", "Tonbalance", "Dynamik", "Bassfokus", "Impact", "Maximizer", "Imager", "Exciter"])", nullptr },
        { R"(["img", "global", "exc"])", R"(["Equalizer", "Match-EQ", "Tonbalance", "Dynamik", "Bassfokus", "Impact", "Imager", "Exciter", "Maximizer"])",
          "unbekanntes Modul in reihenfolge: global" },
        { R"(["dyn"])", nullptr, "Keine Änderung: alle Werte stehen schon so." },
        { R"(["eq", "match", "bal"])", nullptr, "Keine Änderung: alle Werte stehen schon so." },
        { R"(["global", "Kompressor"])", nullptr, "unbekanntes Modul in reihenfolge: global; unbekanntes Modul in reihenfolge: Kompressor" },
        { R"([{"modul": "max"}, "max", "eq"])", R"(["Maximizer", "Match-EQ", "Tonbalance", "Dynamik", "Bassfokus", "Impact", "Exciter", "Imager", "Equalizer"])",
          "unbekanntes Modul in reihenfolge: {\"modul\": \"max\"}" },
    };

    for (const auto& c : cases)
    {
        // Only reihenfolge is sent, so a successful reply carries an empty aenderungen list.
        const auto reply = call ("aendern", juce::String ("{\"reihenfolge\": ") + c.order + "}");

        if (c.expectedOrder == nullptr)
        {
            EXPECT_EQ (reply.error, utf8 (c.expectedSkipped)) << c.order;
            continue;
        }

        ASSERT_TRUE (reply.error.isEmpty()) << c.order << ": " << reply.error;
        EXPECT_EQ (json (reply.result["neue_reihenfolge"]), canonical (c.expectedOrder)) << c.order;
        EXPECT_EQ (json (reply.result["aenderungen"]), "[]");
        EXPECT_EQ (reply.result["uebersprungen"].toString(), c.expectedSkipped != nullptr ? utf8 (c.expectedSkipped) : juce::String());
    }

    // The order starts from where the chain is now, not from the natural order.
    setOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 });
    // From the reversed chain, eq sits at 8 and max at 0; laid into places 0 and 8 in the order
    // named, Equalizer moves to the front and Maximizer to the back.
    const auto reply = call ("aendern", R"({"reihenfolge": ["eq", "max"]})");
    EXPECT_EQ (json (reply.result["neue_reihenfolge"]),
               canonical (R"(["Equalizer", "Imager", "Exciter", "Impact", "Bassfokus", "Dynamik", "Tonbalance", "Match-EQ", "Maximizer"])"));
}

TEST_F (RequestTest, OnlyTheFirst600CharactersOfTheReasonAreKept)
{
    // 700 characters, 100 more than the kept length.
    const auto reason = juce::String::repeatedString ("x", 700);
    call ("aendern", "{\"aenderungen\": [{\"id\": \"out_gain\", \"wert\": 1}], \"begruendung\": \"" + reason + "\"}");
    // An overlong reason is cut to its first 600 characters, not refused; the proposal is still
    // made.
    EXPECT_EQ (aiBridge->proposals.back().reason, reason.substring (0, 600));
}
