#include "ui/panels/MatchTexts.h"

#include <cmath>

namespace match
{
namespace
{
    /** Every spelling of the text with each letter in lower or upper case, lower case first. */
    juce::StringArray caseVariants (const juce::String& text)
    {
        juce::StringArray variants { juce::String() };

        for (const auto c : text)
        {
            juce::StringArray next;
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

juce::StringArray referenceExtensions()
{
    return { "wav", "aif", "aiff", "flac", "mp3", "ogg" };
}

juce::String referenceFilePatterns()
{
    juce::StringArray patterns;

    for (const auto& extension : referenceExtensions())
        for (const auto& spelling : caseVariants (extension))
            patterns.add ("*." + spelling);

    return patterns.joinIntoString (";");
}

juce::File referenceStartFolder()
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    return music.isDirectory() ? music : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

bool isChosenReference (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty();
}

juce::String learnButtonText (bool learning)
{
    return learning ? "Lernen beenden" : "Quelle lernen";
}

Row referenceRow (bool loading, bool valid, const juce::String& name, float lufs, const juce::String& error)
{
    if (loading)
        return { juce::String::fromUTF8 ("wird analysiert \xe2\x80\xa6"), valid, false };

    if (error.isNotEmpty())
        return { error, false, true };

    if (valid)
        return { name + juce::String::fromUTF8 (" \xc2\xb7 ") + juce::String (lufs, 1) + " LUFS", true, false };

    return { "keine", false, false };
}

Row sourceRow (bool learning, bool valid)
{
    if (learning)
        return { juce::String::fromUTF8 ("lernt \xe2\x80\xa6 (Song abspielen)"), valid, false };

    return { valid ? "gelernt" : "noch nicht gelernt", valid, false };
}

std::vector<ui::CurveBell> correctionBells (const std::atomic<float> (&gainsDb)[bandCurveSize], double sampleRate)
{
    std::vector<ui::CurveBell> bells;

    for (int i = 0; i < bandCurveSize; ++i)
    {
        const float gain = gainsDb[i].load();
        const double centre = bandCentreHz (i);

        if (std::abs (gain) > 0.01f && centre < 0.45 * sampleRate)
            bells.push_back ({ centre, gain });
    }

    return bells;
}
} // namespace match
