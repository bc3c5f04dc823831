/*
 * Tests the pure text helpers behind the bridge overlay without building any components. They
 * cover the proposal heading and waiting count, change rows capped at ten plus a "more" row, and
 * the module order line. They also cover the switch's look for each running, failed and forced
 * state, the status and idle texts, and how many log lines fit. Finally they check the client
 * config JSON with LF or CRLF line ends and the quoting of the command-line entry, which is
 * checked against a real `/bin/sh`.
 */
#include "ui/overlays/BridgeOverlayTexts.h"
#include "processor/GermanText.h"
#include "ui/widgets/Fonts.h"

#include <gtest/gtest.h>

namespace bridgeLook = ui::bridge_overlay;

namespace
{

    // Change i is named "EQ i Gain" with id eq_b{i}_gain and goes from "0.0 dB" to "+i.0 dB", so
    // row texts can be predicted from the index.
    Proposal makeProposal (int id, const juce::String& client, int changes, int status = Proposal::waiting)
    {
        Proposal p;
        p.id = id;
        p.client = client;
        p.status = status;

        for (int i = 0; i < changes; ++i)
            p.changes.push_back ({ "eq_b" + juce::String (i + 1) + "_gain", "EQ " + juce::String (i + 1) + " Gain", "0.0 dB",
                                   "+" + juce::String (i + 1) + ".0 dB", 0.0f, (float) (i + 1), false });

        return p;
    }
} // namespace

TEST (BridgeOverlayTexts, HeadingNamesTheFirstWaitingProposalAndHowManyWaitBehindIt)
{
    std::vector<Proposal> list { makeProposal (3, "KI", 1, Proposal::applied), makeProposal (4, "KI", 1),
                                 makeProposal (5, "Claude", 1), makeProposal (6, "KI", 1) };

    struct Case { int decided; int expectedId; const char* heading; };
    // The cases build on each other because `list` is not reset between them. Case n marks entries
    // 1..n as decided, alternating applied and rejected. The count in brackets is the number
    // waiting minus the shown one, and it is left out when none are behind it. Case 3 has none
    // waiting, so no proposal is shown.
    const Case cases[] = {
        { 0, 4, "#4 von KI  (2 weitere warten)" },
        { 1, 5, "#5 von Claude  (1 weitere warten)" },
        { 2, 6, "#6 von KI" },
        { 3, 0, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.decided);

        for (int i = 0; i < c.decided; ++i)
            list[(size_t) i + 1].status = i % 2 == 0 ? Proposal::applied : Proposal::rejected;

        const auto* shown = bridgeLook::firstWaitingProposal (list);
        ASSERT_EQ (shown != nullptr ? shown->id : 0, c.expectedId);

        if (shown != nullptr)
        {
            EXPECT_EQ (bridgeLook::proposalHeading (*shown, bridgeLook::waitingCount (list)), utf8 (c.heading));
        }
    }

    // An empty list yields nullptr rather than a dangling reference.
    EXPECT_EQ (bridgeLook::firstWaitingProposal ({}), nullptr);
}

TEST (BridgeOverlayTexts, ChangeRowsStopAtTenAndMarkLimitedValues)
{
    struct Case { int changes; size_t rows; const char* lastName; bool lastIsMore; };
    // Up to ten changes get one row each. Beyond that, ten rows are followed by one "more" row
    // named "+ N weitere" with N = changes − 10 and empty values. For example, 13 changes give 11
    // rows ending in "+ 3 weitere".
    const Case cases[] = {
        { 0, 0, "", false },
        { 1, 1, "EQ 1 Gain", false },
        { 10, 10, "EQ 10 Gain", false },
        { 11, 11, "+ 1 weitere", true },
        { 13, 11, "+ 3 weitere", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.changes);
        const auto rows = bridgeLook::changeRows (makeProposal (1, "KI", c.changes));
        ASSERT_EQ (rows.size(), c.rows);

        if (rows.empty())
            continue;

        EXPECT_EQ (rows.back().name, c.lastName);
        EXPECT_EQ (rows.back().more, c.lastIsMore);
        EXPECT_EQ (rows.back().values.isEmpty(), c.lastIsMore);
    }

    auto proposal = makeProposal (2, "KI", 2);
    proposal.changes[1].limited = true;
    const auto rows = bridgeLook::changeRows (proposal);
    EXPECT_EQ (rows[0].values, utf8 ("0.0 dB  →  +1.0 dB"));
    // A limited change keeps its name and gets " (begrenzt)" appended to its values.
    EXPECT_EQ (rows[1].values, utf8 ("0.0 dB  →  +2.0 dB (begrenzt)"));
    EXPECT_EQ (rows[1].name, "EQ 2 Gain");
}

