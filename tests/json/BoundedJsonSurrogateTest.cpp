#include "json/BoundedJson.h"

#include <gtest/gtest.h>

#include <string>

// Half of a UTF-16 pair written as an escape is read as U+FFFD, wherever it stands, and a whole
// pair still reads as its one character.
namespace
{
    const juce::String replacement = juce::String::charToString ((juce::juce_wchar) 0xfffd);
    const juce::String grinning = juce::String::charToString ((juce::juce_wchar) 0x1f600);

    juce::String expectedText (std::initializer_list<juce::String> pieces)
    {
        juce::String text;

        for (const auto& piece : pieces)
            text += piece;

        return text;
    }
} // namespace

TEST (BoundedJsonSurrogates, LoneHalvesOfAPairReadAsReplacementCharacters)
{
    const auto r = replacement;
    const struct
    {
        const char* escaped; // the inside of a JSON string
        juce::String expected;
    } cases[] = {
        { R"(Lachen \ud83d)", expectedText ({ "Lachen ", r }) },                 // high half at the end, as a cut text ends
        { R"(\ud83d)", r },
        { R"(\ud83d\u0041)", expectedText ({ r, "A" }) },                        // high half before an escape that is no low half
        { R"(\ud83dx\ude00)", expectedText ({ r, "x", r }) },                    // the halves apart
        { R"(\ud83d\n)", expectedText ({ r, "\n" }) },                           // high half before another escape
        { R"(\udc00)", r },                                                      // low half alone
        { R"(a\udc00b\uDFFF)", expectedText ({ "a", r, "b", r }) },
        { R"(\ude00\ud83d)", expectedText ({ r, r }) },                          // the pair the wrong way round
        { R"(\ud83d\ude00)", grinning },                                         // a whole pair
        { R"(\uD83D\uDE00)", grinning },
        { R"(\ud83d\ud83d)", expectedText ({ r, r }) },                          // high after high
        { R"(\ud83d\ud83d\ude00)", expectedText ({ r, grinning }) },
        { R"(\\ud83d)", "\\ud83d" },                                             // an escaped backslash, then plain letters
        { R"(\\\ud83d)", expectedText ({ "\\", r }) },
        { R"(\u00e4\ufffd)", expectedText ({ juce::String::charToString (0xe4), r }) },
    };

    for (const auto& c : cases)
    {
        // In a value, as a member name and in the outer object a caller scans for its token.
        const auto text = std::string (R"({"t": ")") + c.escaped + R"(", ")" + c.escaped + R"(": [")" + c.escaped + R"("]})";
        const auto result = bridge::readBoundedJson (text.data(), text.size());

        ASSERT_TRUE (result.ok()) << c.escaped << ": " << result.error;
        EXPECT_EQ (result.value["t"].toString(), c.expected) << c.escaped;
        EXPECT_EQ (result.value[juce::Identifier (c.expected)][0].toString(), c.expected) << c.escaped;

        const auto scan = bridge::scanBoundedJson (text.data(), text.size(), "t");
        ASSERT_TRUE (scan.ok()) << c.escaped;
        EXPECT_EQ (juce::String::fromUTF8 (scan.memberText.data(), (int) scan.memberText.size()), c.expected) << c.escaped;
    }
}

TEST (BoundedJsonSurrogates, ErrorsAfterALoneHalfKeepTheirPlace)
{
    // The replacement has the length of the escape it replaces, so a fault further on is reported
    // at its own byte.
    const std::string text = R"(["\ud83d", "\ud83d\u12"])";
    const auto result = bridge::readBoundedJson (text.data(), text.size());

    EXPECT_FALSE (result.ok());
    EXPECT_TRUE (result.error.contains ("\\u-Folge")) << result.error;
    EXPECT_EQ (result.errorOffset, text.find ("\\u12"));
}
