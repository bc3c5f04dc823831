// libFuzzer target for the reading side of the plug-in's setStateInformation: everything that
// looks at the bytes of a saved state before the processor applies it (the block checks, the
// element tree check, JUCE's XML parser on what passed, the PARAM values, the order, the MATCH
// and REFPLAYER records and the own curve through the bounded JSON reader). Each input is tried
// as a whole block and, so that the fuzzer reaches the XML quickly, as the text of a correct block.

#include "assistant/CurveJson.h"
#include "processor/BandValues.h"
#include "processor/ReferencePlayerPaths.h"
#include "processor/StateDecoding.h"

#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
    // Names the broken expectation before stopping, so that a finding tells what it found.
    void require (bool condition, int line)
    {
        if (condition)
            return;

        std::fprintf (stderr, "Erwartung in Zeile %d verletzt\n", line);
        std::abort();
    }
#define require(condition) require ((condition), __LINE__)

    void checkBlock (const void* data, size_t size)
    {
        const int length = (int) std::min (size, (size_t) 0x7fffffff);
        const auto text = state::checkedXmlText (data, length);

        // What passes the element tree check is what the writer makes, which JUCE always parses.
        if (text.isNotEmpty())
            require (juce::parseXML (text) != nullptr);

        const auto decoded = state::decodeBlock (data, length);

        if (! decoded.has_value())
            return;

        require (text.isNotEmpty());
        require (decoded->xml != nullptr && decoded->xml->hasTagName (state::rootTag));

        for (auto* param : decoded->xml->getChildWithTagNameIterator ("PARAM"))
        {
            double value = 0.0;
            require (! param->hasAttribute ("value") || state::parseFiniteNumber (param->getStringAttribute ("value"), value));
        }

        const auto& match = decoded->match;
        require (std::isfinite (match.referenceLufs));

        for (size_t i = 0; i < match.referenceCurveDb.size(); ++i)
            require (std::isfinite (match.referenceCurveDb[i]) && std::isfinite (match.sourceCurveDb[i]));

        // Written back and read again, a curve keeps its values to the hundredth.
        const auto again = parseBandValues (formatBandValues (match.referenceCurveDb.data()));
        for (size_t i = 0; i < again.size(); ++i)
            require (std::abs ((double) again[i] - (double) match.referenceCurveDb[i]) <= 0.0051 * std::max (1.0, std::abs ((double) again[i])));

        const auto& player = decoded->referencePlayer;
        require (std::isfinite (player.loopStart) && std::isfinite (player.loopEnd));

        for (const auto& path : player.paths)
            require (path.isNotEmpty() && ! path.containsAnyOf ("\r\n"));

        // As if every other saved song were missing: each path appears once, the player's first.
        juce::StringArray loaded, kept;
        for (int i = 0; i < player.paths.size(); ++i)
            (i % 2 == 0 ? loaded : kept).addIfNotAlreadyThere (player.paths[i]);

        const auto merged = mergeKeptReferencePaths (loaded, player.paths, kept);
        auto unique = merged;
        unique.removeDuplicates (false);
        require (unique.size() == merged.size());

        targets::parseCurveJson (decoded->ownCurveText);
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    checkBlock (data, size);

    // magic, length, text, NUL
    std::vector<uint8_t> block (size + 9);
    const juce::uint32 magic = 0x21324356, length = (juce::uint32) size;
    for (int i = 0; i < 4; ++i)
    {
        block[(size_t) i] = (uint8_t) (magic >> (8 * i));
        block[(size_t) i + 4] = (uint8_t) (length >> (8 * i));
    }
    if (size > 0)
        std::memcpy (block.data() + 8, data, size);
    checkBlock (block.data(), block.size());
    return 0;
}
