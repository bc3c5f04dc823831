#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/InstanceProtocol.h"
#include "bridge/plugin/LineFraming.h"

#include <gtest/gtest.h>

using bridge::JsonShape;

namespace
{
    const juce::String token = "0123456789abcdef0123456789abcdef0123456789abcdef";

    JsonShape shapeOf (const std::string& text) { return bridge::checkJsonShape (text.data(), text.size()); }
} // namespace

TEST (JsonShape, AcceptsWhatTheWriterProducesAndRefusesWhatTheParserCannotTakeSafely)
{
    const struct
    {
        std::string text;
        JsonShape expected;
    } cases[] = {
        { R"({"token": "x", "methode": "info", "parameter": {}})", JsonShape::valid },
        { R"({"a": [1, -2.5, 3e-7, 1E+308, true, false, null, "s\"\\\n\u00e4\a"]})", JsonShape::valid },
        { "  [ ]  ", JsonShape::valid },
        { R"({"a": 'einfach'})", JsonShape::valid },
        { "{\"a\": \"\xc3\xa4\"}", JsonShape::valid },
        { "", JsonShape::malformed },
        { "hallo", JsonShape::malformed },
        { "42", JsonShape::malformed },
        { R"("text")", JsonShape::malformed },
        { "{", JsonShape::malformed },
        { "[-", JsonShape::malformed },        // the parser would read past the end here
        { "[-]", JsonShape::malformed },
        { "[1.]", JsonShape::malformed },
        { "[1e]", JsonShape::malformed },
        { "[1,]", JsonShape::malformed },
        { "{\"a\" 1}", JsonShape::malformed },
        { "{'a': 1}", JsonShape::malformed },
        { "{\"a\": 1} x", JsonShape::malformed },
        { "[\"\\u12\"]", JsonShape::malformed },
        { "[\"offen", JsonShape::malformed },
        { "[\"ende\\", JsonShape::malformed },
        { "[tru]", JsonShape::malformed },
        { "[1] [2]", JsonShape::malformed },
        { "[123456789012345678]", JsonShape::valid },
        { "[1234567890123456789]", JsonShape::numberTooLong },
        { "[-1234567890123456789.5]", JsonShape::numberTooLong },
        { "[1e9999]", JsonShape::valid },
        { "[1e10000]", JsonShape::numberTooLong },
        { "[0.12345678901234567890123456789]", JsonShape::valid },
    };

    for (const auto& c : cases)
        EXPECT_EQ (shapeOf (c.text), c.expected) << c.text;
}

TEST (JsonShape, LimitsNestingWithoutRecursing)
{
    const auto nested = [] (int depth) { return std::string ((size_t) depth, '[') + std::string ((size_t) depth, ']'); };

    EXPECT_EQ (shapeOf (nested (bridge::maxJsonNesting)), JsonShape::valid);
    EXPECT_EQ (shapeOf (nested (bridge::maxJsonNesting + 1)), JsonShape::nestedTooDeeply);
    EXPECT_EQ (shapeOf (std::string (100000, '[')), JsonShape::nestedTooDeeply);
    EXPECT_EQ (shapeOf (std::string (50000, '{')), JsonShape::malformed); // an object needs a key first

    std::string objects;

    for (int i = 0; i < 1000; ++i)
        objects += "{\"a\":";

    EXPECT_EQ (shapeOf (objects), JsonShape::nestedTooDeeply);
}

TEST (TokensMatch, OnlyTheExactTokenMatches)
{
    EXPECT_TRUE (bridge::tokensMatch (token, token));
    EXPECT_FALSE (bridge::tokensMatch (token.toUpperCase(), token));
    EXPECT_FALSE (bridge::tokensMatch (token.dropLastCharacters (1), token));
    EXPECT_FALSE (bridge::tokensMatch (token + "0", token));
    EXPECT_FALSE (bridge::tokensMatch ({}, token));
    EXPECT_FALSE (bridge::tokensMatch ({}, {}));  // a bridge without a token lets nobody in
    EXPECT_FALSE (bridge::tokensMatch ("x", {}));
}

