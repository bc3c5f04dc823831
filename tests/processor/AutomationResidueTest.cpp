#include "helpers/Butterworth8.h"
#include "helpers/ParameterSettings.h"
#include "helpers/SongFiles.h"
#include "processor/GlanzwerkProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

// Continuous parameters automated as a host does it, once per host block: full range in 2 s
// (slow) and in 50 ms (fast), on a −12 dBFS tone and on low-passed pink noise, at 44.1, 48 and
// 192 kHz with host blocks of 1 and 512 samples. The output is read high-passed far above the
// test signal's band, where only zipper noise and clicks land; the loudest 10 ms of that residue,
// relative to the signal, must stay at or below −70 dB for a slow and −50 dB for a fast sweep.
// Some settings put highs of their own there while nothing moves (a dynamic band or the tonal
// balance working on noise, the transient emphasis): a sweep then may reach 6 dB above the
// louder of its two end settings held still, since only what the movement adds is zipper noise.
// Parameters whose job is to add highs (exciter drive and mix, maximizer gain, ceiling and
// character) are judged on their clicks: each 10 ms of the sweep may reach 6 dB above the
// settings held still that it passes through (five renders along the range; a window spans the
// settings from 50 ms before it, for the glides, to its end), so that the harmonics a setting
// adds are allowed and only a burst beyond them fails.
namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double toneHz = 500.0;
    constexpr double noiseCornerHz = 500.0;
    constexpr double residueCornerHz = 5000.0;
    constexpr double settleSeconds = 0.3;   // before the sweep: filters and detectors settle
    constexpr double afterSeconds = 0.1;    // read on after the sweep: glides end, memory rings out

    using testing_support::everyBand;
    using testing_support::Setting;

    struct Sweep
    {
        const char* name;
        juce::String id;
        float from, to;
        std::vector<Setting> settings; // besides the module switches
        int module;                    // the one module switched on
        bool addsHighs = false;        // judged against the settings it passes through
    };

    void PrintTo (const Sweep& sweep, std::ostream* os) { *os << sweep.name; }

    struct Stereo
    {
        std::vector<float> left, right;
    };

    // The tone: −12 dBFS on the left, the right a quarter period later (so there is a side signal).
    Stereo makeTone (double sampleRate, int length)
    {
        const float amplitude = std::pow (10.0f, -12.0f / 20.0f);
        Stereo s { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
        for (int n = 0; n < length; ++n)
        {
            const double phase = 2.0 * pi * toneHz * n / sampleRate;
            s.left[(size_t) n] = amplitude * (float) std::sin (phase);
            s.right[(size_t) n] = amplitude * (float) std::sin (phase - 0.5 * pi);
        }
        return s;
    }

    // Pink noise low-passed at 500 Hz (8th order, twice), scaled to −18 dBFS RMS; left and right
    // independent.
    Stereo makeLowNoise (double sampleRate, int length)
    {
        Stereo s;
        for (int channel = 0; channel < 2; ++channel)
        {
            song_files::PinkNoise pink ((std::uint64_t) channel + 1);
            Butterworth8 lowPass (noiseCornerHz, sampleRate, false), again (noiseCornerHz, sampleRate, false);
            std::vector<double> x ((size_t) length);
            double sumSquares = 0.0;
            for (auto& sample : x)
            {
                sample = again.process (lowPass.process (pink.next()));
                sumSquares += sample * sample;
            }
            const double scale = std::pow (10.0, -18.0 / 20.0) / std::sqrt (sumSquares / length + 1e-30);
            auto& out = channel == 0 ? s.left : s.right;
            out.resize ((size_t) length);
            for (int n = 0; n < length; ++n)
                out[(size_t) n] = (float) (x[(size_t) n] * scale);
        }
        return s;
    }

    double rms (const std::vector<float>& left, const std::vector<float>& right, size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t n = from; n < to; ++n)
            sum += (double) left[n] * left[n] + (double) right[n] * right[n];
        return std::sqrt (sum / (2.0 * (double) std::max<size_t> (1, to - from)));
    }

    struct Run
    {
        double rate;
        int blockSize;
        bool noise;
        double sweepSeconds;
    };

    struct Played
    {
        Stereo input, output;
        int sweepStart;
    };

    // Plays the signal with the sweep (a sweep of 0 s holds the parameter at startValue).
    Played play (const Sweep& sweep, const Run& run, float startValue)
    {
        GlanzwerkProcessor processor;
        for (int m = 0; m < Modules::count; ++m)
            processor.setParameterValue (juce::String (moduleKeys[m]) + "_on", m == sweep.module ? 1.0f : 0.0f);
        for (const auto& s : sweep.settings)
            processor.setParameterValue (s.id, s.value);
        processor.setParameterValue (sweep.id, startValue);
        processor.prepareToPlay (run.rate, run.blockSize);

        const int sweepStart = (int) (settleSeconds * run.rate);
        const int sweepLength = std::max (1, (int) (run.sweepSeconds * run.rate));
        const int length = sweepStart + (int) ((std::max (run.sweepSeconds, 0.05) + afterSeconds) * run.rate);
        const Stereo input = run.noise ? makeLowNoise (run.rate, length) : makeTone (run.rate, length);
        Stereo output { input.left, input.right };

        juce::AudioBuffer<float> buffer (2, run.blockSize);
        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += run.blockSize)
        {
            const int n = std::min (run.blockSize, length - start);
            if (run.sweepSeconds > 0.0 && start >= sweepStart)
            {
                const double position = std::min (1.0, (double) (start - sweepStart) / sweepLength);
                processor.setParameterValue (sweep.id, (float) (sweep.from + (sweep.to - sweep.from) * position));
            }
            buffer.setSize (2, n, false, false, true);
            buffer.copyFrom (0, 0, output.left.data() + start, n);
            buffer.copyFrom (1, 0, output.right.data() + start, n);
            processor.processBlock (buffer, midi);
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, output.left.data() + start);
            std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + n, output.right.data() + start);
        }
        return { input, output, sweepStart };
    }

    struct Window
    {
        int start;
        double db;
    };

    // Each 10 ms (in half-overlapping steps) of the high-passed output from the sweep's start to
    // afterSeconds past its end, in dB relative to the output over the same 10 ms: a gain sweep's
    // zipper grows with the gain, and so does what it hides under.
    std::vector<Window> residueWindows (const Sweep& sweep, const Run& run, float startValue)
    {
        auto [input, output, sweepStart] = play (sweep, run, startValue);
        const Stereo played = output;
        const int length = (int) input.left.size();
        Butterworth8 highLeft (residueCornerHz, run.rate, true), highRight (residueCornerHz, run.rate, true);
        for (int n = 0; n < length; ++n)
        {
            output.left[(size_t) n] = (float) highLeft.process (output.left[(size_t) n]);
            output.right[(size_t) n] = (float) highRight.process (output.right[(size_t) n]);
        }

        const auto window = (size_t) (0.01 * run.rate);
        std::vector<Window> windows;
        for (auto from = (size_t) sweepStart; from + window <= (size_t) length; from += window / 2)
        {
            const double ratio = rms (output.left, output.right, from, from + window)
                               / (rms (played.left, played.right, from, from + window) + 1e-30);
            windows.push_back ({ (int) from, 20.0 * std::log10 (ratio + 1e-12) });
        }
        return windows;
    }

    double loudest (const std::vector<Window>& windows)
    {
        double db = -240.0;
        for (const auto& w : windows)
            db = std::max (db, w.db);
        return db;
    }

    // The settings held still that a sweep is compared with: its two ends, or for a parameter
    // that adds highs five points along its range.
    struct StillReadings
    {
        std::vector<double> db; // at 0, 1/(n−1), … 1 of the range

        // The loudest reading over the part of the range from position a to b (0 … 1).
        double over (double a, double b) const
        {
            const auto last = (double) (db.size() - 1);
            const auto first = (size_t) std::floor (std::clamp (a, 0.0, 1.0) * last);
            const auto end = (size_t) std::ceil (std::clamp (b, 0.0, 1.0) * last);
            double louder = -240.0;
            for (size_t j = first; j <= end; ++j)
                louder = std::max (louder, db[j]);
            return louder;
        }
    };

    StillReadings stillReadings (const Sweep& sweep, Run run)
    {
        run.sweepSeconds = 0.0;
        const int points = sweep.addsHighs ? 5 : 2;
        StillReadings still;
        for (int j = 0; j < points; ++j)
        {
            const float value = sweep.from + (sweep.to - sweep.from) * (float) j / (float) (points - 1);
            still.db.push_back (loudest (residueWindows (sweep, run, value)));
        }
        return still;
    }

    // How far the sweep's loudest window rises above what it may reach (≤ 0 passes): the limit,
    // or 6 dB above the settings held still it passes through.
    double excessDb (const Sweep& sweep, const Run& run, const StillReadings& still, double limitDb)
    {
        const int sweepStart = (int) (settleSeconds * run.rate);
        const double sweepLength = run.sweepSeconds * run.rate;
        const auto position = [&] (double n) { return (n - sweepStart) / sweepLength; };
        const double window = 0.01 * run.rate, glide = 0.05 * run.rate;

        double excess = -240.0;
        for (const auto& w : residueWindows (sweep, run, sweep.from))
        {
            const double passed = sweep.addsHighs ? still.over (position (w.start - glide), position (w.start + window))
                                                  : still.over (0.0, 1.0);
            excess = std::max (excess, w.db - std::max (limitDb, passed + 6.0));
        }
        return excess;
    }

    std::vector<Setting> eqBandAtTone (std::vector<Setting> more)
    {
        std::vector<Setting> s = { { makeEqBandParamId (0, "used"), 1.0f }, { makeEqBandParamId (0, "freq"), (float) toneHz } };
        s.insert (s.end(), more.begin(), more.end());
        return s;
    }

    // A dynamic band cutting the test signals by up to 12 dB, its gain following their level.
    std::vector<Setting> dynamicBandAtTone()
    {
        return eqBandAtTone ({ { makeEqBandParamId (0, "range"), -12.0f }, { makeEqBandParamId (0, "thresh"), -24.0f } });
    }

    // Three Dynamik bands compressing the test signals by about 13 dB, their make-up −6, 0 and
    // +6 dB: the bands leave at different levels, so a moving split point is heard as one.
    std::vector<Setting> compressingBandsAtLevels()
    {
        std::vector<Setting> s = { { "dyn_bands", 3.0f } };
        for (int k = 0; k < 3; ++k)
        {
            s.push_back ({ makeModuleBandParamId ("dyn", k, "thresh"), -30.0f });
            s.push_back ({ makeModuleBandParamId ("dyn", k, "ratio"), 4.0f });
            s.push_back ({ makeModuleBandParamId ("dyn", k, "gain"), -6.0f + 6.0f * (float) k });
        }
        return s;
    }

    std::vector<Sweep> sweeps()
    {
        const auto eq = Modules::eq;
        return {
            { "InputGain", "in_gain", -12.0f, 12.0f, {}, Modules::count },
            { "EqGain", makeEqBandParamId (0, "gain"), -30.0f, 30.0f, eqBandAtTone ({}), eq },
            { "EqQ", makeEqBandParamId (0, "q"), 30.0f, 0.1f, eqBandAtTone ({ { makeEqBandParamId (0, "gain"), 20.0f } }), eq },
            { "EqThreshold", makeEqBandParamId (0, "thresh"), 0.0f, -80.0f, eqBandAtTone ({ { makeEqBandParamId (0, "range"), -12.0f } }), eq },
            { "EqRange", makeEqBandParamId (0, "range"), -30.0f, 30.0f, eqBandAtTone ({ { makeEqBandParamId (0, "thresh"), -60.0f } }), eq },
            { "DynamicsSplit", "dyn_x1", 20.0f, 20000.0f, everyBand ("dyn", "thresh", 0.0f), Modules::dyn },
            { "DynamicsSplitAtLevels", "dyn_x1", 20.0f, 20000.0f, compressingBandsAtLevels(), Modules::dyn },
            { "DynamicsMix", "dyn_mix", 0.0f, 100.0f, compressingBandsAtLevels(), Modules::dyn },
            { "ImpactSplit", "imp_x1", 20.0f, 20000.0f,
              { { makeModuleBandParamId ("imp", 0, "punch"), 60.0f }, { makeModuleBandParamId ("imp", 1, "punch"), -60.0f },
                { makeModuleBandParamId ("imp", 2, "punch"), 30.0f } },
              Modules::imp },
            { "EqAttack", makeEqBandParamId (0, "attack"), 0.1f, 200.0f, dynamicBandAtTone(), eq },
            // Made fast at once, the attack would let the envelope, and the band's gain with it,
            // jump up to the peaks it had been rising towards.
            { "EqAttackFaster", makeEqBandParamId (0, "attack"), 200.0f, 0.1f, dynamicBandAtTone(), eq },
            { "ImagerSplit", "img_x1", 20.0f, 20000.0f, everyBand ("img", "width", 150.0f), Modules::img },
            { "MaximizerTransients", "max_trans", 0.0f, 100.0f, {}, Modules::max },
            { "BalanceAmount", "bal_amount", 0.0f, 100.0f, {}, Modules::bal },
            { "BalanceTilt", "bal_tilt", -3.0f, 3.0f, { { "bal_amount", 100.0f } }, Modules::bal },
            { "ExciterDrive", makeModuleBandParamId ("exc", 0, "drive"), 0.0f, 100.0f, { { "exc_bands", 1.0f } }, Modules::exc, true },
            { "ExciterMix", "exc_mix", 0.0f, 100.0f, { { "exc_bands", 1.0f }, { makeModuleBandParamId ("exc", 0, "drive"), 50.0f } },
              Modules::exc, true },
            { "MaximizerGain", "max_gain", 0.0f, 24.0f, {}, Modules::max, true },
            { "MaximizerCeiling", "max_ceiling", -6.0f, 0.0f, { { "max_gain", 12.0f } }, Modules::max, true },
            { "MaximizerCharacter", "max_char", 0.0f, 10.0f, { { "max_gain", 12.0f } }, Modules::max, true },
        };
    }

    class AutomationResidue : public testing::TestWithParam<Sweep>
    {
    };
} // namespace

