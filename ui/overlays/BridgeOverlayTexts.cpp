/*
 * Pure functions that turn the bridge's switch states and proposals into what the overlay shows:
 * switch labels and tooltips, the status and idle texts, the heading, change rows and order line
 * of a proposal, the log line count, and the two set-up texts with the program path. None keeps
 * state, so the overlay can call them from refresh or paint in any order.
 */
#include "ui/overlays/BridgeOverlayTexts.h"
#include "processor/GermanText.h"

#include "assistant/ModuleTable.h"

#include <algorithm>
#include <cmath>

namespace ui::bridge_overlay
{
namespace
{

    // The switch label comes from three states: running, failed or off.
    constexpr const char* switchOn = "Brücke aktiv";
    constexpr const char* switchOff = "Brücke aus";
    constexpr const char* switchFailed = "Brücke gestört";
    constexpr const char* switchTip = "Erlaubt einem KI-Client auf diesem Rechner, Messwerte zu lesen und Änderungen vorzuschlagen";
    // Shown as the tooltip instead of switchTip while the environment holds the bridge on.
    constexpr const char* forcedTip = "Die Umgebungsvariable GLANZWERK_KI_BRUECKE=1 hält die Brücke eingeschaltet: "
                                      "Ausschalten lässt sie sich erst, wenn Glanzwerk ohne diese Variable startet.";
    constexpr const char* failedStatus = "Einschalten fehlgeschlagen – Grund im Protokoll, neuer Versuch etwa alle 5 Sekunden";

    // The idle card text differs for running, off and failed, picked in idleCardText.
    constexpr const char* idleOn = "Kein offener Vorschlag. Frag die KI zum Beispiel:\n"
                                   "„Analysiere meinen Master in Glanzwerk und schlag Verbesserungen für Streaming vor.“\n\n"
                                   "Die KI sieht Messwerte und Einstellungen, hören kann sie nicht. Ihre Änderungen erscheinen "
                                   "hier und wirken erst, wenn du sie übernimmst.";
    constexpr const char* idleOff = "Die Brücke ist aus. Schalte sie oben ein und verbinde einen KI-Client (rechts).";
    constexpr const char* idleFailed = "Die Brücke ließ sich nicht einschalten. Der Grund steht im Protokoll (rechts unten); "
                                       "Glanzwerk versucht es etwa alle 5 Sekunden erneut.";

