/*
 * Drives the assistent_starten and assistent_status requests through the RequestTest fixture's
 * call helper and compares the replies as canonical JSON. The first test walks a table of
 * requests; each one either yields a list of proposed target changes with their von and nach
 * texts, or fails with an exact error and queues nothing. The second test accepts a proposal and
 * checks that the assistant parameters and the processor state change only at that point. The
 * third sets the processor's state and progress directly and checks the status reply for each
 * state.
 */
#include "RequestFixture.h"

TEST_F (RequestTest, AssistantTargetsAreMatchedByTextOrIndexAndProposedWithARun)
{
    // When expectedChanges is null, expectedError is the whole error text; otherwise the reply's
    // aenderungen must equal expectedChanges.
    const struct
    {
        const char* request;
        const char* expectedChanges; // nullptr: the request fails with expectedError
        const char* expectedError;
    } cases[] = {
        { R"j({"lautheit": "streaming", "klangziel": "warm"})j",
          R"j([{"id": "ast_loud", "name": "Assistent Lautheit", "von": "Ausgewogen (-11 LUFS)", "nach": "Streaming (-14 LUFS)"},
              {"id": "ast_tone", "name": "Assistent Klangziel", "von": "Ausgewogen", "nach": "Warm"}])j", nullptr },
        { R"j({"lautheit": "laut", "klangziel": "referenz"})j",
          R"j([{"id": "ast_loud", "name": "Assistent Lautheit", "von": "Ausgewogen (-11 LUFS)", "nach": "Laut (-9 LUFS)"},
              {"id": "ast_tone", "name": "Assistent Klangziel", "von": "Ausgewogen", "nach": "Wie Referenz"}])j", nullptr },
        { R"j({"lautheit": "Referenz", "klangziel": "eigene"})j",
          R"j([{"id": "ast_loud", "name": "Assistent Lautheit", "von": "Ausgewogen (-11 LUFS)", "nach": "Wie Referenz"},
              {"id": "ast_tone", "name": "Assistent Klangziel", "von": "Ausgewogen", "nach": "Eigene Zielkurve"}])j", nullptr },
        { R"j({"lautheit": 3})j",
          R"j([{"id": "ast_loud", "name": "Assistent Lautheit", "von": "Ausgewogen (-11 LUFS)", "nach": "Sehr laut (-7 LUFS)"}])j", nullptr },
        { R"j({"lautheit": 2.9})j",
          R"j([{"id": "ast_loud", "name": "Assistent Lautheit", "von": "Ausgewogen (-11 LUFS)", "nach": "Laut (-9 LUFS)"}])j", nullptr },
        { R"j({"lautheit": ""})j",
          R"j([{"id": "ast_loud", "name": "Assistent Lautheit", "von": "Ausgewogen (-11 LUFS)", "nach": "Streaming (-14 LUFS)"}])j", nullptr },
        // A change to the current value still counts: the run is what is asked for.
        { R"j({"lautheit": 1, "intensitaet": 150})j",
          R"j([{"id": "ast_loud", "name": "Assistent Lautheit", "von": "Ausgewogen (-11 LUFS)", "nach": "Ausgewogen (-11 LUFS)"},
              {"id": "ast_intensity", "name": "Assistent Intensität", "von": "60 %", "nach": "100 %"}])j", nullptr },
        { R"j({"intensitaet": 72.6})j",
          R"j([{"id": "ast_intensity", "name": "Assistent Intensität", "von": "60 %", "nach": "73 %"}])j", nullptr },
        { R"j({"intensitaet": -5})j",
          R"j([{"id": "ast_intensity", "name": "Assistent Intensität", "von": "60 %", "nach": "0 %"}])j", nullptr },
        { R"j({})j", "[]", nullptr },
        { R"j({"lautheit": "laut", "klangziel": "Jazz"})j", nullptr,
          "Unbekannter Wert fuer klangziel. Erlaubt: Ausgewogen | Warm | Hell & modern | Elektronisch | Hip-Hop | Rock | "
          "Akustik & Klassik | Wie Referenz | Eigene Zielkurve" },
        { R"j({"lautheit": 6})j", nullptr,
          "Unbekannter Wert fuer lautheit. Erlaubt: Streaming (-14 LUFS) | Ausgewogen (-11 LUFS) | Laut (-9 LUFS) | "
          "Sehr laut (-7 LUFS) | Wie Referenz | Wie eigene Zielkurve" },
        { R"j({"lautheit": -1})j", nullptr,
          "Unbekannter Wert fuer lautheit. Erlaubt: Streaming (-14 LUFS) | Ausgewogen (-11 LUFS) | Laut (-9 LUFS) | "
          "Sehr laut (-7 LUFS) | Wie Referenz | Wie eigene Zielkurve" },
        { R"j({"klangziel": 1e300})j", nullptr,
          "Unbekannter Wert fuer klangziel. Erlaubt: Ausgewogen | Warm | Hell & modern | Elektronisch | Hip-Hop | Rock | "
          "Akustik & Klassik | Wie Referenz | Eigene Zielkurve" },
        { R"j({"klangziel": -1e300})j", nullptr,
          "Unbekannter Wert fuer klangziel. Erlaubt: Ausgewogen | Warm | Hell & modern | Elektronisch | Hip-Hop | Rock | "
          "Akustik & Klassik | Wie Referenz | Eigene Zielkurve" },
        { R"j({"intensitaet": "viel"})j", nullptr, "Unbekannter Wert fuer intensitaet. Erlaubt: 0 bis 100" },
    };

    // All cases run on the same fixture, so proposals pile up; each failing case is checked
    // against the count taken just before it.
    for (const auto& c : cases)
    {
        const auto before = aiBridge->proposals.size();
        // According to the table, a lautheit number picks an option by position with the fraction
        // dropped (2.9 gives Laut, the third option; 3 gives Sehr laut), while 6, -1 and ±1e300
        // are errors rather than clamped. An intensitaet number is rounded and clamped to 0 to 100
        // (72.6 gives 73 %, 150 gives 100 %, -5 gives 0 %).
        const auto reply = call ("assistent_starten", c.request);

        if (c.expectedChanges == nullptr)
        {
            EXPECT_EQ (reply.error, utf8 (c.expectedError)) << c.request;
            // A failing request queues no partial proposal, not even for a target that did parse,
            // such as lautheit laut next to the unknown klangziel Jazz.
            EXPECT_EQ (aiBridge->proposals.size(), before) << "nothing is queued: " << c.request;
            continue;
        }

        // ASSERT ends the test at the first unexpected error, because the checks below would
        // otherwise read a void result.
        ASSERT_TRUE (reply.error.isEmpty()) << c.request << ": " << reply.error;
        // The von texts stay at the defaults (Ausgewogen, 60 %) in every case, because nothing is
        // applied between the requests.
        EXPECT_EQ (json (reply.result["aenderungen"]), canonical (c.expectedChanges)) << c.request;
        EXPECT_EQ (reply.result["aktion"].toString(), "assistent");
    }

    // ast_loud still holds 1, the position of Ausgewogen in the lautheit list, after all the
    // proposals above.
    EXPECT_FLOAT_EQ (valueOf ("ast_loud"), 1.0f) << "targets change only when the user accepts";
}

