#include "helpers/Butterworth8.h"
#include "helpers/ParameterSettings.h"
#include "processor/GlanzwerkProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace click_free_changes_test
{
// Changes of settings on a steady low tone: whatever changes, the output high-passed well above
// the tone holds no click. A click is a step or a kink in the waveform, which spreads over the
// whole spectrum; the tone and its gentle changes stay far below the high-pass.
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double pi = 3.14159265358979323846;

    using testing_support::everyBand;
    using testing_support::Setting;

    struct Case
    {
        const char* what;
        std::vector<Setting> before; // set before playing
        std::vector<Setting> change; // set while the tone plays
    };

    // Plays a −12 dBFS 220 Hz tone for one second, applying the change after half a second.
    std::vector<float> play (const Case& c, bool applyChange)
    {
        GlanzwerkProcessor processor;
        for (const auto& s : c.before)
            processor.setParameterValue (s.id, s.value);
        processor.prepareToPlay (rate, blockSize);

        const int blocks = (int) (rate / blockSize);
        const float amplitude = std::pow (10.0f, -12.0f / 20.0f);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        std::vector<float> output;
        for (int block = 0; block < blocks; ++block)
        {
            if (applyChange && block == blocks / 2)
                for (const auto& s : c.change)
                    processor.setParameterValue (s.id, s.value);
            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = amplitude * (float) std::sin (2.0 * pi * 220.0 * (block * blockSize + i) / rate);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            processor.processBlock (buffer, midi);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return output;
    }

    double largestHighPassed (const std::vector<float>& x, size_t from)
    {
        Butterworth8 highPass (2000.0, rate, true);
        double largest = 0.0;
        for (size_t n = 0; n < x.size(); ++n)
        {
            const double y = highPass.process (x[n]);
            if (n >= from)
                largest = std::max (largest, std::abs (y));
        }
        return largest;
    }

    // Settings under which the modules leave a steady tone's level alone (the EQ band boosts 1 kHz),
    // so what the high-pass finds is the switching alone.
    std::vector<Setting> neutralModules()
    {
        std::vector<Setting> s = { { "bass_contrast", 0.0f }, { makeEqBandParamId (0, "used"), 1.0f },
                                   { makeEqBandParamId (0, "gain"), 6.0f }, { makeEqBandParamId (0, "freq"), 1000.0f } };
        for (int k = 0; k < Modules::maxModuleBands; ++k)
            s.push_back ({ makeModuleBandParamId ("dyn", k, "ratio"), 1.0f });
        return s;
    }

    std::vector<Setting> with (std::vector<Setting> settings, std::vector<Setting> more)
    {
        settings.insert (settings.end(), more.begin(), more.end());
        return settings;
    }
} // namespace

TEST (ClickFreeChanges, SwitchesLayoutsFilterTypesAndGainsLeaveNoClickOnALowTone)
{
    const auto neutral = neutralModules();
    const std::vector<Case> cases = {
        { "Dynamik on", neutral, { { "dyn_on", 1.0f } } },
        { "Dynamik off", with (neutral, { { "dyn_on", 1.0f } }), { { "dyn_on", 0.0f } } },
        { "Exciter on", neutral, { { "exc_on", 1.0f } } },
        { "Exciter off", with (neutral, { { "exc_on", 1.0f } }), { { "exc_on", 0.0f } } },
        { "Imager on", neutral, { { "img_on", 1.0f } } },
        { "Impact on", neutral, { { "imp_on", 1.0f } } },
        { "Bassfokus on", neutral, { { "bass_on", 1.0f } } },
        { "EQ off", neutral, { { "eq_on", 0.0f } } },
        { "EQ on", with (neutral, { { "eq_on", 0.0f } }), { { "eq_on", 1.0f } } },
        { "Dynamik 3 to 4 bands", with (neutral, { { "dyn_on", 1.0f } }), { { "dyn_bands", 4.0f } } },
        { "Dynamik 4 to 2 bands", with (neutral, { { "dyn_on", 1.0f }, { "dyn_bands", 4.0f } }), { { "dyn_bands", 2.0f } } },
        { "Impact 3 to 4 bands", with (neutral, { { "imp_on", 1.0f } }), { { "imp_bands", 4.0f } } },
        { "Exciter 3 to 4 bands", with (neutral, { { "exc_on", 1.0f } }), { { "exc_bands", 4.0f } } },
        { "Imager 3 to 1 band", with (neutral, { { "img_on", 1.0f } }), { { "img_bands", 1.0f } } },
        { "EQ bell to low shelf", neutral, { { makeEqBandParamId (0, "type"), 1.0f } } },
        { "EQ low cut 24 to 48 dB/Okt",
          with (neutral, { { makeEqBandParamId (0, "type"), 3.0f }, { makeEqBandParamId (0, "freq"), 150.0f } }),
          { { makeEqBandParamId (0, "slope"), 5.0f } } },
        // The tone rises to 0 dBFS here: the maximizer is off, so that no limiting is measured.
        { "Dynamik make-up 0 to +12 dB", with (neutral, { { "dyn_on", 1.0f }, { "max_on", 0.0f } }), everyBand ("dyn", "gain", 12.0f) },
        { "Bassfokus gain 0 to +12 dB",
          with (neutral, { { "bass_on", 1.0f }, { "bass_lo", 150.0f }, { "bass_hi", 300.0f }, { "max_on", 0.0f } }),
          { { "bass_gain", 12.0f } } },
    };

    const size_t changeAt = (size_t) (rate / blockSize) / 2 * blockSize;
    for (const auto& c : cases)
    {
        const auto changed = play (c, true);
        const auto unchanged = play (c, false);

        // The change is heard…
        double difference = 0.0;
        for (size_t n = changeAt + 4800; n < changed.size(); ++n)
            difference = std::max (difference, (double) std::abs (changed[n] - unchanged[n]));
        EXPECT_GT (difference, 1e-3) << c.what;

        // …without a click: the high-passed output stays below −70 dBFS around it.
        const double residualDb = 20.0 * std::log10 (largestHighPassed (changed, changeAt - 4800) + 1e-20);
        EXPECT_LT (residualDb, -70.0) << c.what;
        std::printf ("%-32s residual %7.1f dBFS\n", c.what, residualDb);
    }
}
} // namespace click_free_changes_test
