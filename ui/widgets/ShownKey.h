#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ui
{
    /** A fingerprint (FNV-1a over the exact bits) of everything a view's picture depends on. The
        editor's clock asks each view every 33 ms; a view compares the new fingerprint with the
        one it last asked to paint and repaints only when they differ, so nothing is painted again
        while nothing it shows changed. */
    class ShownKey
    {
    public:
        ShownKey& add (const void* data, std::size_t bytes)
        {
            const auto* p = static_cast<const unsigned char*> (data);

            for (std::size_t i = 0; i < bytes; ++i)
                hash = (hash ^ p[i]) * 1099511628211ull;

            return *this;
        }

        ShownKey& add (float v) { return add (&v, sizeof v); }
        ShownKey& add (int v) { return add (&v, sizeof v); }
        ShownKey& add (bool v) { return add (v ? 1 : 0); }
        ShownKey& add (double v) { return add (&v, sizeof v); }

        /** A drawn coordinate on a grid of a sixteenth of a unit: a point moved by less looks the
            same, even on a canvas scaled to twice its size. */
        ShownKey& addDrawnPosition (float v) { return add ((int) std::lround (v * 16.0f)); }

        /** The values and their count (an empty spectrum differs from none). */
        ShownKey& add (const std::vector<float>& values)
        {
            add ((int) values.size());
            return add (values.data(), values.size() * sizeof (float));
        }

        /** Every parameter's current value: what a panel draws from the parameters changes only
            when one of them does (a host may automate any of them). */
        ShownKey& addParameters (const juce::AudioProcessor& processor)
        {
            for (auto* parameter : processor.getParameters())
                add (parameter->getValue());

            return *this;
        }

        std::uint64_t value() const { return hash; }

    private:
        std::uint64_t hash = 1469598103934665603ull;
    };

    /** The fingerprint a view last asked to paint. */
    class ShownState
    {
    public:
        /** True when the key differs from the last one (or none was seen); keeps the new one. */
        bool changed (const ShownKey& key)
        {
            const bool differs = ! known || key.value() != last;
            last = key.value();
            known = true;
            return differs;
        }

    private:
        std::uint64_t last = 0;
        bool known = false;
    };
} // namespace ui
