#pragma once

#include "GlanzwerkVersion.h"
#include "bridge/plugin/InstanceAnnouncement.h"

// Every text the bridge program shows a person or a language model, in one place. Most are German
// in plain ASCII; the few that quote the plug-in's own controls keep its umlauts and guillemets.
namespace bridge::texts
{
    constexpr const char* programName = "glanzwerk-bridge";
    constexpr const char* version = glanzwerk::version;

    constexpr const char* usage = "Aufruf: glanzwerk-bridge [--instanzen | --version | --help]\n"
                                  "Ohne Argument laeuft der MCP-Server ueber stdin/stdout.\n";
    constexpr const char* bannerSuffix = " bereit (MCP ueber stdio)";

    constexpr const char* folderHeading = "Bruecken-Ordner: ";
    constexpr const char* noneAnnounced = "  keine Instanz angemeldet (im Plugin KI-Bruecke einschalten)\n";
    constexpr const char* reachable = "erreichbar";
    constexpr const char* unreachable = "nicht erreichbar: ";
    constexpr const char* infoFailed = "erreichbar, aber info scheiterte: ";
    constexpr const char* otherNetwork = " (Port von hier aus nicht zu sehen: anderer oder unbekannter Netzwerk-Namensraum)";
    constexpr const char* terminalClient = "Terminal";
    constexpr const char* defaultClient = "KI";

    constexpr const char* sendFailed = "Senden fehlgeschlagen";
    constexpr const char* noReply = "Keine Antwort (Zeitueberschreitung)";
    constexpr const char* closedWithoutReply = "Instanz hat die Verbindung ohne Antwort geschlossen";
    constexpr const char* unknownError = "Unbekannter Fehler";
    constexpr const char* unknownTool = "Unbekanntes Werkzeug: ";
    constexpr const char* severalMatch = "Mehrere Instanzen laufen, bitte 'instanz' angeben. ";
    constexpr const char* available = "Vorhanden: ";
    constexpr const char* noThread = "Anfrage nicht gestartet: das System erlaubt gerade keinen weiteren Thread";

    /** "Instanz antwortet nicht (Port " + port + ")". */
    juce::String connectFailed (int port);

    /** Told instead of sending when the port's listener belongs to another user. */
    juce::String foreignListener (int port);

    /** Told for a tool call while `limit` calls are under way already. */
    juce::String tooManyCalls (int limit);

    /** Told for a tool call that found none of its instance's `limit` places free within its
        time-out. */
    juce::String tooManyAtInstance (int limit);

    /** "Keine Instanz passt zu '" + requested + "'. ". */
    juce::String nothingMatches (const juce::String& requested);

    /** Told when instances are announced but none can be reached from this program, though
        none is known to be gone (it runs where it cannot see their ports). */
    juce::String announcedButUnseen();

    /** Told when no live instance is found; names the plug-in's own controls. */
    juce::String noLiveInstance();

    /** "Spur »name«, Instanz id", or "Instanz id" when the instance has no track name. */
    juce::String instanceLabel (const Instance& instance);

    /** "Glanzwerk (" + label + "): ", put before every error of a forwarded tool call. */
    juce::String forwardedErrorPrefix (const Instance& instance);
} // namespace bridge::texts