    // The wide arrow separates a change's old and new value; the narrow one joins module names in
    // a new order.
    constexpr const char* arrow = "  →  ";
    constexpr const char* orderArrow = " → ";
} // namespace

// Counts only waiting proposals; decided ones stay in the list but are not counted.
int waitingCount (const std::vector<Proposal>& proposals)
{
    return (int) std::count_if (proposals.begin(), proposals.end(), [] (const Proposal& p) { return p.status == Proposal::waiting; });
}

juce::String proposalHeading (const Proposal& proposal, int waiting)
{
    // Example: id 12 with 3 waiting gives "#12 von " plus the client, then "  (2 weitere warten)";
    // the count includes the shown proposal, hence minus one, and 1 waiting adds nothing.
    auto heading = "#" + juce::String (proposal.id) + " von " + proposal.client;

    if (waiting >= 2)
        heading << "  (" << juce::String (waiting - 1) << " weitere warten)";

    return heading;
}

// At most maxChangeRows value rows, then one overflow row; no changes give an empty list.
std::vector<ChangeRow> changeRows (const Proposal& proposal)
{
    std::vector<ChangeRow> rows;
    const int count = (int) proposal.changes.size();

    for (int i = 0; i < juce::jmin (count, maxChangeRows); ++i)
    {
        const auto& change = proposal.changes[(size_t) i];
        // Example: "-6 dB", "-4 dB" gives "-6 dB  →  -4 dB", with " (begrenzt)" added when the
        // change was limited.
        auto values = change.fromText + utf8 (arrow) + change.toText;

        if (change.limited)
            values << " (begrenzt)";

        rows.push_back ({ change.name, values, false });
    }

    // With count = maxChangeRows + 3 the extra row reads "+ 3 weitere"; its values stay empty and
    // more is true.
    if (count > maxChangeRows)
        rows.push_back ({ "+ " + juce::String (count - maxChangeRows) + " weitere", {}, true });

    return rows;
}

juce::String orderText (const Proposal& proposal)
{
    // An empty result tells paintProposal to draw no order line.
    if (proposal.order.empty())
        return {};

    juce::StringArray names;

    for (const auto module : proposal.order)
        names.add (getModuleDisplayName (module));

    return "Neue Reihenfolge: " + names.joinIntoString (utf8 (orderArrow));
}

// Running wins over failed for the text; the switch is disabled only when forced on, regardless of
// running or failed.
SwitchLook bridgeSwitchLook (bool running, bool switchOnFailed, bool forcedOn)
{
    SwitchLook look;
    look.on = running;
    look.text = utf8 (running ? switchOn : switchOnFailed ? switchFailed : switchOff);
    look.enabled = ! forcedOn;
    look.tooltip = utf8 (forcedOn ? forcedTip : switchTip);
    return look;
}

// A failed switch-on replaces whatever status text the bridge reports.
juce::String statusLine (bool switchOnFailed, const juce::String& bridgeStatus)
{
    return switchOnFailed ? utf8 (failedStatus) : bridgeStatus;
}

juce::String idleCardText (bool running, bool switchOnFailed)
{
    return utf8 (running ? idleOn : switchOnFailed ? idleFailed : idleOff);
}

// 32 units sit above the first line and 16 below the last, with 16 per line: 184 gives floor(8.5)
// = 8; a card under 48 units high gives 0.
int visibleLogLines (float cardHeight)
{
    return juce::jmax (0, (int) std::floor ((cardHeight - 32.0f - 16.0f) / 16.0f));
}

juce::String quoteForPosixShell (const juce::String& text)
{
    // Closes the single-quoted string, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    return "'" + text.replace ("'", "'\\''") + "'";
}

// Builds an object mcpServers → glanzwerk → command with the program path; each DynamicObject is
// released into a var, which then holds it by reference count.
juce::String clientConfigJson (const juce::String& programPath, bool crlf)
{
    auto server = std::make_unique<juce::DynamicObject>();
    server->setProperty ("command", programPath);

    auto servers = std::make_unique<juce::DynamicObject>();
    servers->setProperty ("glanzwerk", juce::var (server.release()));

    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("mcpServers", juce::var (servers.release()));

    // The writer ends its lines as the framework's default does; the copy gets the platform's ends.
    const auto lf = juce::JSON::toString (juce::var (root.release()), false).replace ("\r\n", "\n");
    return crlf ? lf.replace ("\n", "\r\n") : lf;
}

juce::String cliCommand (const juce::String& programPath, bool posixShell)
{
    // A fixed prefix ending in "--", followed by the path quoted for the target shell.
    const juce::String start ("claude mcp add glanzwerk -- ");
    return start + (posixShell ? quoteForPosixShell (programPath) : "\"" + programPath + "\"");
}

namespace texts
{
    // As in the other text files, only literals with characters beyond ASCII go through utf8.
    juce::String heading() { return utf8 ("KI-BRÜCKE"); }
    juce::String subtitle() { return "Mastering mit Claude oder einem lokalen LLM"; }
    juce::String proposalTitle() { return "VORSCHLAG DER KI"; }
    juce::String connectTitle() { return "VERBINDEN"; }
    juce::String logTitle() { return "PROTOKOLL"; }
    juce::String assistantRun() { return "Mastering-Assistent starten (stellt alle Module neu ein)"; }
    juce::String emptyLog() { return "Noch nichts passiert."; }
    juce::String programFound() { return "Bridge-Programm:"; }
    juce::String programMissing() { return utf8 ("Bridge-Programm (noch nicht installiert: »cmake --install build« ausführen):"); }

    juce::String localHelp()
    {
        return utf8 ("Lokales LLM: in einem MCP-fähigen Client dasselbe Programm als stdio-Server eintragen – dann bleibt "
                     "alles auf diesem Rechner.");
    }

    juce::String confirmOn() { return utf8 ("Änderungen bestätigen: ein"); }
    juce::String confirmOff() { return utf8 ("Änderungen bestätigen: aus"); }
    juce::String confirmTip() { return utf8 ("Ein: jede Änderung der KI wartet hier auf dein OK. Aus: Änderungen wirken sofort (nicht empfohlen)."); }
    juce::String accept() { return utf8 ("Übernehmen"); }
    juce::String reject() { return "Verwerfen"; }
    juce::String desktopCopy() { return "Claude Desktop: Eintrag kopieren"; }
    juce::String desktopCopyTip() { return "Kopiert den Eintrag fuer claude_desktop_config.json (Einstellungen > Entwickler > Konfiguration bearbeiten)"; }
    juce::String desktopCopied() { return utf8 ("Kopiert. In claude_desktop_config.json einfügen und Claude Desktop neu starten."); }
    juce::String cliCopy() { return "Claude Code: Befehl kopieren"; }
    juce::String cliCopyTip() { return "Kopiert den Befehl 'claude mcp add ...' fuer das Terminal"; }
    juce::String cliCopied() { return utf8 ("Kopiert. Im Terminal ausführen, danach Claude Code neu starten."); }
    juce::String close() { return utf8 ("Schließen"); }
} // namespace texts
} // namespace ui::bridge_overlay
