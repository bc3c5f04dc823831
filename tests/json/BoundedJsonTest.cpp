/*
 * Tests for the bounded JSON reader, each feeding literal texts to readBoundedJson,
 * scanBoundedJson or locateOuterMember and checking the result. On ordinary texts the built var
 * must match juce::JSON::parse down to each value's var type. Broken or oversized texts must fail
 * with a void value and a German reason, and errorOffset and limitBroken must tell a broken limit
 * from text that is no JSON. Scanning for one outer member must note the same value the built
 * object would hold, and must fail exactly where a full read fails.
 */
#include "json/BoundedJson.h"

#include <gtest/gtest.h>

namespace
{
    // Default-constructed limits apply here; the refusal cases below pin them at 64 levels and
    // 10000 entries per object.
    bridge::JsonReadResult read (const std::string& text, const bridge::JsonLimits& limits = {})
    {
        return bridge::readBoundedJson (text.data(), text.size(), limits);
    }

    std::string repeated (const std::string& piece, int count)
    {
        std::string text;
        // One allocation up front: the 2200000 copies of "0," below make a text of about 4.4 MB.
        text.reserve (piece.size() * (size_t) count);

        for (int i = 0; i < count; ++i)
            text += piece;

        return text;
    }

    std::string objectWithKeys (int count)
    {
        std::string text = "{";

        // Commas go only between members, so a count of 2 gives {"k0":0,"k1":0} and a count of 0
        // gives {}.
        for (int i = 0; i < count; ++i)
            text += (i > 0 ? ",\"k" : "\"k") + std::to_string (i) + "\":0";

        return text + "}";
    }

    /** Same JSON text and, all the way down, the same var types (int, int64, double, …). */
    void expectSameValue (const juce::var& ours, const juce::var& juces, const std::string& where)
    {
        // The printed form is checked first; if it differs, the ASSERT returns from this call, so
        // the type checks below are skipped.
        ASSERT_EQ (juce::JSON::toString (ours, true), juce::JSON::toString (juces, true)) << where;
        EXPECT_EQ (ours.isInt(), juces.isInt()) << where;
        EXPECT_EQ (ours.isInt64(), juces.isInt64()) << where;
        EXPECT_EQ (ours.isDouble(), juces.isDouble()) << where;
        EXPECT_EQ (ours.isString(), juces.isString()) << where;
        EXPECT_EQ (ours.isBool(), juces.isBool()) << where;
        EXPECT_EQ (ours.isVoid(), juces.isVoid()) << where;

        // Compares the number itself, not only its printed form.
        if (ours.isDouble())
        {
            EXPECT_EQ ((double) ours, (double) juces) << where;
        }

        // Recurses with a growing path such as "text[2].name", so a failure names the exact value
        // that differs.
        if (auto* array = ours.getArray())
        {
            ASSERT_NE (juces.getArray(), nullptr) << where;

            for (int i = 0; i < array->size(); ++i)
                expectSameValue (array->getReference (i), juces.getArray()->getReference (i), where + "[" + std::to_string (i) + "]");
        }

        if (auto* object = ours.getDynamicObject())
        {
            ASSERT_NE (juces.getDynamicObject(), nullptr) << where;
            const auto& theirs = juces.getDynamicObject()->getProperties();
            const auto& mine = object->getProperties();
            // Sizes must match before the loop indexes both property sets by the same position;
            // names are compared position by position, so member order must match as well.
            ASSERT_EQ (mine.size(), theirs.size()) << where;

            for (int i = 0; i < mine.size(); ++i)
            {
                EXPECT_EQ (mine.getName (i), theirs.getName (i)) << where;
                expectSameValue (mine.getValueAt (i), theirs.getValueAt (i), where + "." + mine.getName (i).toString().toStdString());
            }
        }
    }
} // namespace

