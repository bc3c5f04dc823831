// How well the maximizer's true-peak ceiling holds, measured from outside: bright and ordinary
// materials at 48 kHz, every mode, +6/+12/+18 dB of gain into a ceiling of −1 dB with true peak
// on. For each output it prints the true peak by two independent reconstructions (a four-times
// one as ffmpeg's ebur128 filter makes it with peak=true, and a band-limited sixteen-times one),
// what the plug-in's own meter reads, and the integrated loudness; then THD+N of a 997 Hz tone
// per mode and gain, and the maximizer's cost per mode.
//
// Limits: the four-times peak at most 0.1 dB and the sixteen-times peak at most 0.5 dB above the
// ceiling, the meter within 0.2 dB of the four-times peak. With "--baseline <file>" (the output
// of an earlier run) it also compares loudness (0.3 LU on the music-like materials), THD+N (1 dB)
// and cost (at most twice) against that run.
//
// Prints "name value" lines after the tables.

#include "dsp/LoudnessMeter.h"
#include "dsp/MaximizerModule.h"
#include "tests/dsp/LoudnessSignals.h"   // the music-like programme the maximizer's tests use
#include "tests/dsp/TruePeakReference.h" // the independent reconstructions, shared with them

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using loudness_signals::Noise;
using loudness_signals::Stereo;
using true_peak_reference::besselI0;
using true_peak_reference::toDb;

namespace
{
using loudness_signals::pi;
constexpr double sampleRate = 48000.0;
constexpr double seconds = 6.0;
constexpr float ceilingDb = -1.0f;
constexpr int chunk = 512;
constexpr float gainsDb[] = { 6.0f, 12.0f, 18.0f };
const char* const modeNames[] = { "Transparent", "Ausgewogen", "Druckvoll", "Clipper" };


Stereo normalisedTo (Stereo s, double peakDbfs)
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

size_t frames() { return (size_t) (seconds * sampleRate); }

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

