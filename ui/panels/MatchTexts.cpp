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

Row referenceRow (bool loading, bool valid, const juce::String& name, float lufs)
{
    if (loading)
        return { juce::String::fromUTF8 ("wird analysiert \xe2\x80\xa6"), valid };

    if (valid)
        return { name + juce::String::fromUTF8 (" \xc2\xb7 ") + juce::String (lufs, 1) + " LUFS", true };

    return { "keine", false };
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

float instructionsTop (const ui::PlotArea& plot, float preferredTop, float blockWidth, float blockHeight,
                       const std::vector<std::vector<juce::Point<float>>>& curves)
{
    constexpr float clearance = 6.0f; // between the text and a curve
    const float left = plot.x + 0.5f * (plot.w - blockWidth) - clearance;

    const auto isFree = [&] (float top)
    {
        const juce::Rectangle<float> block (left, top - clearance, blockWidth + 2.0f * clearance, blockHeight + 2.0f * clearance);

        for (const auto& points : curves)
            for (size_t i = 1; i < points.size(); ++i)
                if (block.intersects (juce::Line<float> (points[i - 1], points[i])))
                    return false;

        return true;
    };

    // Tried from the preferred place outwards, a pixel at a time, alternately up and down.
    const float highest = plot.y, lowest = plot.y + plot.h - blockHeight;

    for (float distance = 0.0f; preferredTop - distance >= highest || preferredTop + distance <= lowest; distance += 1.0f)
    {
        for (const float top : { preferredTop - distance, preferredTop + distance })
            if (top >= highest && top <= lowest && isFree (top))
                return top;
    }

    return preferredTop;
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

        if (std::abs (gain) > 0.01f && centre < 0.45 * sampleRate)
            bells.push_back ({ centre, gain });
    }

    return bells;
}
} // namespace match
