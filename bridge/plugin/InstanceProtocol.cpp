#include "bridge/plugin/InstanceProtocol.h"

#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/LineFraming.h"

#include <cmath>
#include <cstring>

namespace bridge
{
    namespace
    {
        constexpr int clientNameLength = 40;

        bool isDigit (char c) { return c >= '0' && c <= '9'; }

        bool isHexDigit (char c)
        {
            return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        }

        bool isJsonWhitespace (char c)
        {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
        }

        /** Well-formed UTF-8 without NUL bytes (which would cut the text short), overlong forms or
            surrogates. */
        bool isCleanUtf8 (const std::string& bytes)
        {
            const auto* p = reinterpret_cast<const unsigned char*> (bytes.data());
            const auto* end = p + bytes.size();

            while (p < end)
            {
                const unsigned char lead = *p++;

                if (lead == 0)
                    return false;

                if (lead < 0x80)
                    continue;

                int extra;
                uint32_t codePoint;

                if (lead >= 0xc2 && lead <= 0xdf)      { extra = 1; codePoint = lead & 0x1fu; }
                else if (lead >= 0xe0 && lead <= 0xef) { extra = 2; codePoint = lead & 0x0fu; }
                else if (lead >= 0xf0 && lead <= 0xf4) { extra = 3; codePoint = lead & 0x07u; }
                else                                   return false;

                if (end - p < extra)
                    return false;

                for (int i = 0; i < extra; ++i)
                {
                    if ((p[i] & 0xc0) != 0x80)
                        return false;

                    codePoint = (codePoint << 6) | (p[i] & 0x3fu);
                }

                p += extra;

                const bool overlong = (extra == 2 && codePoint < 0x800) || (extra == 3 && codePoint < 0x10000);

                if (overlong || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                    return false;
            }

            return true;
        }

        // Walks the text once with an explicit stack of open containers, so that no input can
        // make it recurse.
        class ShapeScanner
        {
        public:
            ShapeScanner (const char* utf8, std::size_t numBytes) : p (utf8), end (utf8 + numBytes) {}

            JsonShape scan()
            {
                enum class Expect { value, valueOrClose, key, keyOrClose, separatorOrClose };

                char open[maxJsonNesting];
                int depth = 0;

                skipWhitespace();

                if (peek() != '{' && peek() != '[')
                    return JsonShape::malformed;

                auto expect = Expect::value;

                for (;;)
                {
                    skipWhitespace();
                    const char c = peek();

                    switch (expect)
                    {
                        case Expect::keyOrClose:
                        case Expect::key:
                            if (expect == Expect::keyOrClose && c == '}')
                            {
                                ++p;
                                --depth;
                                expect = Expect::separatorOrClose;
                                break;
                            }

                            if (c != '"')
                                return JsonShape::malformed;

                            ++p;

                            if (! skipString ('"'))
                                return JsonShape::malformed;

                            skipWhitespace();

                            if (peek() != ':')
                                return JsonShape::malformed;

                            ++p;
                            expect = Expect::value;
                            break;

                        case Expect::valueOrClose:
                        case Expect::value:
                            if (expect == Expect::valueOrClose && c == ']')
                            {
                                ++p;
                                --depth;
                                expect = Expect::separatorOrClose;
                                break;
                            }

                            if (c == '{' || c == '[')
                            {
                                if (depth == maxJsonNesting)
                                    return JsonShape::nestedTooDeeply;

                                open[depth++] = c;
                                ++p;
                                expect = c == '{' ? Expect::keyOrClose : Expect::valueOrClose;
                                break;
                            }

                            if (c == '"' || c == '\'')
                            {
                                ++p;

                                if (! skipString (c))
                                    return JsonShape::malformed;
                            }
                            else if (c == '-' || isDigit (c))
                            {
                                const auto number = skipNumber();

                                if (number != JsonShape::valid)
                                    return number;
                            }
                            else if (! skipWord ("true") && ! skipWord ("false") && ! skipWord ("null"))
                            {
                                return JsonShape::malformed;
                            }

                            expect = Expect::separatorOrClose;
                            break;

                        case Expect::separatorOrClose:
                            if (depth == 0)
                                return p == end ? JsonShape::valid : JsonShape::malformed;

                            if (c == ',')
                            {
                                ++p;
                                expect = open[depth - 1] == '{' ? Expect::key : Expect::value;
                                break;
                            }

                            if (c == (open[depth - 1] == '{' ? '}' : ']'))
                            {
                                ++p;
                                --depth;
                                break;
                            }

                            return JsonShape::malformed;
                    }
                }
            }

        private:
            const char* p;
            const char* const end;

            char peek() const { return p < end ? *p : '\0'; }

            void skipWhitespace()
            {
                while (p < end && isJsonWhitespace (*p))
                    ++p;
            }

            /** From just after the opening quote to just after the closing one. */
            bool skipString (char quote)
            {
                while (p < end)
                {
                    const char c = *p++;

                    if (c == quote)
                        return true;

                    if (c != '\\')
                        continue;

                    if (p == end)
                        return false;

                    if (*p++ != 'u')
                        continue;

                    for (int i = 0; i < 4; ++i, ++p)
                        if (p == end || ! isHexDigit (*p))
                            return false;
                }

                return false;
            }

            int skipDigits()
            {
                int count = 0;

                while (p < end && isDigit (*p))
                    ++p, ++count;

                return count;
            }

            JsonShape skipNumber()
            {
                if (peek() == '-')
                    ++p;

                const int integerDigits = skipDigits();

                if (integerDigits == 0)
                    return JsonShape::malformed;

                if (integerDigits > maxIntegerDigits)
                    return JsonShape::numberTooLong;

                if (peek() == '.')
                {
                    ++p;

                    if (skipDigits() == 0)
                        return JsonShape::malformed;
                }

                if (peek() == 'e' || peek() == 'E')
                {
                    ++p;

                    if (peek() == '+' || peek() == '-')
                        ++p;

                    const int exponentDigits = skipDigits();

                    if (exponentDigits == 0)
                        return JsonShape::malformed;

                    if (exponentDigits > maxExponentDigits)
                        return JsonShape::numberTooLong;
                }

                return JsonShape::valid;
            }

            bool skipWord (const char* word)
            {
                const auto length = (std::size_t) std::strlen (word);

                if ((std::size_t) (end - p) < length || std::memcmp (p, word, length) != 0)
                    return false;

                p += length;
                return true;
            }
        };
    } // namespace