TEST_P (AutomationResidue, StaysBelowTheLimitAtEveryRateAndBlockSize)
{
    const Sweep& sweep = GetParam();
    for (double rate : { 44100.0, 48000.0, 192000.0 })
        for (int blockSize : { 1, 512 })
            for (bool noise : { false, true })
            {
                const StillReadings still = stillReadings (sweep, { rate, blockSize, noise, 0.0 });
                const double slow = excessDb (sweep, { rate, blockSize, noise, 2.0 }, still, -70.0);
                const double fast = excessDb (sweep, { rate, blockSize, noise, 0.05 }, still, -50.0);
                std::printf ("%-20s %6.0f Hz block %3d %-5s still %7.1f  over the allowance: slow %7.1f  fast %7.1f dB\n",
                             sweep.name, rate, blockSize, noise ? "noise" : "tone", still.over (0.0, 1.0), slow, fast);
                const auto where = [&] { return std::string (sweep.name) + " at " + std::to_string ((int) rate) + " Hz, block "
                                                + std::to_string (blockSize) + (noise ? ", noise" : ", tone"); };
                EXPECT_LE (slow, 0.0) << "slow: " << where();
                EXPECT_LE (fast, 0.0) << "fast: " << where();
            }
}

INSTANTIATE_TEST_SUITE_P (EveryContinuousParameter, AutomationResidue, testing::ValuesIn (sweeps()),
                          [] (const testing::TestParamInfo<Sweep>& sweepInfo) { return std::string (sweepInfo.param.name); });

