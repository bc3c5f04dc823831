/*
 * Tests the plugin side of the request protocol through its free functions. interpretRequestLine
 * judges a whole line against the instance token: without the right token it answers with the
 * access-denied text, and with it any JSON fault is reported after the invalid-request text,
 * together with the byte where it was found. checkTokenInPrefix judges the first bytes of a line
 * that is still arriving. tokensMatch compares two tokens, and the reply makers build one-line
 * JSON with "ok" first. LineAccumulator collects bytes up to the first newline within
 * maxLineBytes, and formatLine writes text as exactly one line. An allocation counter checks that
 * a line without the token is refused without building its value.
 */
#include "helpers/AllocationCounter.h"
#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/InstanceProtocol.h"
#include "bridge/plugin/LineFraming.h"
#include "json/BoundedJson.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
    // The fixed 48-character token that every request in this file is checked against.
    const juce::String token = "0123456789abcdef0123456789abcdef0123456789abcdef";

    std::string withToken (const std::string& parameter)
    {
        // Wraps a parameter text into a full request with the right token and the method "info".
        // With the token right, any refusal in the first test can only come from the parameter.
        return "{\"token\": \"" + token.toStdString() + "\", \"methode\": \"info\", \"parameter\": " + parameter + "}";
    }
} // namespace

TEST (RequestLine, ABrokenRequestWithTheRightTokenIsRefusedWithWhatIsWrong)
{
    // Every refusal in the table below must begin with this text, followed by the parser's reason.
    const auto invalid = bridge::text (bridge::texts::invalidRequest);

    const struct
    {
        std::string parameter;
        const char* reason; // nullptr: accepted
    } cases[] = {
        { R"({"a": [1, -2.5, 3e-7, 1E+308, true, false, null, "s\"\\\n\u00e4\u0007"]})", nullptr },
        { "  [ ]  ", nullptr },
        { "{\"a\": \"\xc3\xa4\"}", nullptr },
        { "[123456789012345678]", nullptr },
        { "[1e308]", nullptr },
        { "[0.12345678901234567890123456789]", nullptr },
        { R"({"begruendung": "a\u0000b"})", nullptr }, // valid JSON: the NUL is read as U+FFFD
        { R"({"a": 'einfach'})", "ltiger Wert" },
        { R"(["\a"])", "Escape" },
        { "hallo", "ltiger Wert" },
        { "{", "'}' erwartet" },
        { "[-", "ltiger Wert" }, // JUCE's own parser would read past the end here
        { "[-]", "ltiger Wert" },
        { "[1.]", "Nachkommastellen" },
        { "[1e]", "Exponent" },
        { "[1,]", "ltiger Wert" },
        { "{\"a\" 1}", "':' erwartet" },
        { "{'a': 1}", "Name in Anf" },
        { "[\"\\u12\"]", "\\u-Folge" },
        { "[\"offen", "Anführungszeichen" },
        { "[tru]", "ltiger Wert" },
        { "[1e9999]", "nicht endlich" },
        { "[-1e400]", "nicht endlich" },
        { "[\"\xff\"]", "UTF-8" },
        { std::string ("[\"a\0b\"]", 7), "NUL" },
        { std::string (100000, '['), "64 Ebenen" },
        { std::string (1000, '[') + std::string (1000, ']'), "64 Ebenen" },
        { "{" + [] { std::string keys; for (int i = 0; i < 1001; ++i) keys += (i ? ",\"k" : "\"k") + std::to_string (i) + "\":0"; return keys; }() + "}",
          "mehr als 1000 Eintr" },
    };

    // Each case is judged as a whole line. Accepted cases must carry no refusal, and refused ones
    // must name their reason.
    for (const auto& c : cases)
    {
        const auto check = bridge::interpretRequestLine (withToken (c.parameter), token);
        // Some cases are up to 100000 bytes long, so failure messages show only their first 60.
        const auto shown = c.parameter.substr (0, 60);

        if (c.reason == nullptr)
        {
            EXPECT_TRUE (check.accepted) << shown << ": " << check.error;
            continue;
        }

        EXPECT_FALSE (check.accepted) << shown;
        EXPECT_TRUE (check.error.startsWith (invalid)) << shown << ": " << check.error;
        // Reasons are matched as fragments of the error text. Some fragments start in the middle
        // of a word, so that they hold only the part of the message that matters; fromUTF8 is
        // needed because others, such as "Anführungszeichen", are not ASCII.
        EXPECT_TRUE (check.error.contains (juce::String::fromUTF8 (c.reason))) << shown << ": " << check.error;
    }
}

