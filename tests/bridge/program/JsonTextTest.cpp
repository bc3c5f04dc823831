#include "bridge/program/JsonText.h"

#include <gtest/gtest.h>

namespace
{
    // True when every escape in the JSON text is one that strict JSON readers accept and no raw
    // control character appears. JUCE writes only valid structure otherwise, so this is the part
    // that can go wrong.
    bool hasOnlyStrictEscapes (const juce::String& json)
    {
        for (auto p = json.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (c < 0x20 && c != '\r' && c != '\n') // line ends of the multi-line form lie between tokens
                return false;

            if (c == '\\')
            {
                const auto escaped = p.getAndAdvance();

                if (! juce::String ("\"\\/bfnrtu").containsChar (escaped))
                    return false;
            }
        }

        return true;
    }
} // namespace

TEST (JsonText, EveryControlCharacterIsWrittenAsStrictJsonAndReadsBackUnchanged)
{
    juce::String text ("Klingel:");

    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        text += juce::String::charToString (c);

    text += "\\a bleibt Backslash-a, " + juce::String::fromUTF8 ("Brücke »aktiv«");

    auto* object = new juce::DynamicObject();
    object->setProperty ("text\a", text);
    const juce::var value (object);

    for (const bool oneLine : { true, false })
    {
        const auto json = bridge::toJson (value, oneLine);

        EXPECT_TRUE (hasOnlyStrictEscapes (json)) << json;
        EXPECT_TRUE (json.contains ("\\u0007"));
        EXPECT_TRUE (json.contains ("\\\\a bleibt")); // an escaped backslash before 'a' is left alone

        const auto back = juce::JSON::parse (json);
        EXPECT_EQ (back.getProperty ("text\a", {}).toString(), text);
    }

    EXPECT_FALSE (bridge::toJson (value, true).contains ("\n"));
}

TEST (JsonText, InvalidUtf8BytesBecomeReplacementCharactersAndValidTextStaysAsItIs)
{
    const juce::String replacement = juce::String::charToString (0xfffd);

    const struct
    {
        std::string bytes;
        juce::String expected;
    } cases[] = {
        { "plain", "plain" },
        { "Br\xc3\xbc" "cke \xc2\xbb" "a\xc2\xab", juce::String::fromUTF8 ("Brücke »a«") },
        { "\xf0\x9f\x8e\x9a", juce::String::fromUTF8 ("\xf0\x9f\x8e\x9a") },
        { "a\xff" "b", "a" + replacement + "b" },
        { "a\xc3", "a" + replacement },                                  // cut off at the end
        { "\xc3(\"x\"", replacement + "(\"x\"" },                        // must not swallow the quote
        { "\xc0\xaf", replacement + replacement },                       // overlong form of '/'
        { "\xed\xa0\x80", replacement + replacement + replacement },     // a lone surrogate
        { "\xf4\x90\x80\x80", replacement + replacement + replacement + replacement }, // beyond U+10FFFF
    };

    for (const auto& c : cases)
        EXPECT_EQ (bridge::decodeUtf8 (c.bytes.data(), c.bytes.size()), c.expected) << c.bytes;
}