TEST (RequestLine, IsCheckedBeforeItReachesTheMessageThread)
{
    const auto denied = bridge::text (bridge::texts::accessDenied);
    const auto line = [] (const juce::String& json) { return json.toStdString(); };

    const struct
    {
        std::string bytes;
        juce::String expectedError; // empty: accepted
    } cases[] = {
        { line (R"({"methode": "info"})"), denied },
        { line (R"({"token": "", "methode": "info"})"), denied },
        { line (R"({"token": ")" + token.toUpperCase() + R"(", "methode": "info"})"), denied },
        { line (R"({"token": 17, "methode": "info"})"), denied },
        { line (R"(["token", ")" + token + "\"]"), denied },
        { "kein json", denied },
        { "", denied },
        { "{\"token\": \"" + token.toStdString() + "\", \"x\": \"\xff\"}", denied }, // not UTF-8
        { "{\"token\": \"" + token.toStdString() + std::string ("\"}\0x", 4), denied }, // NUL would cut the text
        { std::string (100000, '['), bridge::text (bridge::texts::nestedTooDeeply) },
        { line (R"({"token": ")" + token + R"(", "parameter": {"wert": 12345678901234567890}})"),
          bridge::text (bridge::texts::numberTooLong) },
        { line (R"({"token": ")" + token + R"(", "parameter": {"wert": 1e999}})"),
          bridge::text (bridge::texts::numberNotFinite) },
        { line (R"({"token": ")" + token + R"(", "parameter": [[-1e400]]})"),
          bridge::text (bridge::texts::numberNotFinite) },
        { line (R"(  {"token": ")" + token + "\"}\r"), {} },
    };

    for (const auto& c : cases)
    {
        const auto check = bridge::interpretRequestLine (c.bytes, token);
        EXPECT_EQ (check.accepted, c.expectedError.isEmpty()) << c.bytes.substr (0, 80);
        EXPECT_EQ (check.error, c.expectedError) << c.bytes.substr (0, 80);
    }
}

TEST (RequestLine, ReadsMethodParameterAndClientWithTheirDefaults)
{
    const auto minimal = bridge::interpretRequestLine (("{\"token\": \"" + token + "\"}").toStdString(), token);
    ASSERT_TRUE (minimal.accepted);
    EXPECT_EQ (minimal.request.method, "");
    EXPECT_TRUE (minimal.request.parameter.isVoid());
    EXPECT_EQ (minimal.request.client, "KI");

    const auto longClient = juce::String::repeatedString ("c", 60);
    const auto full = bridge::interpretRequestLine (("{\"token\": \"" + token + "\", \"methode\": \"vorschlag\", "
                                                     "\"parameter\": {\"vorschlag\": 3}, \"client\": \"" + longClient + "\"}")
                                                        .toStdString(),
                                                    token);
    ASSERT_TRUE (full.accepted);
    EXPECT_EQ (full.request.method, "vorschlag");
    EXPECT_EQ ((int) full.request.parameter["vorschlag"], 3);
    EXPECT_EQ (full.request.client, longClient.substring (0, 40));
}

TEST (Replies, AreOneLineWithOkFirst)
{
    EXPECT_EQ (bridge::makeFailureReply ("Nein"), R"({"ok": false, "fehler": "Nein"})");

    auto* result = new juce::DynamicObject();
    result->setProperty ("a", "x\ny");
    EXPECT_EQ (bridge::makeSuccessReply (juce::var (result)), R"({"ok": true, "ergebnis": {"a": "x\ny"}})");
    EXPECT_EQ (bridge::makeSuccessReply ({}), R"({"ok": true, "ergebnis": null})");
}

TEST (LineFraming, TakesTheBytesBeforeTheFirstNewline)
{
    bridge::LineAccumulator lines;
    EXPECT_EQ (lines.append ("{\"a\":", 5), bridge::LineAccumulator::State::needMore);
    EXPECT_EQ (lines.append ("1}\r\nrest\n", 9), bridge::LineAccumulator::State::complete);
    EXPECT_EQ (lines.getLine(), "{\"a\":1}\r");
    EXPECT_EQ (lines.append ("more", 4), bridge::LineAccumulator::State::complete);
    EXPECT_EQ (lines.getLine(), "{\"a\":1}\r");
}

TEST (LineFraming, RefusesMoreThanFourMebibytesBeforeTheNewline)
{
    const std::string chunk (1 << 20, 'x');

    bridge::LineAccumulator exact;

    for (int i = 0; i < 4; ++i)
        exact.append (chunk.data(), chunk.size());

    EXPECT_EQ (exact.append ("\n", 1), bridge::LineAccumulator::State::complete);
    EXPECT_EQ (exact.getLine().size(), bridge::maxLineBytes);

    bridge::LineAccumulator tooLong;

    for (int i = 0; i < 4; ++i)
        tooLong.append (chunk.data(), chunk.size());

    EXPECT_EQ (tooLong.append ("y\n", 2), bridge::LineAccumulator::State::tooLong);
    EXPECT_EQ (tooLong.append ("\n", 1), bridge::LineAccumulator::State::tooLong);
}

TEST (LineFraming, WritesOneLineWhateverTheTextHolds)
{
    EXPECT_EQ (bridge::formatLine ("a\nb\n"), "a b \n");
    EXPECT_EQ (bridge::formatLine (juce::String::fromUTF8 ("Größe")), "Gr\xc3\xb6\xc3\x9f" "e\n");
}