TEST (BridgeOverlayTexts, OrderLineNamesTheModules)
{
    auto proposal = makeProposal (1, "KI", 0);
    // Without an order, the line is empty and the card has nothing to draw for it.
    EXPECT_EQ (bridgeLook::orderText (proposal), "");

    // Each index is mapped to a module name in the listed order. Here index 8 is written first, so
    // the line starts with that module.
    proposal.order = { 8, 0, 1, 2, 3, 4, 5, 6, 7 };
    EXPECT_EQ (bridgeLook::orderText (proposal),
               utf8 ("Neue Reihenfolge: Maximizer → Equalizer → Match-EQ → Tonbalance → Dynamik → Bassfokus → Impact → Exciter → Imager"));
}

TEST (BridgeOverlayTexts, SwitchShowsTheBridgesRealStateAndWhyItCannotBeSwitchedOff)
{
    const auto normalTip = utf8 ("Erlaubt einem KI-Client auf diesem Rechner, Messwerte zu lesen und Änderungen vorzuschlagen");

    struct Case { bool running, failed, forced; const char* text; bool on, enabled; };
    // Forcing only disables the switch; text and toggle state still follow running and failed.
    // Failure shows "gestört" and the switch off.
    const Case cases[] = {
        { false, false, false, "Brücke aus", false, true },
        { true, false, false, "Brücke aktiv", true, true },
        { false, true, false, "Brücke gestört", false, true },
        { true, false, true, "Brücke aktiv", true, false },
        { false, true, true, "Brücke gestört", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.running) + juce::String ((int) c.failed) + juce::String ((int) c.forced));
        const auto shown = bridgeLook::bridgeSwitchLook (c.running, c.failed, c.forced);
        EXPECT_EQ (shown.text, utf8 (c.text));
        EXPECT_EQ (shown.on, c.on);
        EXPECT_EQ (shown.enabled, c.enabled);

        if (c.forced)
            EXPECT_TRUE (shown.tooltip.contains ("GLANZWERK_KI_BRUECKE=1")) << shown.tooltip;
        else
            EXPECT_EQ (shown.tooltip, normalTip);
    }

    // The status text passes through unchanged unless the bridge failed to switch on, in which
    // case a failure prefix leads it.
    EXPECT_EQ (bridgeLook::statusLine (false, "Bereit"), "Bereit");
    EXPECT_TRUE (bridgeLook::statusLine (true, "Aus").startsWith ("Einschalten fehlgeschlagen"));

    EXPECT_TRUE (bridgeLook::idleCardText (true, false).startsWith ("Kein offener Vorschlag. Frag die KI zum Beispiel:\n"));
    EXPECT_EQ (bridgeLook::idleCardText (false, false), utf8 ("Die Brücke ist aus. Schalte sie oben ein und verbinde einen KI-Client (rechts)."));
    EXPECT_TRUE (bridgeLook::idleCardText (false, true).contains ("nicht einschalten"));
}

TEST (BridgeOverlayTexts, LogCardHoldsEightLines)
{
    // The log card's 184 height fits eight lines, while 48 and 10 fit none.
    EXPECT_EQ (bridgeLook::visibleLogLines (184.0f), 8);
    EXPECT_EQ (bridgeLook::visibleLogLines (48.0f), 0);
    EXPECT_EQ (bridgeLook::visibleLogLines (10.0f), 0);
}

