/*
 * Holds the plug-in bridge's German texts as UTF-8 C strings, grouped by use; they become
 * juce::Strings only through text. Several come as prefix/suffix or open/close pairs that callers
 * join around a value, such as a port, a folder path or a track name.
 */
#pragma once

#include <juce_core/juce_core.h>

// Every German text of the plug-in's AI bridge: replies to the client, log lines and the status
// line. Kept as UTF-8 literals; `bridge::text` turns one into a juce::String.
namespace bridge
{
    // fromUTF8 is needed so that characters such as ü, ß and the dashes are read as UTF-8 rather
    // than as single bytes.
    inline juce::String text (const char* utf8) { return juce::String::fromUTF8 (utf8); }

    namespace texts
    {
        // Replies to the client ("fehler").
        constexpr const char* accessDenied = "Zugang verweigert (falscher Schlüssel)";
        constexpr const char* noAnswer = "Plugin antwortet nicht (Oberfläche blockiert?)";
        constexpr const char* closing = "Plugin wird geschlossen";
        constexpr const char* busy = "Instanz ausgelastet – Anfrage bitte wiederholen";
        // Ends in a space, so the method name can be appended directly; the next text likewise
        // ends in ": " for the reason that follows.
        constexpr const char* unknownMethod = "Unbekannte Methode: ";
        constexpr const char* invalidRequest = "Anfrage ungültig: ";

        // Log lines of switching.
        constexpr const char* noLocalPort = "Brücke konnte keinen lokalen Port öffnen";
        constexpr const char* noSecureToken = "Brücke konnte keinen sicheren Schlüssel erzeugen";
        // The prefix and suffix enclose the port number in the log line.
        constexpr const char* bridgeOnPrefix = "Brücke an (Port ";
        constexpr const char* bridgeOnSuffix = ")";
        constexpr const char* bridgeOff = "Brücke aus";
        // Joined around the folder's full path by writeAnnouncementFile when the announcement
        // cannot be written.
        constexpr const char* unannouncedLogPrefix = "Anmeldung nicht möglich: Ordner »";
        constexpr const char* unannouncedLogSuffix = "« ist nicht nutzbar – KI-Programme finden diese Instanz nicht";

        // Loudness reset request.
        constexpr const char* loudnessResetLog = ": Lautheitsmessung zurückgesetzt";
        constexpr const char* loudnessResetStatus = "zurückgesetzt – integrierte Lautheit und LRA beginnen neu";

        // Proposals.
        constexpr const char* statusWaiting = "wartet_auf_bestaetigung";
        // Like the waiting status above, this and the next text are single ASCII words with
        // umlauts spelled out, unlike the sentences around them.
        constexpr const char* statusApplied = "uebernommen";
        constexpr const char* statusRejected = "verworfen";
        constexpr const char* assistantDescription = "Mastering-Assistent starten";
        constexpr const char* changesSuffix = " Änderung(en)";
        constexpr const char* orderSuffix = " + Reihenfolge";
        constexpr const char* proposedPrefix = ": Vorschlag #";
        constexpr const char* dash = " – ";
        constexpr const char* appliedAtOncePrefix = ": #";
        constexpr const char* appliedAtOnceSuffix = " direkt übernommen – ";
        constexpr const char* userProposalPrefix = "Du: Vorschlag #";
        constexpr const char* userAccepted = " übernommen";
        constexpr const char* userRejected = " verworfen";
        // The only multi-sentence text; the adjacent literals join into one string at compile
        // time.
        constexpr const char* confirmHint = "Der Nutzer muss den Vorschlag im Plugin unter »KI-Brücke« übernehmen. "
                                            "Erkläre ihm kurz, was du vorschlägst und warum, und frag später mit "
                                            "vorschlag_status nach.";

        // Status line.
        constexpr const char* statusOff = "Aus – keine KI hat Zugriff";
        // Followed directly by the instance id; the texts below are appended after it in the order
        // statusText uses them.
        constexpr const char* statusReady = "Bereit · Instanz ";
        // These two enclose the host's track name and are added only when that name is not empty.
        constexpr const char* statusTrackOpen = " · Spur »";
        constexpr const char* statusTrackClose = "«";
        constexpr const char* statusNoRequest = " · noch keine Anfrage";
        constexpr const char* statusLastRequest = " · zuletzt ";
        constexpr const char* statusAt = " um ";
        // Appended while the last attempt to write the announcement failed.
        constexpr const char* statusUnannounced = " · nicht angemeldet (Ordner nicht nutzbar)";
    } // namespace texts
} // namespace bridge
