#pragma once

// The programmes the ceiling benchmark and test drive into the maximizer, generated at any sample rate:
// bright ones (cymbal bursts, noise up to the Nyquist frequency, white noise, a sweep to 20 kHz,
// a bright mix) and ordinary ones (pink noise, kick and tone, a music-like programme).

#include "LoudnessSignals.h"
#include "TruePeakReference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ceiling_materials
{
using loudness_signals::Noise;
using loudness_signals::pi;
using loudness_signals::Stereo;

// Noise rising by 6 dB per octave (differenced white noise) up to 20 kHz, then falling steeply
// as a recording's anti-alias filter leaves it (a 101-tap windowed-sinc low-pass, down 70 dB from
// 21.7 kHz on). Without the low-pass (wholeBand) it rises right up to the Nyquist frequency.
struct BrightNoise
{
    Noise noise;
    bool wholeBand;
    float last = 0.0f;
    std::vector<double> kernel, recent;
    size_t position = 0;

    BrightNoise (std::uint64_t seed, bool reachesNyquist, double rate) : noise (seed), wholeBand (reachesNyquist), recent (101)
    {
        const double cutoff = 20850.0 / rate;
        for (int i = 0; i < 101; ++i)
        {
            const double t = i - 50, u = t / 50.5;
            const double sinc = t == 0.0 ? 2.0 * cutoff : std::sin (2.0 * pi * cutoff * t) / (pi * t);
            kernel.push_back (sinc * true_peak_reference::besselI0 (7.0 * std::sqrt (1.0 - u * u)) / true_peak_reference::besselI0 (7.0));
        }
    }

    double next()
    {
        const float white = (float) noise.next();
        const double differenced = white - last;
        last = white;
        if (wholeBand)
            return differenced;
        recent[position] = differenced;
        position = (position + 1) % recent.size();
        double y = 0.0;
        for (size_t i = 0; i < recent.size(); ++i)
            y += kernel[i] * recent[(position + i) % recent.size()];
        return y;
    }
};

inline size_t framesFor (double rate, double seconds) { return (size_t) std::llround (seconds * rate); }

// Noise bursts four times a second, each channel its own, decaying within about 60 ms.
inline Stereo cymbalBursts (double rate, double seconds, bool reachesNyquist = false)
{
    BrightNoise noise[2] = { { 31, reachesNyquist, rate }, { 32, reachesNyquist, rate } };
    Stereo s;
    for (size_t n = 0; n < framesFor (rate, seconds); ++n)
    {
        const double envelope = std::exp (-std::fmod ((double) n / rate, 0.25) / 0.06);
        s.left.push_back ((float) (envelope * noise[0].next()));
        s.right.push_back ((float) (envelope * noise[1].next()));
    }
    return s;
}

// Steady white noise, each channel its own.
inline Stereo whiteNoise (double rate, double seconds)
{
    Noise noise (55);
    Stereo s;
    for (size_t n = 0; n < framesFor (rate, seconds); ++n)
    {
        s.left.push_back ((float) noise.next());
        s.right.push_back ((float) noise.next());
    }
    return s;
}

// Pink noise (Kellet's three-pole approximation, tuned for 44.1 kHz), the channels half correlated.
inline Stereo pinkNoise (double rate, double seconds)
{
    Noise noise (77);
    Stereo s;
    double state[2][3] = {};
    for (size_t n = 0; n < framesFor (rate, seconds); ++n)
    {
        const double common = noise.next();
        for (int c = 0; c < 2; ++c)
        {
            const double white = 0.7 * common + 0.3 * noise.next();
            double* b = state[c];
            b[0] = 0.99765 * b[0] + white * 0.0990460;
            b[1] = 0.96300 * b[1] + white * 0.2965164;
            b[2] = 0.57000 * b[2] + white * 1.0526913;
            (c == 0 ? s.left : s.right).push_back ((float) (b[0] + b[1] + b[2] + white * 0.1848));
        }
    }
    return s;
}

// A logarithmic sine sweep from 20 Hz to 20 kHz, the same on both channels.
inline Stereo sineSweep (double rate, double seconds)
{
    Stereo s;
    const double f0 = 20.0, f1 = 20000.0, speed = std::log (f1 / f0) / seconds;
    for (size_t n = 0; n < framesFor (rate, seconds); ++n)
    {
        const double t = (double) n / rate;
        s.left.push_back ((float) std::sin (2.0 * pi * f0 * (std::exp (speed * t) - 1.0) / speed));
    }
    s.right = s.left;
    return s;
}

// A kick twice a second (a sine falling from 150 to 45 Hz, decaying) over a steady 2 kHz tone.
inline Stereo kickAndTone (double rate, double seconds)
{
    Stereo s;
    double kickPhase = 0.0;
    for (size_t n = 0; n < framesFor (rate, seconds); ++n)
    {
        const double t = (double) n / rate, since = std::fmod (t, 0.5);
        if (since * rate < 1.0)
            kickPhase = 0.0;
        kickPhase += 2.0 * pi * (45.0 + 105.0 * std::exp (-since / 0.03)) / rate;
        const double kick = std::sin (kickPhase) * std::exp (-since / 0.15);
        const double tone = 0.25 * std::sin (2.0 * pi * 2000.0 * t);
        s.left.push_back ((float) (kick + tone));
    }
    s.right = s.left;
    return s;
}

// A bright mix: kick, bass, chords with overtones, hi-hats on the off-beats, a crash every two
// seconds and a high shimmer.
inline Stereo brightMix (double rate, double seconds)
{
    BrightNoise noise (1234, false, rate);
    const Stereo cymbals = cymbalBursts (rate, seconds);
    const Stereo kick = kickAndTone (rate, seconds);
    Stereo s;
    for (size_t n = 0; n < framesFor (rate, seconds); ++n)
    {
        const double t = (double) n / rate;
        const double beat = 0.5, since = std::fmod (t, beat);
        const double root = (int) (t / 2.0) % 2 == 0 ? 220.0 : 196.0;
        double chord = 0.0;
        for (int h = 1; h <= 8; ++h)
            chord += std::sin (2.0 * pi * root * h * t) / h + std::sin (2.0 * pi * root * 1.5 * h * t + h) / h;
        const double bright = noise.next();
        const double hat = std::fmod (t + beat / 2.0, beat) < 0.04 ? bright * std::exp (-std::fmod (t + beat / 2.0, beat) / 0.01) : 0.0;
        const double crash = std::fmod (t, 2.0) < 0.25 ? 1.0 : std::exp (-(std::fmod (t, 2.0) - 0.25) / 0.5);
        const double shimmer = 0.05 * std::sin (2.0 * pi * 12500.0 * t) * (0.5 + 0.5 * std::sin (2.0 * pi * 3.0 * t));
        const double bass = 0.4 * std::sin (2.0 * pi * root / 4.0 * t) * std::exp (-since * 3.0);
        const double common = 0.6 * (kick.left[n] - 0.25 * std::sin (2.0 * pi * 2000.0 * t)) + bass + 0.08 * chord * std::exp (-since * 4.0)
                              + 0.4 * hat + shimmer;
        s.left.push_back ((float) (common + 0.35 * crash * cymbals.left[n]));
        s.right.push_back ((float) (common + 0.35 * crash * cymbals.right[n]));
    }
    return s;
}

// Scales both channels together so that the larger sample peak sits at peakDbfs.
inline Stereo normalisedTo (Stereo s, double peakDbfs)
{
    double peak = 0.0;
    for (size_t i = 0; i < s.left.size(); ++i)
        peak = std::max ({ peak, (double) std::fabs (s.left[i]), (double) std::fabs (s.right[i]) });
    const double gain = std::pow (10.0, peakDbfs / 20.0) / peak;
    for (float& v : s.left)
        v = (float) (v * gain);
    for (float& v : s.right)
        v = (float) (v * gain);
    return s;
}

struct Material
{
    const char* key;
    const char* description;
    bool musicLike; // judged on its loudness change
    Stereo signal;
};

// Every material at a rate, normalised to peakDbfs and followed by a tenth of a second of
// silence, so that an output holds all a limiter made of it.
inline std::vector<Material> allMaterials (double rate, double seconds, double peakDbfs)
{
    std::vector<Material> materials;
    materials.push_back ({ "cymbals", "cymbal noise bursts", false, cymbalBursts (rate, seconds) });
    materials.push_back ({ "nyquist", "noise bursts up to Nyquist", false, cymbalBursts (rate, seconds, true) });
    materials.push_back ({ "white", "white noise", false, whiteNoise (rate, seconds) });
    materials.push_back ({ "bright", "bright mix", true, brightMix (rate, seconds) });
    materials.push_back ({ "pink", "pink noise", false, pinkNoise (rate, seconds) });
    materials.push_back ({ "sweep", "sine sweep to 20 kHz", false, sineSweep (rate, seconds) });
    materials.push_back ({ "kick", "kick and 2 kHz tone", true, kickAndTone (rate, seconds) });
    materials.push_back ({ "music", "music-like programme", true, loudness_signals::musicLike (rate, seconds, 5) });
    for (Material& m : materials)
    {
        m.signal = normalisedTo (m.signal, peakDbfs);
        m.signal.left.resize (m.signal.left.size() + framesFor (rate, 0.1));
        m.signal.right.resize (m.signal.left.size());
    }
    return materials;
}
} // namespace ceiling_materials
