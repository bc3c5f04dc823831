#pragma once

#include "assistant/TargetCurve.h"

#include <vector>

// The store of learned target curves: one JSON file per curve in the user's application data
// ("Brannvik Audio/Glanzwerk/Zielkurven"), listed, loaded, named uniquely and saved crash-safely.
// Free functions without locks; callers serialise access to one file.
namespace targets
{
    /** The curve folder; an invalid juce::File when the system names no application-data folder. */
    juce::File curveFolder();

    /** The legal file name of the name with every "." replaced by "_", plus ".json"
        ("_.json" when no legal character is left, so the file is never hidden). */
    juce::String curveFileName (const juce::String& name);

    /** One listed curve: the name stored in it and the file it was read from. Two entries may
        share a name (a name changed by hand in its file), never a file. */
    struct StoredCurve
    {
        juce::String name;
        juce::File file;
    };

    /** The file that saveCurve writes for the name; invalid when there is no curve folder. */
    juce::File curveFile (const juce::String& name);

    /** The same inside a curve folder found before: finding the folder reads the system's
        folder settings from disk. */
    juce::File curveFileIn (const juce::File& folder, const juce::String& name);

    /** The curve's file exists. */
    bool curveExists (const juce::String& name);

    /** Reads the curve's file into out (a file that does not parse gives an empty curve).
        False when the file is missing or a folder, leaving out unchanged, or when the curve
        read has no name. */
    bool loadCurve (const juce::String& name, Curve& out);

    /** Writes the curve's file through a hidden temporary file in the same folder that then
        replaces the old file, with CR LF line ends. Refuses (false) when the file belongs to a
        curve of another name, so two names that share a file name never overwrite each other;
        false too when the file cannot be written or moved, and the old file stays. */
    bool saveCurve (const Curve& curve);

    /** Reads one curve file into out, as loadCurve does for a name. */
    bool loadCurveFile (const juce::File& file, Curve& out);

    /** Writes the curve to this file in the way saveCurve does, with the same refusal when the
        file holds a curve of another name. */
    bool saveCurveToFile (const Curve& curve, const juce::File& file);

    /** How long a listing waits for one curve file to answer (a share that stopped answering). */
    constexpr int curveAnswerMs = 1000;

    /** What a listing of the curve folder found: the curves, and the files that did not answer. */
    struct CurveListing
    {
        std::vector<StoredCurve> curves;
        juce::Array<juce::File> silentFiles; // in folder order
    };

    /** The curves of the folder with their files, in the order and with the exclusions of
        listCurves. A file that gives no answer within answerMs (its stat or its read stalls) is
        left out and named in silentFiles: the stalled call goes on, on a thread of its own that
        nobody waits for, and the other files are read meanwhile. Only the folder's listing is
        asked for before the wait begins, never a file. */
    CurveListing listCurveFolder (int answerMs = curveAnswerMs);

    /** The curves of listCurveFolder. */
    std::vector<StoredCurve> listStoredCurves();

    /** The names of the curve files directly in the folder, in natural order ignoring case.
        Hidden files, files that do not parse or are too large, files without a name and files
        that do not answer within curveAnswerMs are left out. */
    juce::StringArray listCurves();

    /** wanted trimmed and cut to 40 characters ("Meine Zielkurve" when empty), followed by " 2",
        " 3", … while a listed curve has that name ignoring case or its file name is taken (also
        by a file that did not answer). */
    juce::String uniqueCurveName (const juce::String& wanted);
} // namespace targets