TEST (RequestLine, TheFirstBytesOfALineTellWhetherItCarriesTheToken)
{
    using Verdict = bridge::TokenInPrefix;
    // A plain std::string, so that prefixes can be joined and cut with substr.
    const auto right = token.toStdString();

    const struct
    {
        std::string prefix;
        Verdict verdict;
    } cases[] = {
        { "{\"token\": \"" + right + "\", \"methode\": \"in", Verdict::matches },
        { "  {\"methode\": \"info\", \"token\": \"" + right + "\"", Verdict::matches },
        { "{\"token\": \"" + right + "\"}", Verdict::matches },
        { "{\"token\": \"falsch\", \"methode", Verdict::refused },
        { "{\"token\": \"" + right.substr (0, 20), Verdict::notYet },
        { "{\"tok", Verdict::notYet },
        { "{\"methode\": \"\xc3", Verdict::notYet },            // a character cut in two
        { "{\"parameter\": [[[[", Verdict::notYet },
        { "kein json, und dann noch viel mehr Text", Verdict::refused },
        { "{} und dahinter noch allerlei Bytes", Verdict::refused },
        { std::string (100, '['), Verdict::refused },               // deeper than a request may be
        { std::string ("{\"a\": \"") + '\0' + "\", \"token\": \"" + right + "\"", Verdict::refused }, // a raw NUL is no JSON
        { "", Verdict::notYet },
    };

    // A prefix matches once the whole token value is read and equal. It is refused as soon as a
    // wrong token, a non-JSON byte, a raw NUL or too deep a nesting shows. It is notYet while the
    // token could still follow; the empty prefix is also notYet.
    for (const auto& c : cases)
        EXPECT_EQ (bridge::checkTokenInPrefix (c.prefix, token), c.verdict) << c.prefix.substr (0, 60);
}

TEST (RequestLine, WithoutTheTokenEveryLineIsDeniedWithoutBuildingItsValue)
{
    namespace allocations = testing_support::allocations;
    // Counts only the allocations made on this thread while work runs. Counting is switched off
    // again before the result goes back, so gtest's own allocations stay out.
    const auto allocationsOf = [] (const std::function<void()>& work)
    {
        allocations::countOnThisThread (true);
        const auto before = allocations::counted();
        work();
        const auto made = allocations::counted() - before;
        allocations::countOnThisThread (false);
        return made;
    };

    const auto objectWithKeys = [] (int keys)
    {
        std::string object = "{";

        for (int i = 0; i < keys; ++i)
            object += (i ? ",\"" : "\"") + std::to_string (i) + "\":0";

        return object + "}";
    };

    // At about 11 bytes per key (for example ,"123456":0), 320000 keys stay just under
    // maxLineBytes; the assertion below guards that.
    const auto manyKeys = objectWithKeys (320000);
    ASSERT_LE (manyKeys.size(), bridge::maxLineBytes);

    // A reader that builds the value allocates for each key (JUCE's own also takes time growing
    // with the square of the keys): the counter sees it.
    const auto someKeys = objectWithKeys (2000);
    // Shows that the counter can see a value-building read: 2000 keys cost more than 2000
    // allocations. A reader that built the value would therefore break the bound of 64 below.
    EXPECT_GT (allocationsOf ([&] { bridge::readBoundedJson (someKeys.data(), someKeys.size()); }), 2000);

    // Each line fills maxLineBytes or comes close. The brackets and the digit run are exactly
    // maxLineBytes long, and the string object is one byte short (6 + max − 9 + 2).
    const std::string lines[] = {
        manyKeys,
        std::string (bridge::maxLineBytes / 2, '[') + std::string (bridge::maxLineBytes / 2, ']'),
        "[" + std::string (bridge::maxLineBytes - 2, '1') + "]",
        std::string ("{\"x\":\"") + std::string (bridge::maxLineBytes - 9, 'a') + "\"}",
    };

    // Without the token a line costs one pass over its bytes that builds nothing, whatever it
    // holds: a few buffers grow and the refusal has its text, but nothing is made per key or element.
    for (const auto& line : lines)
    {
        bridge::RequestCheck check;
        const auto made = allocationsOf ([&] { check = bridge::interpretRequestLine (line, token); });

        EXPECT_EQ (check.error, bridge::text (bridge::texts::accessDenied)) << line.substr (0, 40);
        // The bound of 64 leaves room for a few growing buffers and the refusal text, but not for
        // one allocation per key or element.
        EXPECT_LT (made, 64) << line.substr (0, 40);
    }
}