TEST_F (RequestTest, AnAcceptedAssistantProposalSetsTheTargetsAndStartsListening)
{
    // The third argument names the client, and that name appears in the log entry checked below.
    const auto reply = call ("assistent_starten", R"j({"klangziel": "rock", "intensitaet": 80, "begruendung": "Mehr Druck"})j", "Claude");
    // json renders a string value as its quoted JSON text, hence the escaped quotes in the
    // expected value.
    EXPECT_EQ (json (reply.result["status"]), "\"wartet_auf_bestaetigung\"");
    EXPECT_TRUE (aiBridge->log[0].endsWith (utf8 ("Claude: Vorschlag #1 – Mastering-Assistent starten")));
    // Proposing does not start the assistant; the processor stays idle until the proposal is
    // accepted.
    EXPECT_EQ (processor.assistantState.load(), (int) GlanzwerkProcessor::assistantIdle);

    // The vorschlag number from the reply is the id that acceptProposal takes.
    aiBridge->acceptProposal ((int) reply.result["vorschlag"]);
    // rock becomes 5, its position in the klangziel list quoted in the error texts: Ausgewogen 0,
    // Warm 1, Hell & modern 2, Elektronisch 3, Hip-Hop 4, Rock 5.
    EXPECT_FLOAT_EQ (valueOf ("ast_tone"), 5.0f);
    EXPECT_FLOAT_EQ (valueOf ("ast_intensity"), 80.0f);
    EXPECT_EQ (processor.assistantState.load(), (int) GlanzwerkProcessor::assistantListening);

    // Only the listening state adds the hinweis text; the table in the next test shows that the
    // other states leave it out.
    const auto status = call ("assistent_status");
    EXPECT_EQ (json (status.result),
               canonical (utf8 (R"j({"zustand": "hoert_zu", "fortschritt_prozent": 0, "bericht": [],
                                   "hinweis": "Der Assistent hört nur zu, solange Musik läuft (15 s ohne Stille)."})j")));
}

TEST_F (RequestTest, TheAssistantStatusFollowsStateAndProgress)
{
    // The progress is a fraction and is reported as a rounded whole percent: 0.4 gives 40, and
    // 0.996 gives 100 rather than 99.
    const struct { int state; float progress; const char* expected; } cases[] = {
        { GlanzwerkProcessor::assistantIdle, 0.0f, R"j({"zustand": "bereit", "fortschritt_prozent": 0, "bericht": []})j" },
        { GlanzwerkProcessor::assistantListening, 0.4f,
          R"j({"zustand": "hoert_zu", "fortschritt_prozent": 40, "bericht": [], "hinweis": "Der Assistent hört nur zu, solange Musik läuft (15 s ohne Stille)."})j" },
        { GlanzwerkProcessor::assistantMeasured, 0.996f, R"j({"zustand": "wertet_aus", "fortschritt_prozent": 100, "bericht": []})j" },
        { GlanzwerkProcessor::assistantFineTune, 1.0f, R"j({"zustand": "feinabstimmung", "fortschritt_prozent": 100, "bericht": []})j" },
        { GlanzwerkProcessor::assistantDone, 1.0f, R"j({"zustand": "fertig", "fortschritt_prozent": 100, "bericht": []})j" },
    };

    for (const auto& c : cases)
    {
        // State and progress are written straight into the processor, so the status reply is
        // tested without running the assistant.
        processor.assistantState = c.state;
        processor.assistantProgress = c.progress;
        // The state number is printed on failure so the cases can be told apart.
        EXPECT_EQ (json (call ("assistent_status").result), canonical (utf8 (c.expected))) << c.state;
    }
}
