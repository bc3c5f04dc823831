/*
 * Checks the ValueText functions that turn parameter values into display text and read typed text
 * back. The formatting test runs every function on a table of values and expected strings. The
 * parse tests cover three readers. parseValue reads any number with its unit. parseWholeValue
 * accepts only a number followed by at most the parameter's own unit. parseHertz reads frequencies
 * and gives 0 for text it cannot read. unitOf returns the unit that follows the number in a shown
 * text.
 */
#include "processor/ValueText.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ValueText;

namespace
{
    struct TextCase
    {
        // Only the function's name, printed when a case fails.
        const char* function;
        // A std::function lets free functions of the same shape share one table.
        std::function<juce::String (float)> format;
        float value;
        const char* expected;
    };

    // Precision follows the rounded value. 999.9 Hz rounds to 1000 and so moves to "1.00 kHz", and
    // 9999 Hz becomes "10.0 kHz". 9.99 ms rounds to 10 and loses its decimal. Values that round to
    // zero carry no sign, as in -0.04 dB giving "0.0 dB" and 0.4 % giving "0 %".
    const TextCase textCases[] = {
        { "formatDecibels", formatDecibels, 0.04f, "0.0 dB" },
        { "formatDecibels", formatDecibels, -0.04f, "0.0 dB" },
        { "formatDecibels", formatDecibels, 12.0f, "+12.0 dB" },
        { "formatDecibels", formatDecibels, -3.0f, "-3.0 dB" },
        { "formatPercent", formatPercent, 74.6f, "75 %" },
        { "formatSignedPercent", formatSignedPercent, 30.0f, "+30 %" },
        { "formatSignedPercent", formatSignedPercent, 0.0f, "0 %" },
        { "formatSignedPercent", formatSignedPercent, 0.4f, "0 %" },
        { "formatSignedPercent", formatSignedPercent, 0.6f, "+1 %" },
        { "formatSignedPercent", formatSignedPercent, -20.0f, "-20 %" },
        { "formatMilliseconds", formatMilliseconds, 2.5f, "2.5 ms" },
        { "formatMilliseconds", formatMilliseconds, 10.0f, "10 ms" },
        { "formatMilliseconds", formatMilliseconds, 150.0f, "150 ms" },
        { "formatHertz", formatHertz, 440.0f, "440 Hz" },
        { "formatHertz", formatHertz, 1000.0f, "1.00 kHz" },
        { "formatHertz", formatHertz, 12500.0f, "12.5 kHz" },
        { "formatHertz", formatHertz, 999.4f, "999 Hz" },
        { "formatHertz", formatHertz, 999.9f, "1.00 kHz" },
        { "formatHertz", formatHertz, 9999.0f, "10.0 kHz" },
        { "formatHertz", formatHertz, 9960.0f, "9.96 kHz" },
        { "formatMilliseconds", formatMilliseconds, 9.99f, "10 ms" },
        { "formatQ", formatQ, 0.707f, "0.71" },
        { "formatQ", formatQ, 12.0f, "12.0" },
        { "formatRatio", formatRatio, 2.0f, "2.0:1" },
        { "formatRatio", formatRatio, 12.5f, "12.5:1" },
        { "formatRatio", formatRatio, 20.0f, "20:1" },
        { "formatTilt", formatTilt, 0.0f, "0.0 dB/Okt" },
        { "formatTilt", formatTilt, 1.5f, "+1.5 dB/Okt" },
        { "formatTilt", formatTilt, -1.5f, "-1.5 dB/Okt" },
        { "formatCharacter", formatCharacter, 5.0f, "5.0" },
    };
} // namespace

TEST (ValueText, EachFunctionWritesTheValueInItsUnitAndPrecision)
{
    // Every case runs even after a failure, and the streamed text names the function and input.
    for (const auto& c : textCases)
        EXPECT_EQ (c.format (c.value), juce::String (c.expected)) << c.function << " (" << c.value << ")";
}

TEST (ValueText, FrequencyTextReadsBackWithItsUnit)
{
    EXPECT_FLOAT_EQ (parseHertz ("440 Hz"), 440.0f);
    // A "kHz" or bare "k" suffix multiplies by 1000, and a number with no unit is taken as hertz.
    EXPECT_FLOAT_EQ (parseHertz ("1.20 kHz"), 1200.0f);
    EXPECT_FLOAT_EQ (parseHertz ("12.5k"), 12500.0f);
    EXPECT_FLOAT_EQ (parseHertz ("80"), 80.0f);
}