// Lowering a narrow band's Q fast (30 to 0.1 in 50 ms at +20 dB) on a tone at its centre: the
// tone's level moves from one steady value to the other without rising more than 0.5 dB above
// the louder of the two.
TEST (EqBandAutomation, LoweringQNeverOvershootsTheSteadyLevel)
{
    const Sweep sweep { "EqQ", makeEqBandParamId (0, "q"), 30.0f, 0.1f,
                        eqBandAtTone ({ { makeEqBandParamId (0, "gain"), 20.0f } }), Modules::eq };
    for (double rate : { 44100.0, 192000.0 })
        for (int blockSize : { 1, 512 })
        {
            const auto played = play (sweep, { rate, blockSize, false, 0.05 }, sweep.from);
            const auto& out = played.output.left;
            const auto period = (size_t) (4.0 * rate / toneHz);
            const auto peak = [&out] (size_t from, size_t to)
            {
                float largest = 0.0f;
                for (size_t n = from; n < to; ++n)
                    largest = std::max (largest, std::abs (out[n]));
                return (double) largest;
            };
            const auto start = (size_t) played.sweepStart;
            const double steady = std::max (peak (start - period, start), peak (out.size() - period, out.size()));
            const double overshootDb = 20.0 * std::log10 (peak (start, out.size()) / steady);
            std::printf ("Q overshoot at %6.0f Hz, block %3d: %+.2f dB\n", rate, blockSize, overshootDb);
            EXPECT_LE (overshootDb, 0.5) << rate << " Hz, block " << blockSize;
        }
}
