/*
 * Turns raw bytes into a juce::String. Each well-formed UTF-8 sequence is kept as it is. A byte
 * that begins no such sequence becomes U+FFFD, and decoding goes on at the next byte.
 */
#include "bridge/program/JsonText.h"

namespace bridge
{
    namespace
    {
        // Length of the valid UTF-8 sequence starting at data[0], or 0 when it is not one.
        std::size_t validSequenceLength (const unsigned char* data, std::size_t available)
        {
            const auto lead = data[0];
            std::size_t length = 0;
            juce::uint32 minimum = 0;

            if (lead < 0x80)
                return 1;
            if ((lead & 0xe0) == 0xc0)
                length = 2, minimum = 0x80;
            else if ((lead & 0xf0) == 0xe0)
                length = 3, minimum = 0x800;
            else if ((lead & 0xf8) == 0xf0)
                length = 4, minimum = 0x10000;
            else
                return 0;

            // A sequence cut off at the end fails here; its lead byte and each continuation byte
            // after it then become a replacement character each.
            if (length > available)
                return 0;

            // The mask keeps the lead byte's payload bits: 0x1f for two bytes, 0x0f for three,
            // 0x07 for four.
            juce::uint32 code = lead & (0x7fu >> length);

            for (std::size_t i = 1; i < length; ++i)
            {
                if ((data[i] & 0xc0) != 0x80)
                    return 0;

                code = (code << 6) | (data[i] & 0x3fu);
            }

            const bool surrogate = code >= 0xd800 && code <= 0xdfff;
            // Overlong forms are rejected: C0 80 decodes to 0, which is below the two-byte minimum
            // of 0x80. Code points above U+10FFFF and UTF-16 surrogates are rejected as well.
            return (code < minimum || code > 0x10ffff || surrogate) ? 0 : length;
        }
    } // namespace

    juce::String decodeUtf8 (const char* data, std::size_t size)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (data);
        juce::MemoryOutputStream valid (size + 8);

        for (std::size_t i = 0; i < size;)
        {
            if (const auto length = validSequenceLength (bytes + i, size - i))
            {
                valid.write (bytes + i, length);
                i += length;
            }
            else
            {
                valid.write ("\xef\xbf\xbd", 3); // U+FFFD REPLACEMENT CHARACTER
                ++i;
            }
        }

        return juce::String::fromUTF8 (static_cast<const char*> (valid.getData()), static_cast<int> (valid.getDataSize()));
    }
} // namespace bridge