TEST (BridgeOverlayTexts, ClientConfigEntryIsExactJsonWithThePlatformsLineEnds)
{
    // The expected text is written out byte for byte: two-space indents, no trailing newline, LF
    // only.
    const auto lf = bridgeLook::clientConfigJson ("/home/anna/.local/bin/glanzwerk-bridge", false);
    EXPECT_EQ (lf, "{\n"
                   "  \"mcpServers\": {\n"
                   "    \"glanzwerk\": {\n"
                   "      \"command\": \"/home/anna/.local/bin/glanzwerk-bridge\"\n"
                   "    }\n"
                   "  }\n"
                   "}");
    EXPECT_FALSE (lf.containsChar ('\r'));

    // With CRLF requested, every line end is CRLF, and each backslash of the Windows path is
    // doubled as JSON requires.
    const auto crlf = bridgeLook::clientConfigJson ("C:\\Program Files\\Brannvik Audio\\Glanzwerk\\glanzwerk-bridge.exe", true);
    EXPECT_EQ (crlf, "{\r\n"
                     "  \"mcpServers\": {\r\n"
                     "    \"glanzwerk\": {\r\n"
                     "      \"command\": \"C:\\\\Program Files\\\\Brannvik Audio\\\\Glanzwerk\\\\glanzwerk-bridge.exe\"\r\n"
                     "    }\r\n"
                     "  }\r\n"
                     "}");

    // Whatever the path holds, the entry reads back as that path.
    const juce::String awkward ("/tmp/it's \"$HOME\"/glanzwerk-bridge");
    const auto parsed = juce::JSON::parse (bridgeLook::clientConfigJson (awkward, false));
    EXPECT_EQ (parsed["mcpServers"]["glanzwerk"]["command"].toString(), awkward);
}

TEST (BridgeOverlayTexts, CommandLineQuotesThePathForItsShell)
{
    struct Case { const char* path; const char* posix; };
    // In POSIX mode, the path is wrapped in single quotes. An apostrophe becomes '\'' (close,
    // escaped quote, reopen). Backticks, $ and double quotes need nothing because single quotes
    // keep them literal.
    const Case cases[] = {
        { "/home/anna/.local/bin/glanzwerk-bridge", "claude mcp add glanzwerk -- '/home/anna/.local/bin/glanzwerk-bridge'" },
        { "/tmp/Anna's $HOME/glanzwerk-bridge", "claude mcp add glanzwerk -- '/tmp/Anna'\\''s $HOME/glanzwerk-bridge'" },
        { "/tmp/`id` \"x\"/glanzwerk-bridge", "claude mcp add glanzwerk -- '/tmp/`id` \"x\"/glanzwerk-bridge'" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto command = bridgeLook::cliCommand (c.path, true);
        EXPECT_EQ (command, c.posix);

        // A real POSIX shell hands the quoted word over as exactly the path: printf shows the
        // word that followed the double dash.
        juce::ChildProcess shell;
        const auto word = command.fromFirstOccurrenceOf ("-- ", false, false);
        // `/bin/sh` expands the quoted word and `printf '%s'` prints it without a newline, so the
        // output must equal the path exactly.
        ASSERT_TRUE (shell.start (juce::StringArray { "/bin/sh", "-c", "printf '%s' " + word }, juce::ChildProcess::wantStdOut));
        EXPECT_EQ (shell.readAllProcessOutput(), c.path);
    }

    // In the non-POSIX form, the path is wrapped in double quotes and its backslashes are left as
    // they are.
    EXPECT_EQ (bridgeLook::cliCommand ("C:\\Program Files\\Glanzwerk\\glanzwerk-bridge.exe", false),
               "claude mcp add glanzwerk -- \"C:\\Program Files\\Glanzwerk\\glanzwerk-bridge.exe\"");
}

TEST (BridgeOverlayTexts, MissingProgramNamesTheInstallCommandOfTheReadmeOnOneLineOfTheCard)
{
    const auto text = bridgeLook::texts::programMissing();
    EXPECT_TRUE (text.contains ("cmake --install build")) << text;
    EXPECT_FALSE (text.contains ("Installationsskript")) << text;

    // The connect card is 364 wide with 16 on each side; the line is drawn in the 12 font.
    EXPECT_LE (ui::makeFont (12.0f, ui::plain).getStringWidthFloat (text), 364.0f - 32.0f);
}