TEST (BoundedJson, ReadsOrdinaryTextsExactlyAsJucesOwnReader)
{
    // The var type checks matter most on the second text, whose numbers lie on both sides of the
    // 32-bit range and must land in the same int, int64 or double as JUCE's reader gives them.
    const std::string texts[] = {
        R"({"token": "abc", "methode": "info", "parameter": {}, "client": "KI"})",
        R"({"b": 1, "a": [1, -2, 2147483647, 2147483648, -2147483647, -2147483648, 9007199254740993, -0]})",
        R"([0.1, -2.5e-3, 1E10, 3.141592653589793, 1e-300, 1.7976931348623157e308, 6.02214076e+23, -0.0])",
        R"({"s": "Zeile\nTab\t\"zitiert\" \\ \/ \u00e4\u00df \ud83d\ude00 \u0007", "u": "√ñ Größe"})",
        R"({"tief": {"tiefer": [{"am tiefsten": [true, false, null]}]}, "leer": [], "nichts": {}})",
        R"({"doppelt": 1, "zwischen": 2, "doppelt": "zuletzt"})",
        "  \t\r\n {\"rand\": \"weiss\"} \n ",
        R"({"aendern": [{"modul": "eq", "band": 2, "gain_db": -1.25}, {"modul": "maximizer", "ceiling_db": -1}]})",
    };

    for (const auto& text : texts)
    {
        const auto ours = read (text);
        ASSERT_TRUE (ours.ok()) << text << ": " << ours.error;

        juce::var juces;
        // The length is passed, so the string is not cut at the first NUL byte.
        ASSERT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (text.data(), (int) text.size()), juces).wasOk()) << text;
        expectSameValue (ours.value, juces, text);
    }
}

TEST (BoundedJson, RefusesHostileAndBrokenTextsWithAGermanReason)
{
    // Small limits that short texts can reach; AcceptsTextsRightAtItsLimits passes texts one step
    // below each refusal here.
    bridge::JsonLimits small;
    small.maxDepth = 3;
    small.maxMembersPerObject = 3;
    small.maxValues = 6;
    small.maxBytes = 40;

    // Each reason is a part of the expected error message and is looked for with contains.
    const struct
    {
        std::string text;
        bridge::JsonLimits limits;
        const char* reason;
    } cases[] = {
        { std::string (100000, '[') + std::string (100000, ']'), {}, "Ebenen" },
        { std::string (65, '[') + std::string (65, ']'), {}, "mehr als 64 Ebenen" },
        { "[[[[]]]]", small, "mehr als 3 Ebenen" },
        { objectWithKeys (10001), {}, "mehr als 10000 Eintr" },
        { objectWithKeys (320000), {}, "mehr als 10000 Eintr" },
        { R"({"a":1,"b":2,"c":3,"d":4})", small, "mehr als 3 Eintr" },
        { R"({"a":1,"a":2,"a":3,"a":4})", small, "mehr als 3 Eintr" },
        { "[1,2,3,4,5,6]", small, "mehr als 6 Werte" },
        { "[" + repeated ("0,", 2200000) + "0]", {}, "Text zu lang" },
        { std::string (41, ' ') + "[]", small, "Text zu lang" },
        { "-", {}, "ltiger Wert" },
        { "[1,-", {}, "ltiger Wert" },
        { "[1.]", {}, "Nachkommastellen" },
        { "[1e]", {}, "Exponent" },
        { "[1e400]", {}, "nicht endlich" },
        { "[-1e400]", {}, "nicht endlich" },
        { "[NaN]", {}, "ltiger Wert" },
        { "[Infinity]", {}, "ltiger Wert" },
        { std::string ("[\"a\0b\"]", 7), {}, "NUL" },
        { std::string ("{}\0 und dahinter", 16), {}, "NUL" },
        { "[\"\xc3\x28\"]", {}, "UTF-8" },
        { "[\"\xc0\xaf\"]", {}, "UTF-8" },         // overlong "/"
        { "[\"\xed\xa0\x80\"]", {}, "UTF-8" },     // encoded surrogate
        { "[\"\xf4\x90\x80\x80\"]", {}, "UTF-8" }, // beyond U+10FFFF
        { "[\"\xff\"]", {}, "UTF-8" },
        { R"(["\u12"])", {}, "\\u-Folge" },
        { R"(["\a"])", {}, "Escape" },
        { "[\"Tab\tim Text\"]", {}, "Steuerzeichen" },
        { R"({"": 1})", {}, "leerer Name" },
        { R"({'a': 1})", {}, "Name in Anf" },
        { R"(["offen)", {}, "Anführungszeichen" },
        { R"(["ende\)", {}, "" },
        { R"({"a" 1})", {}, "':' erwartet" },
        { R"({"a": 1 "b": 2})", {}, "'}' erwartet" },
        { "[1 2]", {}, "']' erwartet" },
        { "{} x", {}, "weiterer Text" },
        { "[1] [2]", {}, "weiterer Text" },
        { "", {}, "leerer Text" },
        { " \n ", {}, "leerer Text" },
    };

    for (const auto& c : cases)
    {
        const auto result = read (c.text, c.limits);
        // Only the first 60 bytes are printed, so the 100000-bracket and multi-megabyte texts do
        // not flood the output.
        const auto shown = c.text.substr (0, 60);

        EXPECT_FALSE (result.ok()) << shown;
        // No partial result: a refused text leaves the value void.
        EXPECT_TRUE (result.value.isVoid()) << shown;
        EXPECT_TRUE (result.error.contains (juce::String::fromUTF8 (c.reason))) << shown << ": " << result.error;

        // Refused while reading, not after building: a broken limit stops the reading where it
        // broke, before the end of the text.
        if (result.limitBroken)
        {
            EXPECT_LT (result.errorOffset, c.text.size()) << shown;
        }
    }
}

