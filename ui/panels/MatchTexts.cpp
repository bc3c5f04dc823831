/*
 * Derives the Match panel's texts and small decisions from plain values, with no component
 * involved. It builds the dialog's wildcard list from every case spelling of each song extension,
 * finds the start folder, and words the learn button and the reference, failure and source rows.
 * fitReferenceRow shortens the reference row with a measuring function supplied by the caller.
 * correctionBells picks the band gains the correction line draws.
 */
#include "ui/panels/MatchTexts.h"

#include "audiofiles/AudioFileDecoder.h"

#include <cmath>

namespace match
{
namespace
{
    /** Every spelling of the text with each letter in lower or upper case, lower case first. */
    juce::StringArray caseVariants (const juce::String& text)
    {
        // Starts from one empty spelling. Each letter with distinct cases doubles the count: "wav"
        // gives 8 spellings, "flac" 16.
        juce::StringArray variants { juce::String() };

        for (const auto c : text)
        {
            juce::StringArray next;
            // A character without case, such as a digit, adds just one spelling: "mp3" gives 4.
            const auto lower = juce::CharacterFunctions::toLowerCase (c), upper = juce::CharacterFunctions::toUpperCase (c);

            for (const auto& start : variants)
            {
                next.add (start + juce::String::charToString (lower));
                if (upper != lower)
                    next.add (start + juce::String::charToString (upper));
            }

            variants = next;
        }

        return variants;
    }
} // namespace

juce::String referenceFilePatterns()
{
    juce::StringArray patterns;

    for (const auto& extension : audioFile::songFileExtensions())
        for (const auto& spelling : caseVariants (extension))
            patterns.add ("*." + spelling);

    return patterns.joinIntoString (";");
}

juce::File referenceStartFolder()
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    // Falls back to the home folder when the music folder is missing.
    return music.isDirectory() ? music : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

bool isChosenReference (const juce::File& file)
{
    // Only a non-empty path is required; a cancelled dialog yields no file at all.
    return file.getFullPathName().isNotEmpty();
}

juce::String learnButtonText (bool learning)
{
    return learning ? "Lernen beenden" : "Quelle lernen";
}

Row referenceRow (bool loading, bool valid, const juce::String& name, float lufs)
{
    // While loading, the row stays bright if a reference is still in use.
    if (loading)
        return { juce::String::fromUTF8 ("wird analysiert \xe2\x80\xa6"), valid };

    if (valid)
        return { referenceRowParts (name, lufs).whole(), true };

    return { "keine", false };
}

ReferenceRowParts referenceRowParts (const juce::String& shownName, float lufs)
{
    const auto [name, note] = audioFile::texts::nameAndNote (shownName);
    // The loudness has one decimal: −14.83 reads "· -14.8 LUFS"; the note gets brackets only when
    // one exists.
    return { name, note.isEmpty() ? juce::String() : " (" + note + ")", juce::String::fromUTF8 (" \xc2\xb7 ") + juce::String (lufs, 1) + " LUFS" };
}

ReferenceRowParts fitReferenceRow (const ReferenceRowParts& parts, float width, const std::function<float (const juce::String&)>& measure)
{
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const auto fits = [&] (const ReferenceRowParts& p) { return measure (p.whole()) <= width; };

    if (fits (parts))
        return parts;

    // The name loses characters from its middle; its end keeps the extension and a few before it
    // ("…_24bit.wav"), where versions of the same song differ.
    auto fitted = parts;
    const int length = parts.name.length();
    const int dot = parts.name.lastIndexOfChar ('.');
    const int extension = dot >= 0 ? length - dot : 0;
    // Keeps the extension with its dot, if it is 6 characters or fewer, plus 6 more. "x_24bit.wav"
    // keeps "_24bit.wav".
    const int endKept = (extension <= 6 ? extension : 0) + 6;

    for (int kept = length - 1; kept >= 0; --kept)
    {
        // Of the kept characters, about a third stay at the front and the rest at the end, up to
        // endKept. For example, kept 12 gives tail 8 and head 4; kept 0 leaves a lone "…".
        const int tail = juce::jmin (kept * 2 / 3, endKept);
        fitted.name = parts.name.substring (0, kept - tail) + ellipsis + parts.name.substring (length - tail);

        if (fits (fitted))
            return fitted;
    }

    // Then the note, from its end, inside its brackets.
    if (parts.note.isNotEmpty())
    {
        // The text between " (" and ")".
        const auto inside = parts.note.substring (2, parts.note.length() - 1);

        for (int kept = inside.length() - 1; kept >= 0; --kept)
        {
            // trimEnd keeps a space out of the spot before the ellipsis; kept 0 gives " (…)".
            fitted.note = " (" + inside.substring (0, kept).trimEnd() + ellipsis + ")";

            if (fits (fitted))
                return fitted;
        }
    }

    // Nothing fitted: the note is dropped, the name stays a lone "…", and the loudness is kept
    // even if it is still too wide.
    fitted.note.clear();
    return fitted;
}

juce::String referenceFailure (bool loading, bool valid, const juce::String& name, const juce::String& error)
{
    if (loading || error.isEmpty())
        return {};

    if (! valid)
        return error;

    // The curve and the correction still come from the earlier reference: say so, by its name.
    return error + (error.endsWithChar ('.') ? " " : ". ") + juce::String::fromUTF8 ("In Gebrauch bleibt \xc2\xbb") + name
           + juce::String::fromUTF8 ("\xc2\xab.");
}

Row sourceRow (bool learning, bool valid)
{
    if (learning)
        return { juce::String::fromUTF8 ("lernt \xe2\x80\xa6 (Song abspielen)"), valid };

    return { valid ? "gelernt" : "noch nicht gelernt", valid };
}

std::vector<ui::CurveBell> correctionBells (const std::atomic<float> (&gainsDb)[bandCurveSize], double sampleRate)
{
    std::vector<ui::CurveBell> bells;

    for (int i = 0; i < bandCurveSize; ++i)
    {
        const float gain = gainsDb[i].load();
        const double centre = bandCentreHz (i);

        // At 48 kHz, bands centred at or above 21 600 Hz are left out, as are gains within ±0.01
        // dB.
        if (std::abs (gain) > 0.01f && centre < 0.45 * sampleRate)
            bells.push_back ({ centre, gain });
    }

    return bells;
}
} // namespace match