    JsonShape checkJsonShape (const char* utf8, std::size_t numBytes)
    {
        return ShapeScanner (utf8, numBytes).scan();
    }

    bool tokensMatch (const juce::String& offered, const juce::String& expected)
    {
        const auto given = offered.toStdString();
        const auto wanted = expected.toStdString();

        if (wanted.empty())
            return false;

        // Every byte of the expected token is looked at, whatever the offered one holds.
        auto difference = (unsigned int) (given.size() != wanted.size());

        for (std::size_t i = 0; i < wanted.size(); ++i)
        {
            const auto offeredByte = i < given.size() ? (unsigned char) given[i] : 0u;
            difference |= offeredByte ^ (unsigned char) wanted[i];
        }

        return difference == 0;
    }

    bool containsNonFiniteNumber (const juce::var& value)
    {
        if (value.isDouble())
            return ! std::isfinite ((double) value);

        if (const auto* array = value.getArray())
        {
            for (const auto& element : *array)
                if (containsNonFiniteNumber (element))
                    return true;

            return false;
        }

        if (auto* object = value.getDynamicObject())
            for (const auto& property : object->getProperties())
                if (containsNonFiniteNumber (property.value))
                    return true;

        return false;
    }

    RequestCheck interpretRequestLine (const std::string& lineBytes, const juce::String& expectedToken)
    {
        RequestCheck check;

        const bool readable = lineBytes.size() <= maxLineBytes && isCleanUtf8 (lineBytes);
        const auto line = readable ? juce::String::fromUTF8 (lineBytes.data(), (int) lineBytes.size()).trim()
                                   : juce::String();

        juce::var json;

        switch (checkJsonShape (line.toRawUTF8(), line.getNumBytesAsUTF8()))
        {
            case JsonShape::nestedTooDeeply: check.error = text (texts::nestedTooDeeply); return check;
            case JsonShape::numberTooLong:   check.error = text (texts::numberTooLong); return check;
            case JsonShape::malformed:       break;
            case JsonShape::valid:           json = juce::JSON::parse (line); break;
        }

        if (! json.isObject() || ! tokensMatch (json.getProperty ("token", {}).toString(), expectedToken))
        {
            check.error = text (texts::accessDenied);
            return check;
        }

        if (containsNonFiniteNumber (json))
        {
            check.error = text (texts::numberNotFinite);
            return check;
        }

        auto& request = check.request;
        request.method = json.getProperty ("methode", {}).toString();
        request.parameter = json.getProperty ("parameter", {});
        request.client = json.getProperty ("client", "KI").toString().substring (0, clientNameLength);
        check.accepted = true;
        return check;
    }

    namespace
    {
        juce::String makeReply (bool ok, const char* key, const juce::var& value)
        {
            auto* reply = new juce::DynamicObject();
            const juce::var holder (reply);
            reply->setProperty ("ok", ok);
            reply->setProperty (key, value);
            return juce::JSON::toString (holder, true);
        }
    } // namespace

    juce::String makeSuccessReply (const juce::var& result) { return makeReply (true, "ergebnis", result); }

    juce::String makeFailureReply (const juce::String& message) { return makeReply (false, "fehler", message); }
} // namespace bridge
