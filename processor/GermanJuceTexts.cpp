/*
 * Holds German translations for JUCE's own texts in the key = value form that
 * juce::LocalisedStrings parses, and installs them as the process-wide mappings.
 * useGermanJuceTexts first reads the current mappings and leaves them alone when "Cancel" already
 * translates to something else, which makes later calls do nothing. Otherwise it parses the table,
 * merges it into a copy of any mappings already in use (or takes it alone when there are none) and
 * hands the result to JUCE. Every step touches the global mappings, so calls belong on the message
 * thread.
 */
#include "processor/GermanJuceTexts.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace processor
{
namespace
{
    // In the form juce::LocalisedStrings reads: JUCE's English text = the German one.
    const char* const germanTexts = "language: Deutsch\n"
                                    "countries: de at ch\n"
                                    // JUCE's OK/Cancel boxes; also the sign that the German texts are in place.
                                    "\"Cancel\" = \"Abbrechen\"\n"
                                    // The standalone program's window and its menu.
                                    "\"Audio input is muted to avoid feedback loop\" = \"Der Audioeingang ist stumm, damit keine R\xc3\xbc" "ckkopplung entsteht\"\n"
                                    "\"Settings...\" = \"Einstellungen\"\n"
                                    "\"Unmute Input\" = \"Eingang einschalten\"\n"
                                    "\"Options\" = \"Optionen\"\n"
                                    "\"Audio/MIDI Settings...\" = \"Audio-/MIDI-Einstellungen \xe2\x80\xa6\"\n"
                                    "\"Save current state...\" = \"Aktuellen Zustand speichern \xe2\x80\xa6\"\n"
                                    "\"Load a saved state...\" = \"Gespeicherten Zustand laden \xe2\x80\xa6\"\n"
                                    "\"Reset to default state\" = \"Auf Grundeinstellung zur\xc3\xbc" "cksetzen\"\n"
                                    // The audio settings.
                                    "\"Audio/MIDI Settings\" = \"Audio-/MIDI-Einstellungen\"\n"
                                    "\"Feedback Loop:\" = \"R\xc3\xbc" "ckkopplung:\"\n"
                                    "\"Mute audio input\" = \"Audioeingang stumm schalten\"\n"
                                    "\"Audio device type:\" = \"Art des Audioger\xc3\xa4ts:\"\n"
                                    "\"Output:\" = \"Ausgang:\"\n"
                                    "\"Input:\" = \"Eingang:\"\n"
                                    "\"Device:\" = \"Ger\xc3\xa4t:\"\n"
                                    "\"none\" = \"keins\"\n"
                                    "\"Test\" = \"Test\"\n"
                                    "\"Plays a test tone\" = \"Spielt einen Testton\"\n"
                                    "\"Sample rate:\" = \"Abtastrate:\"\n"
                                    "\"Audio buffer size:\" = \"Puffergr\xc3\xb6\xc3\x9f" "e:\"\n"
                                    "\"Active output channels:\" = \"Aktive Ausg\xc3\xa4nge:\"\n"
                                    "\"Active input channels:\" = \"Aktive Eing\xc3\xa4nge:\"\n"
                                    "\"(no audio output channels found)\" = \"(keine Audioausg\xc3\xa4nge gefunden)\"\n"
                                    "\"(no audio input channels found)\" = \"(keine Audioeing\xc3\xa4nge gefunden)\"\n"
                                    "\"Show advanced settings...\" = \"Weitere Einstellungen zeigen \xe2\x80\xa6\"\n"
                                    "\"Hide advanced settings...\" = \"Weitere Einstellungen ausblenden \xe2\x80\xa6\"\n"
                                    // Buffer sizes read "512 Abtastwerte (10.7 ms)"; channels in pairs "Kanal 1 + 2"
                                    // (ALSA) and "Ausgangskanal 1 + 2" (Windows).
                                    "\"samples\" = \"Abtastwerte\"\n"
                                    "\"channel\" = \"Kanal\"\n"
                                    "\"Output channel\" = \"Ausgangskanal\"\n"
                                    "\"Input channel\" = \"Eingangskanal\"\n"
                                    "\"(no choices)\" = \"(keine Auswahl)\"\n"
                                    "\"Control Panel\" = \"Ger\xc3\xa4teeinstellungen\"\n"
                                    "\"Opens the device's own control panel\" = \"\xc3\x96" "ffnet die Einstellungen des Ger\xc3\xa4ts\"\n"
                                    "\"Reset Device\" = \"Ger\xc3\xa4t zur\xc3\xbc" "cksetzen\"\n"
                                    "\"Resets the audio interface - sometimes needed after changing a device's properties in its custom control panel\" = "
                                    "\"Setzt das Audioger\xc3\xa4t zur\xc3\xbc" "ck \xe2\x80\x93 manchmal n\xc3\xb6tig, nachdem seine Eigenschaften in seinen eigenen Einstellungen ge\xc3\xa4ndert wurden\"\n"
                                    "\"Error when trying to open audio device!\" = \"Das Audioger\xc3\xa4t lie\xc3\x9f sich nicht \xc3\xb6" "ffnen.\"\n"
                                    "\"Active MIDI inputs:\" = \"Aktive MIDI-Eing\xc3\xa4nge:\"\n"
                                    "\"No MIDI inputs available\" = \"Keine MIDI-Eing\xc3\xa4nge vorhanden\"\n"
                                    "\"MIDI Output:\" = \"MIDI-Ausgang:\"\n";
} // namespace

// Gets its result by building a new mappings object rather than editing the current one in place,
// since JUCE owns and replaces the installed object as a whole.
void useGermanJuceTexts()
{
    // Null when no translation has been installed yet; both the early return and the merge below
    // test for that.
    auto* current = juce::LocalisedStrings::getCurrentMappings();

    // Set already, by an earlier call or by the host's own translation.
    if (current != nullptr && current->translate ("Cancel") != "Cancel")
        return;

    // The second argument is false, so the English keys are matched with their case as written.
    // The table is read as UTF-8, so its non-ASCII German letters survive.
    const juce::LocalisedStrings german (juce::String::fromUTF8 (germanTexts), false);
    // The current mappings are copied, not reused, because setCurrentMappings deletes the object
    // it replaces, which would leave current dangling. With no mappings in use, the German set
    // itself is the start.
    auto merged = std::make_unique<juce::LocalisedStrings> (current != nullptr ? *current : german);

    // Only needed when the copy came from existing mappings; otherwise merged already holds
    // exactly the German texts.
    if (current != nullptr)
        merged->addStrings (german);

    // Ownership passes to JUCE through release(), so the unique_ptr must not delete it. From here
    // on, the old object that current pointed to is gone.
    juce::LocalisedStrings::setCurrentMappings (merged.release());
}
} // namespace processor