TEST (TokensMatch, OnlyTheExactTokenMatches)
{
    EXPECT_TRUE (bridge::tokensMatch (token, token));
    EXPECT_FALSE (bridge::tokensMatch (token.toUpperCase(), token));
    EXPECT_FALSE (bridge::tokensMatch (token.dropLastCharacters (1), token));
    EXPECT_FALSE (bridge::tokensMatch (token + "0", token));
    // An empty offered token is refused. So is any token compared with an empty expected one, even
    // an empty one.
    EXPECT_FALSE (bridge::tokensMatch ({}, token));
    EXPECT_FALSE (bridge::tokensMatch ({}, {}));  // a bridge without a token lets nobody in
    EXPECT_FALSE (bridge::tokensMatch ("x", {}));
}

TEST (RequestLine, IsCheckedBeforeItReachesTheMessageThread)
{
    const auto denied = bridge::text (bridge::texts::accessDenied);
    const auto invalid = bridge::text (bridge::texts::invalidRequest);
    const auto line = [] (const juce::String& json) { return json.toStdString(); };

    const struct
    {
        std::string bytes;
        // An empty expected error marks an accepted case, and then error must be empty too.
        juce::String expectedError; // empty: accepted
    } cases[] = {
        { line (R"({"methode": "info"})"), denied },
        { line (R"({"token": "", "methode": "info"})"), denied },
        { line (R"({"token": ")" + token.toUpperCase() + R"(", "methode": "info"})"), denied },
        { line (R"({"token": 17, "methode": "info"})"), denied },
        { line (R"(["token", ")" + token + "\"]"), denied },
        { "kein json", denied },
        { "", denied },
        { std::string (100000, '['), denied },
        // With the right token the client hears what is wrong with its request.
        { "{\"token\": \"" + token.toStdString() + "\", \"x\": \"\xff\"}", invalid + "Ungültiges JSON bei Byte 68: ungültiges UTF-8" },
        { "{\"token\": \"" + token.toStdString() + std::string ("\"}\0x", 4), invalid + "Ungültiges JSON bei Byte 61: NUL-Zeichen im Text" },
        { "{\"token\": \"" + token.toStdString() + "\", \"parameter\": [1,]}", invalid + "Ungültiges JSON bei Byte 78: ungültiger Wert" },
        { line (R"({"token": ")" + token + R"(", "parameter": {"wert": 12345678901234567890}})"), {} },
        { line (R"({"token": ")" + token + R"(", "parameter": [[-1e400]]})"), invalid + "Ungültiges JSON bei Byte 77: Zahl nicht endlich (zu groß)" },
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
    // A request with only the token is accepted, and the fields that are not given take their
    // defaults.
    const auto minimal = bridge::interpretRequestLine (("{\"token\": \"" + token + "\"}").toStdString(), token);
    ASSERT_TRUE (minimal.accepted);
    EXPECT_EQ (minimal.request.method, "");
    EXPECT_TRUE (minimal.request.parameter.isVoid());
    // A missing client is given the name "KI".
    EXPECT_EQ (minimal.request.client, "KI");

    const auto longClient = juce::String::repeatedString ("c", 60);
    const auto full = bridge::interpretRequestLine (("{\"token\": \"" + token + "\", \"methode\": \"vorschlag\", "
                                                     "\"parameter\": {\"vorschlag\": 3}, \"client\": \"" + longClient + "\"}")
                                                        .toStdString(),
                                                    token);
    ASSERT_TRUE (full.accepted);
    EXPECT_EQ (full.request.method, "vorschlag");
    EXPECT_EQ ((int) full.request.parameter["vorschlag"], 3);
    // The client name is cut to its first 40 characters.
    EXPECT_EQ (full.request.client, longClient.substring (0, 40));
}

