/*
 * Turns a saved state block into a DecodedState in stages. checkedXmlText checks the header and
 * length, cuts the text at a NUL, checks UTF-8 and runs a hand-written scan of the XML structure;
 * only text that passes is handed by decodeBlock to JUCE's parser, after which the parameters, the
 * order, the MATCH and REFPLAYER children and the own curve are read. The number helpers accept
 * only a plain finite decimal before from_chars converts it, and the path-line helpers quote and
 * escape paths so that line breaks survive a list separated by line feeds.
 */
#include "processor/StateDecoding.h"

#include "processor/BandValues.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace state
{
    namespace
    {
        // Compared against the first four bytes of the block, read little-endian.
        constexpr juce::uint32 magic = 0x21324356; // "VC2!"

        bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

        // A name is any non-empty run of these characters; no letter is required first.
        bool isNameChar (char c)
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '-' || c == ':' || c == '.';
        }

        // Checks that the text is what the state writer produces: an optional XML declaration and
        // one element tree of elements with quoted attributes, white space between them and nothing
        // else (no text, comments, CDATA, document types or entities beyond the five predefined
        // and numeric ones, no attribute twice in one element). JUCE's parser recurses per nesting
        // level, carries on after errors, keeps repeated attributes and expands entities as XML;
        // with this check passed it meets only what the writer makes, nested at most maxXmlDepth
        // deep.
        class StructureCheck
        {
        public:
            // Each read of *p in the scan is preceded by a test of p against end, so the text
            // needs no terminating NUL.
            StructureCheck (const char* text, size_t size) : p (text), end (text + size) {}

            bool run()
            {
                skipSpace();

                // The declaration is skipped up to the first ?> and its contents are not checked;
                // the search starts after <? so those two characters cannot also count as the
                // close.
                if (startsWith ("<?"))
                {
                    p += 2; // "<?>" is no declaration
                    const auto* close = find ("?>");

                    if (close == nullptr)
                        return false;

                    p = close + 2;
                }

                // depth counts elements open at this point; rootSeen makes a second top-level
                // element fail, and the scan passes only when the text ends with a root seen and
                // every element closed.
                int depth = 0;
                bool rootSeen = false;

                for (;;)
                {
                    skipSpace();

                    if (p == end)
                        return rootSeen && depth == 0;

                    if (*p != '<' || p + 1 == end)
                        return false;

                    // The name after </ is only checked to be a name; it is not matched against
                    // the element that is open.
                    if (p[1] == '/')
                    {
                        p += 2;

                        if (depth == 0 || ! skipName())
                            return false;

                        skipSpace();

                        if (! consume ('>'))
                            return false;

                        --depth;
                        continue;
                    }

                    if (depth == 0 && rootSeen)
                        return false;

                    ++p;

                    bool opened = false;

                    if (! skipName() || ! skipAttributes (opened))
                        return false;

                    rootSeen = true;

                    // Only an element opened with > counts toward depth, a self-closed one adds
                    // nothing; with maxXmlDepth 32 the 33rd nested open tag fails.
                    if (opened && ++depth > maxXmlDepth)
                        return false;
                }
            }

        private:
            const char* p;
            const char* const end;
            // Cleared for each element, so repeats are caught within one tag only; the views point
            // into the text being checked.
            std::unordered_set<std::string_view> names; // of the element being read

            bool startsWith (const char* s) const
            {
                const auto n = std::strlen (s);
                return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
            }

            // The first match at or after p that fits before end, or nullptr when there is none.
            const char* find (const char* s) const
            {
                const auto n = std::strlen (s);

                for (auto* q = p; (size_t) (end - q) >= n; ++q)
                    if (std::memcmp (q, s, n) == 0)
                        return q;

                return nullptr;
            }

            void skipSpace()
            {
                while (p != end && isSpace (*p))
                    ++p;
            }

            bool consume (char c)
            {
                if (p == end || *p != c)
                    return false;

                ++p;
                return true;
            }

            bool skipName()
            {
                const auto* start = p;

                while (p != end && isNameChar (*p))
                    ++p;

                // False on an empty name, so a bare < or </> fails the scan.
                return p != start;
            }

            // After the tag name: attributes, each name once, then "/>" (opened false) or ">"
            // (opened true).
            bool skipAttributes (bool& opened)
            {
                names.clear();

                for (;;)
                {
                    skipSpace();

                    if (startsWith ("/>"))
                    {
                        p += 2;
                        opened = false;
                        return true;
                    }

                    if (consume ('>'))
                    {
                        opened = true;
                        return true;
                    }

                    const auto* nameStart = p;

                    // A name already inserted for this element makes insert report false, and the
                    // whole check fails.
                    if (! skipName() || ! names.insert (std::string_view (nameStart, (size_t) (p - nameStart))).second)
                        return false;

                    skipSpace();

                    if (! consume ('='))
                        return false;

                    skipSpace();

                    if (! skipQuotedValue())
                        return false;
                }
            }

            bool skipQuotedValue()
            {
                if (p == end || (*p != '"' && *p != '\''))
                    return false;

                const char quote = *p++;

                while (p != end && *p != quote)
                {
                    // A raw < inside a value is refused and every & must start an entity that
                    // skipEntity accepts; all other characters, the other quote included, pass.
                    if (*p == '<')
                        return false;

                    if (*p != '&')
                        ++p;
                    else if (! skipEntity())
                        return false;
                }

                return consume (quote);
            }

            bool skipEntity()
            {
                // The five predefined entities are matched literally, semicolon included.
                for (auto* name : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
                {
                    if (startsWith (name))
                    {
                        p += std::strlen (name);
                        return true;
                    }
                }

                if (! startsWith ("&#"))
                    return false;

                p += 2;
                const bool hex = p != end && (*p == 'x' || *p == 'X');

                if (hex)
                    ++p;

                const auto* digits = p;

                // At most eight digits are taken, so a longer reference such as &#123456789; fails
                // because no ; follows the eighth digit; the code point value itself is not
                // checked.
                while (p != end && p - digits < 8
                       && ((*p >= '0' && *p <= '9') || (hex && ((*p >= 'a' && *p <= 'f') || (*p >= 'A' && *p <= 'F')))))
                    ++p;

                return p != digits && consume (';');
            }
        };

        float finiteOr (const juce::String& text, float fallback)
        {
            double value = 0.0;
            // Falls back when the number narrowed to float is not finite; 1e300, for example, is a
            // finite double but infinite as a float.
            return parseFiniteNumber (text, value) && std::isfinite ((float) value) ? (float) value : fallback;
        }

        double finiteOr (const juce::String& text, double fallback)
        {
            double value = 0.0;
            return parseFiniteNumber (text, value) ? value : fallback;
        }
    } // namespace

    juce::String checkedXmlText (const void* data, int size)
    {
        // Nine bytes is the smallest block with the 8-byte header and at least one byte of text.
        if (data == nullptr || size < 9)
            return {};

        const auto* bytes = static_cast<const char*> (data);

        if (juce::ByteOrder::littleEndianInt (bytes) != magic)
            return {};

        // Bytes 4 to 7 hold the text length, little-endian.
        const auto storedLength = juce::ByteOrder::littleEndianInt (bytes + 4);

        if (storedLength == 0 || (storedLength & 0x80000000u) != 0)
            return {};

        // The text ends at the stored length, at the end of the block or at its first NUL.
        auto length = std::min ((size_t) (size - 8), (size_t) storedLength);
        const auto* text = bytes + 8;

        // A NUL within the first length bytes shortens the text; a stored length of 100 with a NUL
        // at text byte 40 leaves 40 bytes.
        if (const auto* nul = static_cast<const char*> (std::memchr (text, 0, length)))
            length = (size_t) (nul - text);

        // Checked after all cuts, so the int casts below receive at most maxXmlBytes.
        if (length == 0 || length > maxXmlBytes)
            return {};

        if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
            return {};

        if (! StructureCheck (text, length).run())
            return {};

        // Any failed check returns an empty string, which decodeBlock takes as a refusal.
        return juce::String::fromUTF8 (text, (int) length);
    }

    std::optional<DecodedState> decodeBlock (const void* data, int size)
    {
        const auto text = checkedXmlText (data, size);

        if (text.isEmpty())
            return std::nullopt;

        auto xml = juce::parseXML (text);

        if (xml == nullptr || ! xml->hasTagName (rootTag))
            return std::nullopt;

        DecodedState decoded;

        // A value that is not a finite number ("nan", "1e999", "laut") never reaches a parameter:
        // without it the parameter takes its default.
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        {
            double value = 0.0;

            // A PARAM without a value attribute is left as it is.
            if (! param->hasAttribute ("value"))
                continue;

            // Written back in JUCE's own form, so that the parameter tree reads a plain number.
            if (parseFiniteNumber (param->getStringAttribute ("value"), value))
                param->setAttribute ("value", value);
            else
                param->removeAttribute ("value");
        }

        const auto fields = juce::StringArray::fromTokens (xml->getStringAttribute ("order"), " ", "");

        if (fields.size() == 9)
        {
            std::array<int, 9> order {};

            // getIntValue gives 0 for a field that is not a number, so nine fields always yield an
            // order; the values are left for the caller to check.
            for (int i = 0; i < 9; ++i)
                order[(size_t) i] = fields[i].getIntValue();

            decoded.order = order;
        }

        // A missing child gives nullptr, and each reader then returns its default record.
        decoded.match = readMatchRecord (xml->getChildByName ("MATCH"));
        decoded.referencePlayer = readReferencePlayerRecord (xml->getChildByName ("REFPLAYER"));

        if (auto* ownCurve = xml->getChildByName ("ZIELKURVE"))
            decoded.ownCurveText = ownCurve->getStringAttribute ("daten");

        // The tree is moved in only after the records have been read from it.
        decoded.xml = std::move (xml);
        return decoded;
    }

    bool parseFiniteNumber (const juce::String& text, double& value)
    {
        const auto trimmed = text.trim();
        auto p = trimmed.getCharPointer();

        // One leading sign is accepted; digits counts digits on both sides of the point, so .5 and
        // 5. pass but a lone point does not.
        if (*p == '+' || *p == '-')
            ++p;

        int digits = 0;

        while (juce::CharacterFunctions::isDigit (*p))
            ++p, ++digits;

        if (*p == '.')
        {
            ++p;

            while (juce::CharacterFunctions::isDigit (*p))
                ++p, ++digits;
        }

        if (digits == 0)
            return false;

        // An exponent needs a digit after its optional sign, so 1e and 1e+ fail.
        if (*p == 'e' || *p == 'E')
        {
            ++p;

            if (*p == '+' || *p == '-')
                ++p;

            if (! juce::CharacterFunctions::isDigit (*p))
                return false;

            while (juce::CharacterFunctions::isDigit (*p))
                ++p;
        }

        // The pattern must cover the whole trimmed text, so 12abc fails here; readLeadingNumber
        // then converts and rejects a value such as 1e999 that overflows.
        return p.isEmpty() && readLeadingNumber (trimmed, value);
    }

    bool readLeadingNumber (const juce::String& text, double& value)
    {
        const auto* start = text.toRawUTF8();
        const auto* end = start + std::strlen (start);

        // from_chars takes no plus sign.
        if (start != end && *start == '+' && end - start > 1 && start[1] != '-' && start[1] != '+')
            ++start;

        // The plus just above is stripped only when a digit or point can follow, so +-1 and ++1
        // are left for from_chars to reject, and a lone + fails there too.
        double parsed = 0.0;
        // chars_format::general reads fixed and scientific notation, not hexadecimal, and does not
        // depend on the locale.
        const auto result = std::from_chars (start, end, parsed, std::chars_format::general);

        // value is written only on a successful, finite parse; otherwise the caller's value stays
        // unchanged.
        if (result.ec != std::errc() || ! std::isfinite (parsed))
            return false;

        value = parsed;
        return true;
    }

    namespace
    {
        constexpr juce::juce_wchar pathQuote = '"', pathEscape = '\\';

        /** The text between the quotes of a quoted path line with its escapes undone; nothing when
            the line is not one. */
        std::optional<juce::String> unquotedPath (const juce::String& line)
        {
            // A single quote character, or a line that does not both start and end with a quote,
            // is not a quoted path.
            if (line.length() < 2 || ! line.startsWithChar (pathQuote) || ! line.endsWithChar (pathQuote))
                return std::nullopt;

            juce::MemoryOutputStream path;
            const auto inner = line.substring (1, line.length() - 1);

            for (auto c = inner.getCharPointer(); ! c.isEmpty();)
            {
                auto character = c.getAndAdvance();

                if (character == pathEscape)
                {
                    // A backslash not followed by a backslash, n or r makes the whole line count
                    // as unquoted; a lone trailing backslash reads the terminating NUL and fails
                    // the same way.
                    switch (c.getAndAdvance())
                    {
                        case pathEscape: character = pathEscape; break;
                        case 'n':        character = '\n'; break;
                        case 'r':        character = '\r'; break;
                        default:         return std::nullopt;
                    }
                }

                path.appendUTF8Char (character);
            }

            return path.toUTF8();
        }

        juce::String quotedPath (const juce::String& path)
        {
            // Backslashes are doubled first, so the backslashes added for line feeds and carriage
            // returns are not doubled again.
            return juce::String::charToString (pathQuote)
                   + path.replace ("\\", "\\\\").replace ("\n", "\\n").replace ("\r", "\\r")
                   + juce::String::charToString (pathQuote);
        }
    } // namespace

    juce::StringArray splitPathLines (const juce::String& text)
    {
        juce::StringArray lines;
        lines.addTokens (text, "\r\n", "");
        // Breaking at either character and dropping empty tokens makes a carriage return followed
        // by a line feed a single break.
        lines.removeEmptyStrings (false);

        // An unquoted result that is empty, as for a line of just two quotes, leaves the line as
        // written.
        for (auto& line : lines)
            if (const auto path = unquotedPath (line); path.has_value() && path->isNotEmpty())
                line = *path;

        return lines;
    }

    juce::String joinPathLines (const juce::StringArray& paths)
    {
        juce::StringArray lines;

        // Only a path with a line break or a leading quote is quoted; a path such as C:\dir stays
        // as it is and reads back unchanged.
        for (const auto& path : paths)
            lines.add (path.containsAnyOf ("\r\n") || path.startsWithChar (pathQuote) ? quotedPath (path) : path);

        return lines.joinIntoString ("\n");
    }

    MatchRecord readMatchRecord (const juce::XmlElement* match)
    {
        MatchRecord record;

        if (match == nullptr)
            return record;

        record.referenceValid = match->getBoolAttribute ("refValid", false);
        record.sourceValid = match->getBoolAttribute ("srcValid", false);
        record.referenceCurveDb = parseBandValues (match->getStringAttribute ("ref"));
        record.sourceCurveDb = parseBandValues (match->getStringAttribute ("src"));
        record.referenceName = match->getStringAttribute ("refName");
        // refLufs becomes -14 both when the attribute is missing and when it is not a finite
        // float.
        record.referenceLufs = finiteOr (match->getStringAttribute ("refLufs", "-14"), -14.0f);
        return record;
    }

    ReferencePlayerRecord readReferencePlayerRecord (const juce::XmlElement* referencePlayer)
    {
        ReferencePlayerRecord record;

        if (referencePlayer == nullptr)
            return record;

        // present is set whenever the child exists, even with none of its attributes.
        record.present = true;
        record.paths = splitPathLines (referencePlayer->getStringAttribute ("dateien"));
        // selection is taken as written and is not bounded against paths here.
        record.selection = referencePlayer->getIntAttribute ("auswahl", 0);
        record.loopStart = finiteOr (referencePlayer->getStringAttribute ("schleife_von"), 0.0);
        record.loopEnd = finiteOr (referencePlayer->getStringAttribute ("schleife_bis"), 0.0);
        return record;
    }
} // namespace state