TEST (BoundedJson, TellsLimitsBrokenByJsonFromTextThatIsNoJson)
{
    // Offsets are byte positions in the text, compared within 12 bytes. The 65th '[' stands at
    // index 64; "1e400" begins at index 4; objectWithKeys (10000).size() - 1 is where the 10001st
    // member begins; the stray ']' in "[1, -]" is at 5; the NUL at 3; the 'x' after "{} " at 3.
    const struct
    {
        std::string text;
        bool limitBroken;
        std::size_t offset;
    } cases[] = {
        { std::string (65, '[') + std::string (65, ']'), true, 64 },
        { "[1, 1e400]", true, 4 },
        { objectWithKeys (10001), true, objectWithKeys (10000).size() - 1 },
        { "[1, -]", false, 5 },
        { std::string ("[\"a\0b\"]", 7), false, 3 },
        { "{} x", false, 3 },
    };

    for (const auto& c : cases)
    {
        const auto result = read (c.text);
        EXPECT_FALSE (result.ok()) << c.text.substr (0, 40);
        EXPECT_EQ (result.limitBroken, c.limitBroken) << c.text.substr (0, 40);
        EXPECT_NEAR ((double) result.errorOffset, (double) c.offset, 12.0) << c.text.substr (0, 40) << ": " << result.error;
    }
}

TEST (BoundedJson, ReadsAnEscapedNulAsTheReplacementCharacter)
{
    // U+FFFD in UTF-8.
    const auto replacement = juce::String::fromUTF8 ("\xef\xbf\xbd");

    const auto text = read (R"(["a\u0000b", "\u0000"])");
    ASSERT_TRUE (text.ok()) << text.error;
    EXPECT_EQ (text.value[0].toString(), "a" + replacement + "b");
    EXPECT_EQ (text.value[1].toString(), replacement);

    const auto name = read (R"({"a\u0000": 1})");
    ASSERT_TRUE (name.ok()) << name.error;
    EXPECT_TRUE (name.value.hasProperty (juce::Identifier ("a" + replacement)));

    const std::string tokenText = R"({"token": "x\u0000y"})";
    const auto scan = bridge::scanBoundedJson (tokenText.data(), tokenText.size(), "token");
    // memberText holds UTF-8 bytes, so it is compared with the raw byte sequence.
    EXPECT_EQ (scan.memberText, "x\xef\xbf\xbdy");
}