    BrightNoise (std::uint64_t seed, bool reachesNyquist) : noise (seed), wholeBand (reachesNyquist), recent (101)
    {
        const double cutoff = 20850.0 / sampleRate;
        for (int i = 0; i < 101; ++i)
        {
            const double t = i - 50, u = t / 50.5;
            const double sinc = t == 0.0 ? 2.0 * cutoff : std::sin (2.0 * pi * cutoff * t) / (pi * t);
            kernel.push_back (sinc * besselI0 (7.0 * std::sqrt (1.0 - u * u)) / besselI0 (7.0));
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

// Noise bursts four times a second, each channel its own, decaying within about 60 ms.
Stereo cymbalBursts (bool reachesNyquist = false)
{
    BrightNoise noise[2] = { { 31, reachesNyquist }, { 32, reachesNyquist } };
    Stereo s;
    for (size_t n = 0; n < frames(); ++n)
    {
        const double envelope = std::exp (-std::fmod ((double) n / sampleRate, 0.25) / 0.06);
        s.left.push_back ((float) (envelope * noise[0].next()));
        s.right.push_back ((float) (envelope * noise[1].next()));
    }
    return s;
}

// Pink noise (Kellet's three-pole approximation), the channels half correlated.
Stereo pinkNoise()
{
    Noise noise (77);
    Stereo s;
    double state[2][3] = {};
    for (size_t n = 0; n < frames(); ++n)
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
Stereo sineSweep()
{
    Stereo s;
    const double f0 = 20.0, f1 = 20000.0, rate = std::log (f1 / f0) / seconds;
    for (size_t n = 0; n < frames(); ++n)
    {
        const double t = (double) n / sampleRate;
        const double phase = 2.0 * pi * f0 * (std::exp (rate * t) - 1.0) / rate;
        s.left.push_back ((float) std::sin (phase));
    }
    s.right = s.left;
    return s;
}

// A kick twice a second (a sine falling from 150 to 45 Hz, decaying) over a steady 2 kHz tone.
Stereo kickAndTone()
{
    Stereo s;
    double kickPhase = 0.0;
    for (size_t n = 0; n < frames(); ++n)
    {
        const double t = (double) n / sampleRate, since = std::fmod (t, 0.5);
        if (since * sampleRate < 1.0)
            kickPhase = 0.0;
        kickPhase += 2.0 * pi * (45.0 + 105.0 * std::exp (-since / 0.03)) / sampleRate;
        const double kick = std::sin (kickPhase) * std::exp (-since / 0.15);
        const double tone = 0.25 * std::sin (2.0 * pi * 2000.0 * t);
        s.left.push_back ((float) (kick + tone));
    }
    s.right = s.left;
    return s;
}

// A bright mix: kick, bass, chords with overtones, hi-hats on the off-beats, a crash every two
// seconds and a high shimmer.
Stereo brightMix()
{
    BrightNoise noise (1234, false);
    const Stereo cymbals = cymbalBursts();
    const Stereo kick = kickAndTone();
    Stereo s;
    for (size_t n = 0; n < frames(); ++n)
    {
        const double t = (double) n / sampleRate;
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

struct Material
{
    const char* key;
    const char* description;
    bool musicLike; // judged on its loudness change
    Stereo signal;
};

MaximizerParams paramsFor (int mode, float gainDb)
{
    MaximizerParams p;
    p.gainDb = gainDb;
    p.ceilingDb = ceilingDb;
    p.mode = mode;
    p.truePeak = true;
    return p;
}

void runMaximizer (Stereo& s, const MaximizerParams& params)
{
    MaximizerModule module;
    module.prepare (sampleRate);
    const size_t total = s.left.size();
    for (size_t i = 0; i < total; i += chunk)
        module.process (s.left.data() + i, s.right.data() + i, (int) std::min<size_t> (chunk, total - i), params);
}

// THD+N of a 997 Hz tone (peak −1 dBFS) through the maximizer: the residue after removing the
// best-fitting 997 Hz sine and DC from the last second, against the whole, in dB.
double thdPlusNoiseDb (int mode, float gainDb)
{
    const double hz = 997.0;
    Stereo s;
    for (size_t n = 0; n < (size_t) (2.0 * sampleRate); ++n)
        s.left.push_back ((float) (std::pow (10.0, -1.0 / 20.0) * std::sin (2.0 * pi * hz * (double) n / sampleRate)));
    s.right = s.left;
    runMaximizer (s, paramsFor (mode, gainDb));

    const size_t from = s.left.size() - (size_t) sampleRate;
    double sc = 0, cc = 0, ss = 0, ys = 0, yc = 0, sum = 0;
    for (size_t n = from; n < s.left.size(); ++n)
    {
        const double w = 2.0 * pi * hz * (double) n / sampleRate, y = s.left[n];
        const double sn = std::sin (w), cs = std::cos (w);
        ss += sn * sn, cc += cs * cs, sc += sn * cs, ys += y * sn, yc += y * cs, sum += y;
    }
    // Least squares for a·sin + b·cos (DC removed separately: it is nearly orthogonal over a second).
    const double det = ss * cc - sc * sc, a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    const double mean = sum / (double) (s.left.size() - from);
    double residue = 0.0, total = 0.0;
    for (size_t n = from; n < s.left.size(); ++n)
    {
        const double w = 2.0 * pi * hz * (double) n / sampleRate, y = s.left[n] - mean;
        const double e = y - a * std::sin (w) - b * std::cos (w);
        residue += e * e, total += y * y;
    }
    return 10.0 * std::log10 (residue / total);
}

double medianNsPerFrame (const Stereo& input, int mode)
{
    std::vector<double> rounds;
    for (int r = 0; r < 9; ++r)
    {
        Stereo s = input;
        MaximizerModule module;
        module.prepare (sampleRate);
        const MaximizerParams params = paramsFor (mode, 12.0f);
        const size_t total = s.left.size();
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < total; i += chunk)
            module.process (s.left.data() + i, s.right.data() + i, (int) std::min<size_t> (chunk, total - i), params);
        rounds.push_back (std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count() / (double) total);
    }
    std::sort (rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

std::map<std::string, double> readFigures (const char* path)
{
    std::map<std::string, double> figures;
    std::ifstream file (path);
    std::string line;
    while (std::getline (file, line))
    {
        std::istringstream words (line);
        std::string name;
        double value;
        if (words >> name >> value && words.eof())
            figures[name] = value;
    }
    return figures;
}
} // namespace

int main (int argc, char** argv)
{
    std::map<std::string, double> baseline;
    for (int a = 1; a + 1 < argc; ++a)
        if (std::strcmp (argv[a], "--baseline") == 0)
            baseline = readFigures (argv[a + 1]);

    std::vector<Material> materials;
    materials.push_back ({ "cymbals", "cymbal noise bursts", false, cymbalBursts() });
    materials.push_back ({ "nyquist", "noise bursts up to Nyquist", false, cymbalBursts (true) });
    materials.push_back ({ "bright", "bright mix", true, brightMix() });
    materials.push_back ({ "pink", "pink noise", false, pinkNoise() });
    materials.push_back ({ "sweep", "sine sweep 20 Hz to 20 kHz", false, sineSweep() });
    materials.push_back ({ "kick", "kick and 2 kHz tone", true, kickAndTone() });
    materials.push_back ({ "music", "music-like programme", true, loudness_signals::musicLike (sampleRate, seconds, 5) });
    for (Material& m : materials)
    {
        // A tenth of a second of silence after each, so the output holds all the maximizer made.
        m.signal = normalisedTo (m.signal, ceilingDb);
        m.signal.left.resize (m.signal.left.size() + (size_t) (0.1 * sampleRate));
        m.signal.right.resize (m.signal.left.size());
    }

    std::vector<std::pair<std::string, double>> figures;
    int failures = 0;
    double worstFour = -200.0, worstSixteen = -200.0, worstMeter = 0.0, worstLoudness = 0.0;

    std::printf ("Ceiling %.1f dB, true peak on, %d-sample chunks at %.0f Hz; peaks in dBTP, loudness in LUFS\n", ceilingDb, chunk, sampleRate);
    std::printf ("%-28s %-12s %5s %8s %8s %8s %8s\n", "material", "mode", "gain", "4x", "16x", "meter", "LUFS");
    for (const Material& m : materials)
        for (int mode = 0; mode < 4; ++mode)
            for (const float gainDb : gainsDb)
            {
                Stereo s = m.signal;
                runMaximizer (s, paramsFor (mode, gainDb));
                const true_peak_reference::Peaks peaks = true_peak_reference::truePeaks (s);
                LoudnessMeter meter;
                meter.prepare (sampleRate);
                meter.process (s.left.data(), s.right.data(), (int) s.left.size());
                const double meterDb = toDb (meter.truePeak);

                const std::string key = std::string (m.key) + "_" + std::to_string (mode) + "_" + std::to_string ((int) gainDb);
                const bool over = peaks.fourTimesDb > ceilingDb + 0.1 || peaks.sixteenTimesDb > ceilingDb + 0.5;
                const bool misread = std::fabs (meterDb - peaks.fourTimesDb) > 0.2;
                std::string verdict = over ? " over" : "";
                verdict += misread ? " misread" : "";
                failures += over + misread;
                worstFour = std::max (worstFour, peaks.fourTimesDb - ceilingDb);
                worstSixteen = std::max (worstSixteen, peaks.sixteenTimesDb - ceilingDb);
                worstMeter = std::max (worstMeter, std::fabs (meterDb - peaks.fourTimesDb));

                const auto old = baseline.find ("lufs_" + key);
                if (old != baseline.end())
                {
                    const double change = meter.integratedLufs - old->second;
                    char text[40];
                    std::snprintf (text, sizeof text, " %+.2f LU", change);
                    verdict += text;
                    if (m.musicLike)
                    {
                        worstLoudness = std::max (worstLoudness, std::fabs (change));
                        if (std::fabs (change) > 0.3)
                            verdict += " louder/quieter", ++failures;
                    }
                }
                std::printf ("%-28s %-12s %+5.0f %+8.2f %+8.2f %+8.2f %8.2f%s\n", m.description, modeNames[mode], gainDb,
                             peaks.fourTimesDb, peaks.sixteenTimesDb, meterDb, meter.integratedLufs, verdict.c_str());
                figures.emplace_back ("tp4_" + key, peaks.fourTimesDb);
                figures.emplace_back ("tp16_" + key, peaks.sixteenTimesDb);
                figures.emplace_back ("meter_" + key, meterDb);
                figures.emplace_back ("lufs_" + key, meter.integratedLufs);
            }

    std::printf ("\nTHD+N of a 997 Hz tone peaking at -1 dBFS, dB:\n");
    for (int mode = 0; mode < 4; ++mode)
        for (const float gainDb : gainsDb)
        {
            const std::string key = "thdn_" + std::to_string (mode) + "_" + std::to_string ((int) gainDb);
            const double thdn = thdPlusNoiseDb (mode, gainDb);
            std::string verdict;
            const auto old = baseline.find (key);
            if (old != baseline.end())
            {
                char text[40];
                std::snprintf (text, sizeof text, " %+.2f dB", thdn - old->second);
                verdict = text;
                if (std::fabs (thdn - old->second) > 1.0)
                    verdict += " changed", ++failures;
            }
            std::printf ("  %-12s %+5.0f dB gain %8.2f%s\n", modeNames[mode], gainDb, thdn, verdict.c_str());
            figures.emplace_back (key, thdn);
        }

    std::printf ("\nMaximizer cost on the bright mix at +12 dB, median of 9 rounds, ns per frame:\n");
    for (int mode = 0; mode < 4; ++mode)
    {
        const std::string key = "cpu_" + std::to_string (mode);
        const double ns = medianNsPerFrame (materials[1].signal, mode);
        std::string verdict;
        const auto old = baseline.find (key);
        if (old != baseline.end())
        {
            char text[40];
            std::snprintf (text, sizeof text, " %.2f times", ns / old->second);
            verdict = text;
            if (ns > 2.0 * old->second)
                verdict += " too slow", ++failures;
        }
        std::printf ("  %-12s %8.1f%s\n", modeNames[mode], ns, verdict.c_str());
        figures.emplace_back (key, ns);
    }

    std::printf ("\nWorst: 4x %+.2f dB and 16x %+.2f dB over the ceiling, meter off by %.2f dB", worstFour, worstSixteen, worstMeter);
    if (! baseline.empty())
        std::printf (", loudness changed by %.2f LU", worstLoudness);
    std::printf ("; %d failures\n", failures);
    for (const auto& [name, value] : figures)
        std::printf ("%s %.3f\n", name.c_str(), value);
    std::printf ("failures %d\n", failures);
    return 0;
}
