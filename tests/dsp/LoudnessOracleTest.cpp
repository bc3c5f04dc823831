/*
 * Checks LoudnessMeter against libebur128 by feeding both the same synthetic stereo programmes at
 * 44.1, 48 and 96 kHz and comparing integrated loudness, loudness range, true peak, momentary and
 * short-term loudness. Each helper returns the five readings in the same Readings layout, so the
 * test compares them field by field with a tolerance per reading.
 */
#include "LoudnessSignals.h"
#include "dsp/LoudnessMeter.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace loudness_oracle_test
{
using namespace loudness_signals;

namespace
{
struct Readings
{
    double integrated, range, truePeakDb, momentary, shortTerm;
};

Readings measureWithMeter (const Stereo& s, double sampleRate)
{
    LoudnessMeter meter;
    meter.prepare (sampleRate);
    // Fed in chunks of 1024 with a shorter last one: 45 s at 44100 Hz is 1984500 samples, which is
    // 1937 full chunks and one of 1012.
    const int total = (int) s.left.size();
    for (int i = 0; i < total; i += 1024)
        meter.process (s.left.data() + i, s.right.data() + i, std::min (1024, total - i));
    // The meter reports true peak as a linear value, so it is converted to dB to match the
    // reference.
    return { meter.integratedLufs, meter.loudnessRange, 20.0 * std::log10 (meter.truePeak), meter.momentaryLufs, meter.shortTermLufs };
}

// libebur128, an independent implementation of the same recommendations, as the reference.
Readings measureWithLibebur128 (const Stereo& s, double sampleRate)
{
    ebur128_state* state = ebur128_init (2, (unsigned long) sampleRate,
                                         EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved (2 * s.left.size());
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        interleaved[2 * i] = s.left[i];
        interleaved[2 * i + 1] = s.right[i];
    }
    ebur128_add_frames_float (state, interleaved.data(), s.left.size());
    Readings r {};
    double peakLeft = 0.0, peakRight = 0.0;
    ebur128_loudness_global (state, &r.integrated);
    ebur128_loudness_range (state, &r.range);
    ebur128_true_peak (state, 0, &peakLeft);
    ebur128_true_peak (state, 1, &peakRight);
    ebur128_loudness_momentary (state, &r.momentary);
    ebur128_loudness_shortterm (state, &r.shortTerm);
    // The larger of the two channel peaks gives one stereo reading, comparable with the meter's
    // single truePeak.
    r.truePeakDb = 20.0 * std::log10 (std::max (peakLeft, peakRight));
    ebur128_destroy (&state);
    return r;
}
} // namespace

TEST (LoudnessMeterAgainstLibebur128, NoiseAndMusicAtCommonRates)
{
    struct Programme
    {
        std::string name;
        // Called as (sample rate, seconds, seed), matching movingNoise and musicLike.
        Stereo (*make) (double, double, std::uint64_t);
    };
    const Programme programmes[] = { { "noise", movingNoise }, { "music", musicLike } };

    for (double fs : { 44100.0, 48000.0, 96000.0 })
        for (const Programme& p : programmes)
        {
            // A whole number of 100 ms blocks, so both meters' last windows cover the same samples.
            const Stereo s = p.make (fs, 45.0, 7);
            const Readings ours = measureWithMeter (s, fs);
            const Readings reference = measureWithLibebur128 (s, fs);
            const std::string what = p.name + " at " + std::to_string ((int) fs);

            // Our gating works on 0.1 LU histogram bins; the reference keeps every block.
            EXPECT_NEAR (ours.integrated, reference.integrated, 0.1) << what;
            EXPECT_NEAR (ours.range, reference.range, 0.3) << what;
            EXPECT_NEAR (ours.momentary, reference.momentary, 0.001) << what;
            EXPECT_NEAR (ours.shortTerm, reference.shortTerm, 0.001) << what;
            // Different interpolators: the reference oversamples 96 kHz only twice.
            EXPECT_NEAR (ours.truePeakDb, reference.truePeakDb, fs > 50000.0 ? 0.4 : 0.2) << what;
            // Requires the programmes to actually vary in level, so the range comparison is not
            // made between two near-zero values.
            EXPECT_GT (ours.range, 1.0) << what;
        }
}
} // namespace loudness_oracle_test
