// Throughput of the loudness meter (true peak on) against libebur128 on the same stereo signal
// at 48 kHz, measured in the same run. Prints seconds of audio measured per second of time.

#include "dsp/LoudnessMeter.h"

#include <ebur128.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double seconds = 120.0;
constexpr int chunk = 512;
constexpr int rounds = 5;

struct Programme
{
    std::vector<float> left, right, interleaved;
};

// Two minutes of a music-like signal: chords, bass and noise with a wandering level.
Programme makeProgramme()
{
    constexpr double pi = 3.14159265358979323846;
    Programme p;
    const size_t count = (size_t) (seconds * sampleRate);
    std::uint64_t state = 12345;
    for (size_t n = 0; n < count; ++n)
    {
        const double t = (double) n / sampleRate;
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double noise = (double) (state >> 11) / 4503599627370496.0 - 1.0;
        const double level = std::pow (10.0, (-12.0 + 6.0 * std::sin (2.0 * pi * t / 17.0)) / 20.0);
        const double chord = std::sin (2.0 * pi * 220.0 * t) + 0.5 * std::sin (2.0 * pi * 277.2 * t) + 0.4 * std::sin (2.0 * pi * 329.6 * t);
        const double bass = 0.8 * std::sin (2.0 * pi * 55.0 * t);
        p.left.push_back ((float) (level * (0.4 * chord + bass + 0.1 * noise)));
        p.right.push_back ((float) (level * (0.3 * chord + bass - 0.1 * noise)));
    }
    p.interleaved.resize (2 * count);
    for (size_t n = 0; n < count; ++n)
    {
        p.interleaved[2 * n] = p.left[n];
        p.interleaved[2 * n + 1] = p.right[n];
    }
    return p;
}

// Seconds of audio per second for one pass of work.
template <typename Work>
double secondsPerSecond (Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return seconds / std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

int main()
{
    const Programme p = makeProgramme();
    const int total = (int) p.left.size();

    float ours = 0.0f;
    double theirs = 0.0;
    const auto runMeter = [&]
    {
        static LoudnessMeter meter;
        meter.prepare (sampleRate);
        for (int i = 0; i < total; i += chunk)
            meter.process (p.left.data() + i, p.right.data() + i, std::min (chunk, total - i));
        ours = meter.integratedLufs;
    };
    const auto runReference = [&]
    {
        ebur128_state* state = ebur128_init (2, (unsigned long) sampleRate,
                                             EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
        for (int i = 0; i < total; i += chunk)
            ebur128_add_frames_float (state, p.interleaved.data() + 2 * i, (size_t) std::min (chunk, total - i));
        ebur128_loudness_global (state, &theirs);
        ebur128_destroy (&state);
    };

    // Alternate the two, so that a busy machine slows both alike; keep the best pass of each.
    double meterSpeed = 0.0, referenceSpeed = 0.0;
    for (int r = 0; r < rounds; ++r)
    {
        meterSpeed = std::max (meterSpeed, secondsPerSecond (runMeter));
        referenceSpeed = std::max (referenceSpeed, secondsPerSecond (runReference));
    }

    std::printf ("Loudness meter with true peak, stereo at 48 kHz, %g s of programme, best of %d runs\n", seconds, rounds);
    std::printf ("integrated loudness: ours %.2f LUFS, libebur128 %.2f LUFS\n", ours, theirs);
    std::printf ("loudness_seconds_per_second %.1f\n", meterSpeed);
    std::printf ("libebur128_seconds_per_second %.1f\n", referenceSpeed);
    std::printf ("loudness_speedup_vs_libebur128 %.2f\n", meterSpeed / referenceSpeed);
    return 0;
}
