/*
 * Builds the bridge program's German texts that need a value put into them: port numbers, limits,
 * the requested instance name and an instance's label.
 */
#include "bridge/program/BridgeTexts.h"

namespace bridge::texts
{
    juce::String connectFailed (int port)
    {
        return "Instanz antwortet nicht (Port " + juce::String (port) + ")";
    }

    juce::String foreignListener (int port)
    {
        return "Instanz nicht erreichbar: Port " + juce::String (port) + " gehoert einem anderen Benutzer";
    }

    juce::String tooManyCalls (int limit)
    {
        return "zu viele gleichzeitige Anfragen (hoechstens " + juce::String (limit)
             + " auf einmal) - bitte erst Antworten abwarten";
    }

    juce::String tooManyAtInstance (int limit)
    {
        return "zu viele gleichzeitige Anfragen an diese Instanz (hoechstens " + juce::String (limit)
             + " auf einmal); keine ist rechtzeitig frei geworden";
    }

    juce::String nothingMatches (const juce::String& requested)
    {
        // Ends in a space so further text can be appended directly.
        return "Keine Instanz passt zu '" + requested + "'. ";
    }

    juce::String noLiveInstance()
    {
        // fromUTF8 because this text quotes the plug-in's controls with umlauts and guillemets;
        // the plain ASCII texts use the ordinary String conversion.
        return juce::String::fromUTF8 ("Keine Glanzwerk-Instanz mit eingeschalteter KI-Brücke gefunden. "
                                       "Im Plugin oben »KI-Brücke« öffnen und »Brücke aktiv« einschalten.");
    }

    juce::String announcedButUnseen()
    {
        return "Glanzwerk-Instanzen sind angemeldet, aber von diesem Programm aus nicht erreichbar: es sieht ihre "
               "Ports nicht (laeuft es in einer Sandbox oder einem eigenen Netzwerk-Namensraum?). Die Anmeldungen "
               "bleiben bestehen; die Bruecke ohne diese Abschottung starten.";
    }

    juce::String instanceLabel (const Instance& instance)
    {
        if (instance.trackName.isEmpty())
            return "Instanz " + instance.id;

        // Track "Bass" and id "a1" give "Spur »Bass«, Instanz a1"; the guillemets go through
        // fromUTF8 for the same reason.
        return juce::String::fromUTF8 ("Spur »") + instance.trackName + juce::String::fromUTF8 ("«, Instanz ") + instance.id;
    }

    juce::String forwardedErrorPrefix (const Instance& instance)
    {
        // Reuses instanceLabel, so without a track name an error starts "Glanzwerk (Instanz a1):
        // ".
        return "Glanzwerk (" + instanceLabel (instance) + "): ";
    }
} // namespace bridge::texts