TEST (ValueText, EveryShownTextReadsBackAndUnreadableTextReadsAsNothing)
{
    // With thousands set, a k or kHz suffix scales by 1000. Without it, "2.5 kHz" reads as 2.5. A
    // comma counts as the decimal point, and a non-ASCII dash before the number reads as a minus.
    struct Case { const char* text; bool thousands; std::optional<float> expected; };
    const Case cases[] = {
        { "+3.0 dB", false, 3.0f },      { "-3,5 dB", false, -3.5f },   { "\xe2\x88\x92" "2.4 dB", false, -2.4f },
        { "\xe2\x80\x93" "6 dB", false, -6.0f }, { "75 %", false, 75.0f }, { "+30 %", false, 30.0f },
        { "2,5 ms", false, 2.5f },       { "150 ms", false, 150.0f },   { "12.5:1", false, 12.5f },
        { "+1.5 dB/Okt", false, 1.5f },  { "0,71", false, 0.71f },      { ".5", false, 0.5f },
        { "2.5 kHz", true, 2500.0f },    { "2,5 kHz", true, 2500.0f },  { "1.2k", true, 1200.0f },
        { "440 Hz", true, 440.0f },      { "2.5 kHz", false, 2.5f },    { "  80  ", true, 80.0f },
        { "abc", true, std::nullopt },   { "", false, std::nullopt },   { "kHz", true, std::nullopt },
        { "-", false, std::nullopt },    { "+ dB", false, std::nullopt }, { ".", false, std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto value = parseValue (juce::String::fromUTF8 (c.text), c.thousands);
        // ASSERT rather than EXPECT, so a missing value is never dereferenced below.
        ASSERT_EQ (value.has_value(), c.expected.has_value()) << c.text;

        if (value)
        {
            EXPECT_FLOAT_EQ (*value, *c.expected) << c.text;
        }
    }

    // parseHertz has no empty result, so unreadable text reads as 0.
    EXPECT_FLOAT_EQ (parseHertz ("unsinn"), 0.0f);
}

TEST (ValueText, AWholeValueIsANumberWithAtMostItsOwnUnit)
{
    struct Case { const char* text; const char* unit; bool thousands; std::optional<float> expected; };
    // The unit compares without case ("DB" matches "dB"), and spaces around the text are dropped.
    // Text after the unit, exponent notation, a second comma, a newline or a different unit all
    // give nothing. With the unit "Hz" and thousands set, "3k" reads as 3000, but under "dB" it is
    // refused. An empty unit refuses any unit at all.
    const Case cases[] = {
        { "-3,5 dB", "dB", false, -3.5f },   { "+2.5 DB", "dB", false, 2.5f },     { " 4 ", "dB", false, 4.0f },
        { "\xe2\x88\x92" "1,5 dB", "dB", false, -1.5f },                          { "4:1", ":1", false, 4.0f },
        { "1,5 kHz", "Hz", true, 1500.0f },  { "800 Hz", "Hz", true, 800.0f },     { "3k", "Hz", true, 3000.0f },
        { "1,5", "Hz", true, 1.5f },         { "0,71", "", false, 0.71f },
        // A phrase, another notation or another unit is no number of this parameter.
        { "3 dB lauter", "dB", false, std::nullopt }, { "1e1", "dB", false, std::nullopt },
        { "2 kHz", "dB", false, std::nullopt },       { "3k", "dB", false, std::nullopt },
        { "lauter", "dB", false, std::nullopt },      { "3 %", "dB", false, std::nullopt },
        { "3 Hz", "", false, std::nullopt },          { "1,5 kHz mehr", "Hz", true, std::nullopt },
        { "1,5,0", "Hz", true, std::nullopt },        { "3 dB\n4", "dB", false, std::nullopt },
        { "", "dB", false, std::nullopt },            { "dB", "dB", false, std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto value = parseWholeValue (juce::String::fromUTF8 (c.text), c.unit, c.thousands);
        ASSERT_EQ (value.has_value(), c.expected.has_value()) << c.text << " (" << c.unit << ")";

        if (value)
        {
            EXPECT_FLOAT_EQ (*value, *c.expected) << c.text;
        }
    }

    // The unit is whatever follows the number, and it is empty when nothing does.
    EXPECT_EQ (unitOf ("+3.0 dB"), "dB");
    EXPECT_EQ (unitOf ("12.5:1"), ":1");
    EXPECT_EQ (unitOf ("0.71"), "");
}
