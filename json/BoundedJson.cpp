#include "json/BoundedJson.h"

#include <rapidjson/error/error.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace bridge
{
    namespace
    {
        juce::String german (const char* utf8) { return juce::String::fromUTF8 (utf8); }

        juce::String describeSyntaxError (rapidjson::ParseErrorCode code)
        {
            switch (code)
            {
                case rapidjson::kParseErrorDocumentEmpty:                  return german ("leerer Text");
                case rapidjson::kParseErrorDocumentRootNotSingular:        return german ("nach dem Wert folgt weiterer Text");
                case rapidjson::kParseErrorValueInvalid:                   return german ("ungültiger Wert");
                case rapidjson::kParseErrorObjectMissName:                 return german ("Name in Anführungszeichen erwartet");
                case rapidjson::kParseErrorObjectMissColon:                return german ("':' erwartet");
                case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:  return german ("',' oder '}' erwartet");
                case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:  return german ("',' oder ']' erwartet");
                case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:  return german ("ungültige \\u-Folge");
                case rapidjson::kParseErrorStringEscapeInvalid:            return german ("ungültige Escape-Folge oder Steuerzeichen im Text");
                case rapidjson::kParseErrorStringMissQuotationMark:        return german ("Text ohne schließendes Anführungszeichen");
                case rapidjson::kParseErrorStringInvalidEncoding:          return german ("ungültiges UTF-8");
                case rapidjson::kParseErrorNumberTooBig:                   return german ("Zahl nicht endlich (zu groß)");
                case rapidjson::kParseErrorNumberMissFraction:             return german ("Nachkommastellen fehlen");
                case rapidjson::kParseErrorNumberMissExponent:             return german ("Exponent fehlt");
                case rapidjson::kParseErrorNone:
                case rapidjson::kParseErrorTermination:
                case rapidjson::kParseErrorUnspecificSyntaxError:
                default:                                                   return german ("Syntaxfehler");
            }
        }

        juce::String withPosition (const juce::String& description, size_t offset)
        {
            return german ("Ungültiges JSON bei Byte ") + juce::String ((juce::int64) offset) + ": " + description;
        }

        /** The handler of rapidjson's iterative reader: counts and limits as the values arrive,
            notes one member of the outermost object and, when `build` is set, assembles the
            juce::var. Returning false stops the reader at once. */
        template <bool build>
        class LimitedHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, LimitedHandler<build>>
        {
        public:
            LimitedHandler (const JsonLimits& limitsToUse, const char* outerMemberName)
                : limits (limitsToUse), memberName (outerMemberName)
            {
            }

            bool Null()           { return scalar ([] { return juce::var(); }); }
            bool Bool (bool b)    { return scalar ([b] { return juce::var (b); }); }
            bool Int (int i)      { return integer (i); }
            bool Uint (unsigned u) { return integer ((std::int64_t) u); }
            bool Int64 (std::int64_t i) { return integer (i); }

            bool Uint64 (std::uint64_t u)
            {
                if (u <= (std::uint64_t) std::numeric_limits<std::int64_t>::max())
                    return integer ((std::int64_t) u);

                return Double ((double) u);
            }

            bool Double (double d)
            {
                if (! std::isfinite (d))
                    return fail ("Zahl nicht endlich");

                return scalar ([d] { return juce::var (d); });
            }

            bool String (const char* text, rapidjson::SizeType length, bool)
            {
                std::string replaced;
                replaceNul (text, length, replaced);

                if (memberValueNext())
                {
                    memberFound = true;
                    memberText.assign (text, length);
                }

                return scalar ([text, length] { return juce::var (juce::String::fromUTF8 (text, (int) length)); });
            }

            bool Key (const char* text, rapidjson::SizeType length, bool)
            {
                auto& frame = frames.back();

                if (++frame.members > limits.maxMembersPerObject)
                    return fail ("Objekt mit mehr als " + juce::String (limits.maxMembersPerObject) + " Einträgen");

                if (length == 0)
                    return fail ("leerer Name eines Eintrags");

                std::string replaced;
                replaceNul (text, length, replaced);

                if (frames.size() == 1)
                    memberIsNext = memberName != nullptr && std::strlen (memberName) == length
                                   && std::memcmp (memberName, text, length) == 0;

                if constexpr (build)
                    frame.key = juce::Identifier (juce::String::fromUTF8 (text, (int) length));

                return true;
            }

            bool StartObject() { return open (true); }
            bool StartArray()  { return open (false); }
            bool EndObject (rapidjson::SizeType) { return close(); }
            bool EndArray (rapidjson::SizeType)  { return close(); }

            const juce::String& getLimitError() const noexcept { return limitError; }
            juce::var& getValue() noexcept { return root; }

            bool memberFound = false;
            std::string memberText;

        private:
            struct Frame
            {
                juce::var container;
                juce::Identifier key;
                int members = 0;
            };

            const JsonLimits& limits;
            const char* memberName;
            std::vector<Frame> frames;
            juce::var root;
            juce::String limitError;
            int values = 0;
            bool memberIsNext = false;

            /** Points the text at a copy with every NUL character as U+FFFD when it holds one:
                juce::String would end at the NUL. */
            static void replaceNul (const char*& text, rapidjson::SizeType& length, std::string& storage)
            {
                if (std::memchr (text, 0, length) == nullptr)
                    return;

                storage.assign (text, length);

                for (auto at = storage.find ('\0'); at != std::string::npos; at = storage.find ('\0', at + 3))
                    storage.replace (at, 1, "\xef\xbf\xbd");

                text = storage.data();
                length = (rapidjson::SizeType) storage.size();
            }

            bool fail (const juce::String& message)
            {
                limitError = message;
                return false;
            }

            /** True when the value now arriving belongs to the asked member of the outer object;
                a later value of the same name replaces what an earlier one said. */
            bool memberValueNext()
            {
                const bool next = memberIsNext && frames.size() == 1;
                memberIsNext = false;

                if (next)
                {
                    memberFound = false;
                    memberText.clear();
                }

                return next;
            }

            bool countValue()
            {
                if (++values > limits.maxValues)
                    return fail ("mehr als " + juce::String (limits.maxValues) + " Werte");

                return true;
            }

            bool integer (std::int64_t i)
            {
                // As JUCE's own reader: magnitudes below 2^31 are int, larger ones int64.
                const bool fitsInt = i > -2147483648LL && i < 2147483648LL;
                return scalar ([i, fitsInt] { return fitsInt ? juce::var ((int) i) : juce::var ((juce::int64) i); });
            }

            template <typename MakeValue>
            bool scalar (MakeValue&& makeValue)
            {
                if (! countValue())
                    return false;

                memberValueNext();

                if constexpr (build)
                    add (makeValue());

                return true;
            }

            bool open (bool isObject)
            {
                if (! countValue())
                    return false;

                if ((int) frames.size() >= limits.maxDepth)
                    return fail ("mehr als " + juce::String (limits.maxDepth) + " Ebenen verschachtelt");

                memberValueNext();
                frames.emplace_back();

                if constexpr (build)
                    frames.back().container = isObject ? juce::var (new juce::DynamicObject())
                                                       : juce::var (juce::Array<juce::var>());

                return true;
            }

            bool close()
            {
                auto finished = std::move (frames.back().container);
                frames.pop_back();

                if constexpr (build)
                    add (std::move (finished));

                return true;
            }

            void add (juce::var&& value)
            {
                if (frames.empty())
                {
                    root = std::move (value);
                    return;
                }

                auto& frame = frames.back();

                if (auto* object = frame.container.getDynamicObject())
                    object->setProperty (frame.key, std::move (value));
                else
                    frame.container.getArray()->add (std::move (value));
            }
        };

        // Without kParseFullPrecisionFlag: its path in RapidJSON 1.1.0 counts the leading zeros
        // of a zero significand ("0e99"), which is undefined; the normal path is within one unit
        // in the last place, as close as JUCE's own reader.
        constexpr unsigned readerFlags = rapidjson::kParseIterativeFlag
                                       | rapidjson::kParseValidateEncodingFlag;

        int hexDigitValue (char c)
        {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        }

        /** The code unit of the escape "\uXXXX" at `at`, or -1 when none starts there. */
        int unicodeEscapeAt (const char* text, size_t size, size_t at)
        {
            if (at + 6 > size || text[at] != '\\' || text[at + 1] != 'u')
                return -1;

            int unit = 0;

            for (size_t i = at + 2; i < at + 6; ++i)
            {
                const auto digit = hexDigitValue (text[i]);

                if (digit < 0)
                    return -1;

                unit = unit * 16 + digit;
            }

            return unit;
        }

        bool isHighSurrogate (int unit) { return unit >= 0xd800 && unit <= 0xdbff; }
        bool isLowSurrogate (int unit)  { return unit >= 0xdc00 && unit <= 0xdfff; }

        /** A client that cuts a text in the middle of an emoji sends half of a UTF-16 pair. The
            reader would refuse a lone high half (so the request could not even be answered with
            its id) and pass a lone low half on as a code point that is no character. Both become
            "\ufffd" (U+FFFD), an escape of the same length, so every offset stays as it was.
            Returns true when `mended` holds the text with them replaced; false (and `mended`
            untouched) when the text has none. */
        bool replaceLoneSurrogates (const char* text, size_t size, std::string& mended)
        {
            static constexpr char replacement[] = "\\ufffd";
            bool found = false;

            for (auto* backslash = static_cast<const char*> (size > 0 ? std::memchr (text, '\\', size) : nullptr);
                 backslash != nullptr;)
            {
                auto at = (size_t) (backslash - text);
                const auto unit = unicodeEscapeAt (text, size, at);

                if (unit < 0)
                {
                    at += 2; // an escaped character, "\\" among them: what follows is plain text
                }
                else if (isHighSurrogate (unit) && isLowSurrogate (unicodeEscapeAt (text, size, at + 6)))
                {
                    at += 12;
                }
                else
                {
                    if (isHighSurrogate (unit) || isLowSurrogate (unit))
                    {
                        if (! found)
                            mended.assign (text, size);

                        found = true;
                        mended.replace (at, 6, replacement, 6);
                    }

                    at += 6;
                }

                backslash = at < size ? static_cast<const char*> (std::memchr (text + at, '\\', size - at)) : nullptr;
            }

            return found;
        }

        /** What a run of the reader found wrong; an empty error on success. */
        struct RunOutcome
        {
            juce::String error;
            bool limitBroken = false;
            size_t offset = 0;
        };

        /** Runs the reader over the bytes. */
        template <bool build>
        RunOutcome run (const char* utf8, size_t size, const JsonLimits& limits, LimitedHandler<build>& handler)
        {
            if (size > limits.maxBytes)
                return { german ("Text zu lang (") + juce::String ((juce::int64) size) + " Bytes, höchstens "
                         + juce::String ((juce::int64) limits.maxBytes) + ")" };

            if (utf8 == nullptr)
                size = 0;

            // The reader takes a NUL byte for the end of the text: it reads only up to the first
            // one, and a NUL it reaches is refused as what it is (raw control characters are no JSON).
            const auto* nul = size > 0 ? static_cast<const char*> (std::memchr (utf8, 0, size)) : nullptr;
            const auto readable = nul != nullptr ? (size_t) (nul - utf8) : size;

            std::string mended;
            const auto* readFrom = utf8 != nullptr ? utf8 : "";

            if (replaceLoneSurrogates (readFrom, readable, mended))
                readFrom = mended.data();

            rapidjson::MemoryStream stream (readFrom, readable);
            rapidjson::Reader reader;
            const auto outcome = reader.Parse<readerFlags> (stream, handler);

            if (outcome.IsError())
            {
                // Stopped by a limit, or by a number too large for a double: JSON all the same.
                if (outcome.Code() == rapidjson::kParseErrorTermination)
                    return { withPosition (handler.getLimitError(), outcome.Offset()), true, outcome.Offset() };

                if (nul == nullptr || outcome.Offset() < readable)
                    return { withPosition (describeSyntaxError (outcome.Code()), outcome.Offset()),
                             outcome.Code() == rapidjson::kParseErrorNumberTooBig, outcome.Offset() };
            }

            if (nul != nullptr)
                return { withPosition (german ("NUL-Zeichen im Text"), readable), false, readable };

            return {};
        }

        bool isJsonWhitespace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

        size_t skipWhitespace (const char* text, size_t size, size_t at)
        {
            while (at < size && isJsonWhitespace (text[at]))
                ++at;

            return at;
        }

        /** From the opening quote to one past the closing one (or the end of the text). */
        size_t skipString (const char* text, size_t size, size_t at)
        {
            for (++at; at < size; ++at)
            {
                if (text[at] == '\\')
                    ++at;
                else if (text[at] == '"')
                    return at + 1;
            }

            return size;
        }

        /** One past the value that starts at `at`: a string, a whole object or array, or a scalar. */
        size_t skipValue (const char* text, size_t size, size_t at)
        {
            if (at >= size)
                return size;

            if (text[at] == '"')
                return skipString (text, size, at);

            if (text[at] == '{' || text[at] == '[')
            {
                size_t depth = 0;

                while (at < size)
                {
                    const auto c = text[at];

                    if (c == '"')
                    {
                        at = skipString (text, size, at);
                        continue;
                    }

                    if (c == '{' || c == '[')
                        ++depth;
                    else if ((c == '}' || c == ']') && --depth == 0)
                        return at + 1;

                    ++at;
                }

                return size;
            }

            while (at < size && ! isJsonWhitespace (text[at]) && text[at] != ',' && text[at] != '}' && text[at] != ']')
                ++at;

            return at;
        }

        /** Whether the quoted name (quotes included) reads as `wanted`, escapes and all. */
        bool nameIs (const char* quoted, size_t length, const char* wanted)
        {
            const auto wantedLength = std::strlen (wanted);

            if (length == wantedLength + 2 && std::memcmp (quoted + 1, wanted, wantedLength) == 0)
                return true;

            // Only a short name with escapes can still spell it (an escaped letter, say).
            if (length > 16 * wantedLength + 2 || std::memchr (quoted, '\\', length) == nullptr)
                return false;

            const auto name = readBoundedJson (quoted, length);
            return name.ok() && name.value.isString() && name.value.toString() == juce::String::fromUTF8 (wanted);
        }
    } // namespace

    JsonReadResult readBoundedJson (const char* utf8, size_t size, const JsonLimits& limits)
    {
        LimitedHandler<true> handler (limits, nullptr);
        JsonReadResult result;
        const auto outcome = run (utf8, size, limits, handler);
        result.error = outcome.error;
        result.limitBroken = outcome.limitBroken;
        result.errorOffset = outcome.offset;

        if (result.ok())
            result.value = std::move (handler.getValue());

        return result;
    }

    JsonReadResult readBoundedJson (const juce::String& text, const JsonLimits& limits)
    {
        return readBoundedJson (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
    }

    JsonScanResult scanBoundedJson (const char* utf8, size_t size, const char* outerMemberName, const JsonLimits& limits)
    {
        LimitedHandler<false> handler (limits, outerMemberName);
        JsonScanResult result;
        const auto outcome = run (utf8, size, limits, handler);
        result.error = outcome.error;
        result.errorOffset = outcome.offset;
        result.memberFound = handler.memberFound;
        result.memberText = std::move (handler.memberText);
        return result;
    }

    JsonMemberLocation locateOuterMember (const char* utf8, size_t size, const char* memberName)
    {
        JsonMemberLocation location;

        if (utf8 == nullptr)
            return location;

        auto at = skipWhitespace (utf8, size, 0);

        if (at >= size || utf8[at] != '{')
            return location;

        for (++at;;)
        {
            at = skipWhitespace (utf8, size, at);

            if (at >= size || utf8[at] != '"')
                return location;

            const auto nameStart = at;
            at = skipString (utf8, size, at);
            const bool wanted = nameIs (utf8 + nameStart, at - nameStart, memberName);

            at = skipWhitespace (utf8, size, at);

            if (at >= size || utf8[at] != ':')
                return location;

            const auto valueStart = skipWhitespace (utf8, size, at + 1);
            at = skipValue (utf8, size, valueStart);

            if (wanted)
                location = { true, valueStart, at };

            at = skipWhitespace (utf8, size, at);

            if (at >= size || utf8[at] != ',')
                return location;

            ++at;
        }
    }
} // namespace bridge
