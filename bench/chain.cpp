// The whole mastering chain as a host runs it: pink noise in 512-sample blocks through every module
// (four bands where a module has bands, eight EQ bands with 48 dB/Okt cuts, all Match-EQ bells,
// a driven exciter, the maximizer in true-peak mode) with the display analysis on.
// Prints the real-time factor at 48 and 96 kHz (the best round of two seconds), the same at 48 kHz
// with the host's bypass on, and each module's share at 48 kHz. A second argument "only48k" measures the whole chain at 48 kHz alone; "render FILE"
// writes its output.
#include "processor/GlanzwerkProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    // White noise through a set of one-pole filters whose sum falls at 3 dB per octave.
    std::vector<float> makePinkNoise (int length, juce::int64 seed)
    {
        juce::Random random (seed);
        std::vector<float> noise ((size_t) length);
        double b[7] {};

        for (auto& sample : noise)
        {
            const double white = random.nextDouble() * 2.0 - 1.0;
            b[0] = 0.99886 * b[0] + white * 0.0555179;
            b[1] = 0.99332 * b[1] + white * 0.0750759;
            b[2] = 0.96900 * b[2] + white * 0.1538520;
            b[3] = 0.86650 * b[3] + white * 0.3104856;
            b[4] = 0.55000 * b[4] + white * 0.5329522;
            b[5] = -0.7616 * b[5] - white * 0.0168980;
            sample = (float) (0.05 * (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362));
            b[6] = white * 0.115926;
        }

        return noise;
    }

    void configureEveryModule (GlanzwerkProcessor& processor)
    {
        auto set = [&processor] (const juce::String& id, float value) { processor.setParameterValue (id, value); };

        const float bellFrequencies[] = { 0, 120, 400, 1000, 2500, 5000, 9000, 0 };
        for (int band = 0; band < Modules::eqBandCount; ++band)
        {
            set (makeEqBandParamId (band, "used"), 1);
            set (makeEqBandParamId (band, "slope"), 5); // 48 dB/Okt
            set (makeEqBandParamId (band, "type"), band == 0 ? 3.0f : band == 7 ? 4.0f : 0.0f);
            set (makeEqBandParamId (band, "freq"), band == 0 ? 30.0f : band == 7 ? 18000.0f : bellFrequencies[band]);
            set (makeEqBandParamId (band, "gain"), band % 2 == 0 ? 2.0f : -2.0f);
        }

        for (auto* bands : { "dyn_bands", "imp_bands", "exc_bands", "img_bands" })
            set (bands, 4);

        for (int k = 0; k < Modules::maxModuleBands; ++k)
        {
            set (makeModuleBandParamId ("dyn", k, "thresh"), -30);
            set (makeModuleBandParamId ("imp", k, "punch"), 40);
            set (makeModuleBandParamId ("exc", k, "drive"), 50);
            set (makeModuleBandParamId ("exc", k, "mode"), (float) k);
            set (makeModuleBandParamId ("img", k, "width"), 20);
            set (makeModuleBandParamId ("img", k, "stereoize"), 30);
        }

        set ("bass_gain", 2);
        set ("bal_amount", 60);
        set ("max_gain", 6);
        set ("max_tp", 1);

        for (int i = 0; i < MatchEqModule::bellCount; ++i)
            processor.matchGainsDb[i].store (i % 2 == 0 ? 1.5f : -1.0f);

        processor.displayAnalysisEnabled.store (true);
    }

    void switchModules (GlanzwerkProcessor& processor, int onlyModule)
    {
        for (int m = 0; m < Modules::count; ++m)
            processor.setParameterValue (juce::String (moduleKeys[m]) + "_on", onlyModule < 0 || onlyModule == m ? 1.0f : 0.0f);
    }

    // Seconds of processing time per second of audio: the lowest over rounds of two seconds of
    // audio each, so that a busy machine (other processes, the first round's cold caches) does
    // not count against the chain.
    double measureRealTimeFactor (double sampleRate, double seconds, int onlyModule, bool noModule = false,
                                  std::vector<float>* output = nullptr, bool bypassed = false)
    {
        GlanzwerkProcessor processor;
        configureEveryModule (processor);
        switchModules (processor, noModule ? Modules::count : onlyModule);
        processor.prepareToPlay (sampleRate, 512);

        const int length = (int) (sampleRate * seconds);
        const auto left = makePinkNoise (length, 1), right = makePinkNoise (length, 2);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        const int blocksPerRound = std::max (1, (int) (2.0 * sampleRate) / 512);
        double busy = 0.0, lowest = 1e300;
        int blocks = 0;

        for (int start = 0; start + 512 <= length; start += 512)
        {
            buffer.copyFrom (0, 0, left.data() + start, 512);
            buffer.copyFrom (1, 0, right.data() + start, 512);

            const auto began = std::chrono::steady_clock::now();
            if (bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
            busy += std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();

            for (int i = 0; output != nullptr && i < 512; ++i)
            {
                output->push_back (buffer.getSample (0, i));
                output->push_back (buffer.getSample (1, i));
            }

            if (++blocks == blocksPerRound)
            {
                lowest = std::min (lowest, busy / (blocks * 512 / sampleRate));
                busy = 0.0;
                blocks = 0;
            }
        }

        return lowest < 1e300 ? lowest : busy / (blocks * 512 / sampleRate);
    }
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const double seconds = argc > 1 ? std::atof (argv[1]) : 60.0;

    // "glanzwerk_bench_chain 1 only48k": just the whole chain at 48 kHz, short enough to run
    // under an instruction counter (callgrind) for a profile.
    if (argc > 2 && juce::String (argv[2]) == "only48k")
    {
        std::printf ("chain_rtf_48k %.4f\n", measureRealTimeFactor (48000.0, seconds, -1));
        return 0;
    }

    // "glanzwerk_bench_chain 20 bypassed48k": the whole chain at 48 kHz with the host's bypass on.
    if (argc > 2 && juce::String (argv[2]) == "bypassed48k")
    {
        std::printf ("chain_bypassed_ns_per_frame_48k %.1f\n",
                     measureRealTimeFactor (48000.0, seconds, -1, false, nullptr, true) / 48000.0 * 1e9);
        return 0;
    }

    // "glanzwerk_bench_chain 10 render FILE": the 48 kHz chain's output as raw interleaved 32-bit
    // floats, to compare two builds sample by sample.
    if (argc > 3 && juce::String (argv[2]) == "render")
    {
        std::vector<float> output;
        measureRealTimeFactor (48000.0, seconds, -1, false, &output);
        juce::File (juce::String (argv[3])).replaceWithData (output.data(), output.size() * sizeof (float));
        return 0;
    }

    std::printf ("Whole chain, %.0f s of pink noise in 512-sample blocks, all modules on, display analysis on\n", seconds);

    const double rtf48 = measureRealTimeFactor (48000.0, seconds, -1);
    const double rtf96 = measureRealTimeFactor (96000.0, seconds, -1);
    const double rtfBypassed = measureRealTimeFactor (48000.0, seconds, -1, false, nullptr, true);

    // Each module's share: the chain with only that module on, less the chain with every switch off
    // (the maximizer then still runs its look-ahead delay).
    const double moduleSeconds = std::max (5.0, seconds / 4.0);
    const double baseline = measureRealTimeFactor (48000.0, moduleSeconds, -1, true);
    double moduleNs[Modules::count];

    for (int m = 0; m < Modules::count; ++m)
        moduleNs[m] = std::max (0.0, measureRealTimeFactor (48000.0, moduleSeconds, m) - baseline) / 48000.0 * 1e9;

    std::printf ("chain_rtf_48k %.4f\n", rtf48);
    std::printf ("chain_ns_per_frame_48k %.1f\n", rtf48 / 48000.0 * 1e9);
    std::printf ("chain_rtf_96k %.4f\n", rtf96);
    std::printf ("chain_ns_per_frame_96k %.1f\n", rtf96 / 96000.0 * 1e9);
    std::printf ("chain_bypassed_ns_per_frame_48k %.1f\n", rtfBypassed / 48000.0 * 1e9);
    std::printf ("chain_base_ns_per_frame_48k %.1f\n", baseline / 48000.0 * 1e9);

    for (int m = 0; m < Modules::count; ++m)
        std::printf ("module_ns_per_frame_%s %.1f\n", moduleKeys[m], moduleNs[m]);

    return 0;
}
