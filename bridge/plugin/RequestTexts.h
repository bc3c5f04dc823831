/*
 * Constants only: each is a pointer to a UTF-8 literal with static storage, so handing one out
 * never copies or frees anything. Several are fragments that read as a sentence only with a value
 * between them, so their leading and trailing spaces and punctuation matter. version is bound to
 * glanzwerk::version, so it follows the build's version header.
 */
#pragma once

#include "GlanzwerkVersion.h"

#include <juce_core/juce_core.h>

// German texts of the AI client's requests: fixed notes in the replies, error messages and the
// log lines the request handlers write. Kept as UTF-8 literals; `bridge::text` turns one into a
// juce::String.
namespace bridge::texts
{
    // "info"
    constexpr const char* pluginName = "Glanzwerk";
    constexpr const char* maker = "Brannvik Audio";
    constexpr const char* version = glanzwerk::version;
    constexpr const char* ownCurveHint = "Vom Nutzer aus seinen Lieblings-Masters gelernt. Als Klangziel 'Eigene Zielkurve', "
                                         "als Lautheit 'Wie eigene Zielkurve'.";

    // "analyse"
    constexpr const char* quietSignalHint = "Gerade läuft kaum Signal. Spektrum und Lautheit sind erst aussagekräftig, "
                                            "wenn Musik spielt (DAW starten).";
    constexpr const char* gainReductionHint = "Gain-Reduktion: Spitze der letzten Sekunden, negativ = Regelung";
    // Defines the sign of the spectrum values for the client: a band 3 dB above its target shows
    // abweichung +3.
    constexpr const char* spectrumHint = "Pegel relativ zum Mittel 200 Hz–5 kHz; rosa Rauschen wäre überall 0. "
                                         "abweichung = pegel - ziel (positiv = zu viel).";
    // Together with ownCurveTargetClose, it quotes a curve name: "Warm" gives "Eigene Zielkurve
    // »Warm«".
    constexpr const char* ownCurveTargetOpen = "Eigene Zielkurve »";
    constexpr const char* ownCurveTargetClose = "«";
    constexpr const char* stereoHint = "0 dB = so viel Seite wie Mitte (sehr breit), unter -20 dB fast mono";
    constexpr const char* sourceFile = "Datei";
    constexpr const char* sourceSidechain = "Sidechain";
    constexpr const char* referencePlayerHint = "Referenzsongs zum Vergleich; der Nutzer hört sie über den Umschalter "
                                                "Master | Original | Referenz.";

    // "einstellungen"
    constexpr const char* unknownModule = "Unbekanntes Modul. Erlaubt: global, ";
    // The type indices are written into the literal; they are not taken from the EQ's own type
    // list.
    constexpr const char* eqBandHint = "Neues EQ-Band: eq_bN_used = 1 und dazu type, freq, gain, q setzen. Typen (Index): "
                                       "0 Glocke, 1 Low Shelf, 2 High Shelf, 3 Low Cut, 4 High Cut, 5 Notch, 6 Bandpass.";
    constexpr const char* switchKind = "schalter (0/1)";

    // "aendern"
    constexpr const char* unknownOrLocked = "unbekannt oder gesperrt: ";
    // Prefix, parameter id, invalidValueOpen, value and invalidValueClose give, for example,
    // "ungültiger Wert für gain: »abc«".
    constexpr const char* invalidValuePrefix = "ungültiger Wert für ";
    constexpr const char* invalidValueOpen = ": »";
    constexpr const char* invalidValueClose = "«";
    constexpr const char* invalidTextPrefix = "ungültiger Text für ";
    // Begins with a full stop that closes the sentence before it.
    constexpr const char* allowedTexts = ". Erlaubt: ";
    // The leading space lets it follow a quoted value directly.
    constexpr const char* notANumber = " ist keine Zahl";
    // Sits between two bounds, for example "-12 bis 12".
    constexpr const char* rangeTo = " bis ";
    constexpr const char* unknownOrderModule = "unbekanntes Modul in reihenfolge: ";
    constexpr const char* nothingToChange = "Keine Änderung: alle Werte stehen schon so.";
    // Separates several skipped entries within one message.
    constexpr const char* skipSeparator = "; ";

    // "assistent_starten" / "assistent_status"
    constexpr const char* unknownTargetPrefix = "Unbekannter Wert fuer ";
    // Same text as allowedTexts, kept as a separate constant for the assistant requests.
    constexpr const char* unknownTargetAllowed = ". Erlaubt: ";
    constexpr const char* intensityAllowed = "0 bis 100";
    // The 15 s in this text is fixed wording, not read from the assistant.
    constexpr const char* listeningHint = "Der Assistent hört nur zu, solange Musik läuft (15 s ohne Stille).";

    // Snapshots
    constexpr const char* nameMissing = "Name fehlt";
    // With a name and snapshotSavedClose it reads "Schnappschuss »Name« gespeichert".
    constexpr const char* snapshotOpen = "Schnappschuss »";
    constexpr const char* snapshotSavedClose = "« gespeichert";
    // The trailing space leaves room for more text after the closing quote.
    constexpr const char* snapshotLoadClose = "« laden. ";
    constexpr const char* snapshotNotFound = "Schnappschuss nicht gefunden. Vorhanden: ";
    constexpr const char* noSnapshots = "keine";

    // "referenz_laden"
    constexpr const char* fileNotFound = "Datei nicht gefunden (absoluten Pfad angeben)";
    // The listed formats are fixed wording, not built from audioFile::songFileExtensions.
    constexpr const char* wrongFileType = "Nur WAV, AIFF, FLAC, MP3 oder OGG";
    constexpr const char* referenceLoadingLog = "Referenz wird geladen: ";
    // Points the client to poll analyse until referenz.wird_analysiert turns false.
    constexpr const char* referenceStarted = "wird analysiert – danach mit analyse prüfen (referenz.wird_analysiert = false)";
} // namespace bridge::texts