TEST (BoundedJson, LocatesAnOuterMemberWithoutReadingTheRest)
{
    // The located value must be the one of the last "id" in the outer object. Nested ids, ids
    // inside strings and an outer array do not count, and an escaped name matches. A value may be
    // located even when the object stays unclosed; an unclosed bracket before the member hides it.
    const struct
    {
        std::string text;
        bool found;
        std::string value;
    } cases[] = {
        { R"({"id": 7, "x": 1})", true, "7" },
        { R"( { "x" : [ {"id": 1} ], "id" : "abc" } )", true, R"("abc")" },
        { R"({"id": 1, "id": "zwei"})", true, R"("zwei")" },
        { R"({"a": "}\"{", "id": null})", true, "null" },
        { R"({"\u0069d": 3})", true, "3" },
        { R"({"params": {"id": 1}})", false, "" },
        { R"({"id": {"a": [1, "]"]}, "b": 2})", true, R"({"a": [1, "]"]})" },
        { "{\"x\": " + std::string (100000, '[') + "], \"id\": 5}", false, "" },
        { "{\"id\": 9, \"x\": " + std::string (100000, '[') + std::string (100000, ']') + "}", true, "9" },
        { R"([{"id": 1}])", false, "" },
        { R"({"id": 12)", true, "12" },
        { R"({"id" 1})", false, "" },
        { "", false, "" },
    };

    for (const auto& c : cases)
    {
        const auto location = bridge::locateOuterMember (c.text.data(), c.text.size(), "id");
        EXPECT_EQ (location.found, c.found) << c.text.substr (0, 60);

        // The range is only checked when both agree, so a wrong found flag is reported once, not
        // twice.
        if (location.found && c.found)
        {
            EXPECT_EQ (c.text.substr (location.begin, location.end - location.begin), c.value) << c.text.substr (0, 60);
        }
    }
}

TEST (BoundedJson, AcceptsTextsRightAtItsLimits)
{
    bridge::JsonLimits small;
    small.maxDepth = 3;
    small.maxMembersPerObject = 3;
    small.maxValues = 6;
    small.maxBytes = 40;

    // Each text sits exactly on a limit: three levels, three members, six values counting the
    // array itself, and "[" plus 38 spaces plus "]" for 40 bytes.
    for (const std::string& text : { std::string ("[[[]]]"), std::string (R"({"a":1,"b":2,"c":3})"), std::string ("[1,2,3,4,5]"), "[" + std::string (38, ' ') + "]" })
        EXPECT_TRUE (read (text, small).ok()) << text;

    EXPECT_TRUE (read (std::string (64, '[') + std::string (64, ']')).ok());
    EXPECT_TRUE (read (objectWithKeys (10000)).ok());

    // Scalars on their own are JSON too; the callers decide which shapes they take.
    EXPECT_EQ (read ("42").value, juce::var (42));
    EXPECT_EQ (read (R"("Text")").value, juce::var ("Text"));
    // Twenty digits exceed the int64 range, so the value is read as a double.
    EXPECT_EQ (read ("12345678901234567890").value, juce::var (12345678901234567890.0));
}

TEST (BoundedJson, ScanNotesTheOuterMemberAsTheBuiltValueWouldHoldIt)
{
    const struct
    {
        std::string text;
        bool ok;
        bool found;
        std::string member;
    } cases[] = {
        { R"({"token": "abc", "x": 1})", true, true, "abc" },
        { R"({"x": {"token": "innen"}, "y": ["token"]})", true, false, "" },
        { R"({"token": "erst", "token": "zuletzt"})", true, true, "zuletzt" },
        { R"({"token": "erst", "token": 5})", true, false, "" },
        { R"({"token": "erst", "token": {"a": "b"}})", true, false, "" },
        { R"({"token": "abc", "kaputt": )", false, true, "abc" },
        { R"({"kaputt": , "token": "abc"})", false, false, "" },
        { std::string ("{\"token\": \"abc\"}\0", 17), false, true, "abc" },
        { "[\"token\", \"abc\"]", true, false, "" },
        { R"({"token": "abc", "tief": [[[[[[[[[[]]]]]]]]]]})", false, true, "abc" },
    };

    // Depth 8 lets the last case fail on its ten nested arrays after "token" has already been
    // noted.
    bridge::JsonLimits limits;
    limits.maxDepth = 8;

    for (const auto& c : cases)
    {
        const auto scan = bridge::scanBoundedJson (c.text.data(), c.text.size(), "token", limits);
        EXPECT_EQ (scan.ok(), c.ok) << c.text;
        EXPECT_EQ (scan.memberFound, c.found) << c.text;
        EXPECT_EQ (scan.memberText, c.member) << c.text;
        // Scan and full read must refuse with the same message. The member is noted only when the
        // last "token" holds a string, and only when it lies before any fault.
        EXPECT_EQ (scan.error, read (c.text, limits).error) << c.text;
    }
}