TEST (Replies, AreOneLineWithOkFirst)
{
    // Failure replies carry ok false and the text under "fehler"; success replies carry ok true
    // and the result under "ergebnis".
    EXPECT_EQ (bridge::makeFailureReply ("Nein"), R"({"ok": false, "fehler": "Nein"})");

    auto* result = new juce::DynamicObject();
    result->setProperty ("a", "x\ny");
    // The newline inside the value is escaped, so the reply stays on one line.
    EXPECT_EQ (bridge::makeSuccessReply (juce::var (result)), R"({"ok": true, "ergebnis": {"a": "x\ny"}})");
    // A void result is written as null.
    EXPECT_EQ (bridge::makeSuccessReply ({}), R"({"ok": true, "ergebnis": null})");
}

TEST (LineFraming, TakesTheBytesBeforeTheFirstNewline)
{
    bridge::LineAccumulator lines;
    // Without a newline the accumulator asks for more bytes.
    EXPECT_EQ (lines.append ("{\"a\":", 5), bridge::LineAccumulator::State::needMore);
    EXPECT_EQ (lines.append ("1}\r\nrest\n", 9), bridge::LineAccumulator::State::complete);
    // The line ends just before the first \n. The \r is kept, and the bytes after the newline are
    // not part of it.
    EXPECT_EQ (lines.getLine(), "{\"a\":1}\r");
    // Once a line is complete, later bytes change neither the state nor the line.
    EXPECT_EQ (lines.append ("more", 4), bridge::LineAccumulator::State::complete);
    EXPECT_EQ (lines.getLine(), "{\"a\":1}\r");
}

TEST (LineFraming, RefusesMoreThanFourMebibytesBeforeTheNewline)
{
    // One mebibyte of 'x'. Four chunks give exactly maxLineBytes before the newline.
    const std::string chunk (1 << 20, 'x');

    bridge::LineAccumulator exact;

    for (int i = 0; i < 4; ++i)
        exact.append (chunk.data(), chunk.size());

    EXPECT_EQ (exact.append ("\n", 1), bridge::LineAccumulator::State::complete);
    // A line of exactly maxLineBytes is still taken in full.
    EXPECT_EQ (exact.getLine().size(), bridge::maxLineBytes);

    bridge::LineAccumulator tooLong;

    for (int i = 0; i < 4; ++i)
        tooLong.append (chunk.data(), chunk.size());

    // One more byte than maxLineBytes before the newline makes the line too long, even though the
    // newline follows in the same chunk.
    EXPECT_EQ (tooLong.append ("y\n", 2), bridge::LineAccumulator::State::tooLong);
    // The tooLong state persists, so a later newline does not turn it into a line.
    EXPECT_EQ (tooLong.append ("\n", 1), bridge::LineAccumulator::State::tooLong);
}

TEST (LineFraming, WritesOneLineWhateverTheTextHolds)
{
    // Every newline inside the text becomes a space, and exactly one \n ends the line.
    EXPECT_EQ (bridge::formatLine ("a\nb\n"), "a b \n");
    // Non-ASCII text is written as UTF-8 bytes.
    EXPECT_EQ (bridge::formatLine (juce::String::fromUTF8 ("Größe")), "Gr\xc3\xb6\xc3\x9f" "e\n");
}
