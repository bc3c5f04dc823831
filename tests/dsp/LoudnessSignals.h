#pragma once

// Synthetic test programmes for loudness measurements: stepped tones as in the EBU loudness test
// sequences, noise with a moving level, and a music-like mix of notes, bass and percussion.

#include <cmath>
#include <cstdint>
#include <vector>

namespace loudness_signals
{
constexpr double pi = 3.14159265358979323846;

struct Stereo
{
    std::vector<float> left, right;
};

struct Segment
{
    double levelDbfs; // peak level of the tone on each channel
    double seconds;
};

// A continuous-phase sine on both channels whose peak level steps through the segments.
inline Stereo toneSequence (double sampleRate, double hz, const std::vector<Segment>& segments, double phase = 0.0)
{
    Stereo s;
    long long n = 0;
    for (const Segment& segment : segments)
    {
        const double amplitude = std::pow (10.0, segment.levelDbfs / 20.0);
        const long long end = n + std::llround (segment.seconds * sampleRate);
        for (; n < end; ++n)
            s.left.push_back ((float) (amplitude * std::sin (2.0 * pi * hz * (double) n / sampleRate + phase)));
    }
    s.right = s.left;
    return s;
}

// Deterministic uniform numbers in [−1, 1) (a 64-bit linear congruential generator).
struct Noise
{
    std::uint64_t state;
    explicit Noise (std::uint64_t seed) : state (seed) {}
    double next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (double) (state >> 11) / 4503599627370496.0 - 1.0;
    }
};

// Pinkish noise (sum of three one-pole filtered white noises) whose level wanders over ±12 dB.
inline Stereo movingNoise (double sampleRate, double seconds, std::uint64_t seed)
{
    Noise noise (seed);
    Stereo s;
    const long long count = std::llround (seconds * sampleRate);
    double pl[3] = {}, pr[3] = {};
    const double poles[3] = { 0.997, 0.96, 0.6 };
    for (long long n = 0; n < count; ++n)
    {
        const double t = (double) n / sampleRate;
        const double levelDb = -20.0 + 8.0 * std::sin (2.0 * pi * t / 23.0) + 4.0 * std::sin (2.0 * pi * t / 3.7);
        const double gain = std::pow (10.0, levelDb / 20.0);
        double l = 0.0, r = 0.0;
        const double common = noise.next();
        for (int k = 0; k < 3; ++k)
        {
            pl[k] = poles[k] * pl[k] + (1.0 - poles[k]) * (0.7 * common + 0.3 * noise.next());
            pr[k] = poles[k] * pr[k] + (1.0 - poles[k]) * (0.7 * common + 0.3 * noise.next());
            l += pl[k] * (1.0 + 4.0 * k);
            r += pr[k] * (1.0 + 4.0 * k);
        }
        s.left.push_back ((float) (gain * l * 0.25));
        s.right.push_back ((float) (gain * r * 0.25));
    }
    return s;
}

// Music-like programme: a quiet intro, verses and louder choruses of plucked chords, a bass line
// and noise hi-hats, with a short break of near silence.
inline Stereo musicLike (double sampleRate, double seconds, std::uint64_t seed)
{
    Noise noise (seed);
    Stereo s;
    const long long count = std::llround (seconds * sampleRate);
    const double chordRoots[4] = { 220.0, 174.61, 261.63, 196.0 };
    const double beat = 0.5; // seconds
    for (long long n = 0; n < count; ++n)
    {
        const double t = (double) n / sampleRate;
        // Sections swell into each other over a second or two, as mixes do.
        const double swell = 0.5 - 0.5 * std::cos (2.0 * pi * t / 24.0);
        const double sectionDb = -12.0 + 9.0 * swell - 6.0 * std::exp (-t / 4.0);
        const bool isBreak = std::fmod (t, 40.0) > 38.5;
        const double chord = chordRoots[(int) (t / (4.0 * beat)) % 4];
        const double sinceBeat = std::fmod (t, beat);
        const double pluck = std::exp (-sinceBeat * 6.0);

        double l = 0.0, r = 0.0;
        for (int h = 0; h < 3; ++h)
        {
            const double f = chord * std::pow (1.25992, h);
            const double tone = std::sin (2.0 * pi * f * t) + 0.3 * std::sin (4.0 * pi * f * t);
            l += tone * pluck * (h == 0 ? 0.25 : 0.15);
            r += tone * pluck * (h == 2 ? 0.25 : 0.15);
        }
        const double bass = 0.35 * std::sin (2.0 * pi * chord / 4.0 * t) * std::exp (-sinceBeat * 2.0);
        const double hat = (std::fmod (t + beat / 2.0, beat) < 0.03) ? 0.15 * noise.next() : 0.0;
        const double gain = isBreak ? 0.003 : std::pow (10.0, sectionDb / 20.0);
        s.left.push_back ((float) (gain * (l + bass + hat)));
        s.right.push_back ((float) (gain * (r + bass - hat)));
    }
    return s;
}
} // namespace loudness_signals
