#include "dsp/ShapedNoise.h"
#include "helpers/ParameterSettings.h"
#include "helpers/ProcessorRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace start_at_settings_test
{
using namespace testing_support;

// A song with sound at its first sample, rendered by a freshly loaded instance, must start as set:
// the first prepare leaves every module where a reset leaves it, with its settings in place and
// nothing gliding there from the values an instance is built with.
namespace
{
    constexpr int blockSize = 512;
    constexpr int log2NoiseLength = 16; // periodic noise of 65536 samples

    // Pink noise at −14 dBFS RMS per channel, the two channels independent (so there is a side
    // signal for the imager), starting at full level at the first sample.
    StereoSignal pinkNoise (double rate, std::uint64_t seed)
    {
        const double rms = std::pow (10.0, -14.0 / 20.0);
        return { shaped_noise::tiltedNoise (rate, log2NoiseLength, 0.0, rms, seed),
                 shaped_noise::tiltedNoise (rate, log2NoiseLength, 0.0, rms, seed + 1) };
    }

    StereoSignal firstSamples (const StereoSignal& s, int count)
    {
        return { { s.left.begin(), s.left.begin() + count }, { s.right.begin(), s.right.begin() + count } };
    }

    StereoSignal silence (int count)
    {
        return { std::vector<float> ((size_t) count), std::vector<float> ((size_t) count) };
    }

    // How far two renders part over samples from … to − 1: the largest sample difference and the
    // energy of the difference against the second render's, both in dB (−999 where they are equal).
    struct Difference
    {
        double largest = 0.0;
        double largestDb = -999.0, relativeDb = -999.0;
    };

    Difference differenceOf (const StereoSignal& a, const StereoSignal& b, int from, int to)
    {
        double differenceEnergy = 0.0, energy = 0.0;
        Difference d;
        for (int i = from; i < to; ++i)
            for (auto channel : { &StereoSignal::left, &StereoSignal::right })
            {
                const double x = (a.*channel)[(size_t) i], y = (b.*channel)[(size_t) i];
                d.largest = std::max (d.largest, std::abs (x - y));
                differenceEnergy += (x - y) * (x - y);
                energy += y * y;
            }
        if (d.largest > 0.0)
        {
            d.largestDb = 20.0 * std::log10 (d.largest);
            d.relativeDb = 10.0 * std::log10 (differenceEnergy / std::max (energy, 1.0e-30));
        }
        return d;
    }

    struct ModuleCase
    {
        const char* name;
        std::vector<Setting> settings;
        // Holds nothing that follows the signal's level: after a stretch of silence, with its
        // filters at rest and its settings arrived, it sounds as right after the prepare.
        bool levelFree;
    };

    std::vector<Setting> only (const char* key, std::vector<Setting> more)
    {
        std::vector<Setting> settings;
        for (int m = 0; m < Modules::count; ++m)
            settings.push_back ({ juce::String (moduleKeys[m]) + "_on", juce::String (moduleKeys[m]) == key ? 1.0f : 0.0f });
        settings.insert (settings.end(), more.begin(), more.end());
        return settings;
    }

    std::vector<Setting> eqBand (int b, float type, float freq, float gain, float q, float range = 0.0f)
    {
        return { { makeEqBandParamId (b, "used"), 1.0f }, { makeEqBandParamId (b, "type"), type },
                 { makeEqBandParamId (b, "freq"), freq }, { makeEqBandParamId (b, "gain"), gain },
                 { makeEqBandParamId (b, "q"), q },       { makeEqBandParamId (b, "range"), range },
                 { makeEqBandParamId (b, "thresh"), -40.0f } };
    }

    std::vector<Setting> joined (std::initializer_list<std::vector<Setting>> parts)
    {
        std::vector<Setting> all;
        for (const auto& part : parts)
            all.insert (all.end(), part.begin(), part.end());
        return all;
    }

    std::vector<ModuleCase> moduleCases()
    {
        const auto imager = joined ({ { { "img_bands", 4.0f } }, everyBand ("img", "width", 80.0f), everyBand ("img", "stereoize", 50.0f) });
        const auto dynamics = joined ({ { { "dyn_bands", 4.0f }, { "dyn_mix", 70.0f } }, everyBand ("dyn", "thresh", -36.0f),
                                        everyBand ("dyn", "ratio", 4.0f), everyBand ("dyn", "gain", 4.0f) });
        auto chain = joined ({ eqBand (0, 4, 18000.0f, 0.0f, 0.707f), eqBand (1, 0, 1000.0f, 4.0f, 1.0f), dynamics,
                               everyBand ("imp", "punch", 30.0f), everyBand ("exc", "drive", 40.0f), imager,
                               { { "max_gain", 6.0f }, { "bass_gain", 3.0f }, { "bal_amount", 80.0f } } });
        for (int m = 0; m < Modules::count; ++m)
            chain.push_back ({ juce::String (moduleKeys[m]) + "_on", 1.0f });

        return {
            { "EQ high cut 18 kHz", only ("eq", eqBand (0, 4, 18000.0f, 0.0f, 0.707f)), true },
            { "EQ bell 1 kHz +6 dB", only ("eq", eqBand (0, 0, 1000.0f, 6.0f, 1.0f)), true },
            { "EQ dynamic", only ("eq", joined ({ eqBand (0, 0, 2000.0f, 3.0f, 1.0f, -6.0f), eqBand (1, 1, 100.0f, 4.0f, 0.7f) })), false },
            { "Match-EQ", only ("match", {}), true },
            { "Tonbalance", only ("bal", { { "bal_amount", 100.0f }, { "bal_clarity", 50.0f }, { "bal_speed", 2.0f } }), false },
            { "Dynamik", only ("dyn", dynamics), false },
            { "Bassfokus gain", only ("bass", { { "bass_gain", 6.0f }, { "bass_contrast", 0.0f } }), true },
            { "Bassfokus contrast", only ("bass", { { "bass_gain", -3.0f }, { "bass_contrast", 60.0f } }), false },
            { "Impact", only ("imp", joined ({ { { "imp_bands", 4.0f } }, everyBand ("imp", "punch", 50.0f) })), false },
            { "Exciter", only ("exc", joined ({ { { "exc_bands", 4.0f }, { "exc_mix", 80.0f } }, everyBand ("exc", "drive", 60.0f) })), false },
            { "Imager", only ("img", imager), true },
            { "Maximizer", only ("max", { { "max_gain", 12.0f }, { "max_tp", 1.0f } }), false },
            { "whole chain", chain, false },
        };
    }

    std::unique_ptr<GlanzwerkProcessor> preparedProcessor (const std::vector<Setting>& settings, double rate)
    {
        auto processor = std::make_unique<GlanzwerkProcessor>();
        for (const auto& s : settings)
            processor->setParameterValue (s.id, s.value);
        for (int i = 0; i < MatchEqModule::bellCount; ++i)
            processor->matchGainsDb[i].store (i % 2 == 0 ? 4.0f : -3.0f);
        processor->prepareToPlay (rate, blockSize);
        return processor;
    }
} // namespace

TEST (StartAtSettings, EveryModuleStartsAfterThePrepareAsAfterAReset)
{
    // The first 10 ms of the song as heard (after the reported latency) from a freshly prepared
    // instance, from one reset after a second of other music, and, for a module that holds nothing
    // that follows the level, from one that ran on silence first: its filters at rest and every
    // setting arrived, the steady state.
    for (double rate : { 44100.0, 96000.0 })
        for (const auto& c : moduleCases())
        {
            SCOPED_TRACE (testing::Message() << c.name << ", " << rate << " Hz");
            const auto song = pinkNoise (rate, 11);

            auto fresh = preparedProcessor (c.settings, rate);
            const int latency = fresh->getLatencySamples();
            const int heard = latency + (int) std::lround (0.01 * rate);
            const auto opening = firstSamples (song, heard);
            const auto afterPrepare = process (*fresh, opening, blockSize);

            auto played = preparedProcessor (c.settings, rate);
            process (*played, pinkNoise (rate, 23), blockSize);
            played->reset();
            const auto afterReset = process (*played, opening, blockSize);

            const auto againstReset = differenceOf (afterPrepare, afterReset, latency, heard);
            std::printf ("%-22s %6.0f Hz: after prepare against after reset %7.1f dBFS (%7.1f dB relative)", c.name, rate,
                         againstReset.largestDb, againstReset.relativeDb);
            EXPECT_EQ (againstReset.largest, 0.0) << againstReset.largestDb << " dBFS";

            if (c.levelFree)
            {
                // Silence for a whole number of control periods, so both renders cut the song alike.
                auto quiet = preparedProcessor (c.settings, rate);
                process (*quiet, silence (128 * blockSize), blockSize);
                const auto steady = process (*quiet, opening, blockSize);
                const auto againstSteady = differenceOf (afterPrepare, steady, latency, heard);
                std::printf (", against the steady state %7.1f dBFS (%7.1f dB relative)", againstSteady.largestDb,
                             againstSteady.relativeDb);
                EXPECT_EQ (againstSteady.largest, 0.0) << againstSteady.largestDb << " dBFS";
            }
            std::printf ("\n");
        }
}

TEST (StartAtSettings, APrepareWhileBypassedStaysOnTheDelayedInput)
{
    // A project that opens with the plug-in bypassed, and a host restarting its device with the
    // plug-in bypassed (it prepares it again): from the first sample the output is the input
    // delayed by the latency, with nothing of the chain faded in.
    for (double rate : { 44100.0, 96000.0 })
        for (bool preparedAgain : { false, true })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << (preparedAgain ? "prepared again" : "first prepare"));
            const auto settings = only ("eq", joined ({ eqBand (0, 0, 1000.0f, 9.0f, 1.0f), { { "max_on", 1.0f }, { "max_gain", 9.0f } } }));
            auto processor = preparedProcessor (settings, rate);
            const std::vector<int> blocks (16, blockSize);
            const auto always = [] (int) { return true; };

            if (preparedAgain)
            {
                process (*processor, firstSamples (pinkNoise (rate, 5), 16 * blockSize), blocks, [] (int) {}, nullptr, always);
                processor->prepareToPlay (rate, blockSize);
            }

            const int latency = processor->getLatencySamples();
            const auto song = firstSamples (pinkNoise (rate, 7), 16 * blockSize);
            const auto output = process (*processor, song, blocks, [] (int) {}, nullptr, always);

            StereoSignal delayed = silence (song.size());
            std::copy (song.left.begin(), song.left.end() - latency, delayed.left.begin() + latency);
            std::copy (song.right.begin(), song.right.end() - latency, delayed.right.begin() + latency);
            const auto d = differenceOf (output, delayed, 0, song.size());
            std::printf ("%s while bypassed, %6.0f Hz: against the delayed input %7.1f dBFS (%7.1f dB relative)\n",
                         preparedAgain ? "prepared again" : "first prepare ", rate, d.largestDb, d.relativeDb);
            EXPECT_EQ (output.left, delayed.left);
            EXPECT_EQ (output.right, delayed.right);
        }
}
} // namespace start_at_settings_test
