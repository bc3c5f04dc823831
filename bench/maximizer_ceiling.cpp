// How well the maximizer's true-peak ceiling holds, measured from outside: bright and ordinary
// materials at 44.1, 48 and 96 kHz, every mode, +6/+12/+18 dB of gain into a ceiling of −1 dB with
// true peak on. For each output it prints the true peak as ffmpeg's ebur128 filter reads it
// (peak=true; the real ffmpeg when it is installed, and the tests' model of it), by the full-band
// sixteen-times reconstruction (the spectrum of the whole output zero-padded to sixteen times its
// length), what the plug-in's own output meter reads, and the integrated loudness; then THD+N of
// a 997 Hz tone per mode and gain, and the maximizer's cost per mode.
//
// Limits: ffmpeg's reading at most 0.1 dB and the sixteen-times peak at most 0.5 dB above the
// ceiling, the meter within 0.2 dB of ffmpeg. With "--baseline <file>" (the output of an earlier
// run) it also compares loudness (0.3 LU on the music-like materials), THD+N (at most 1 dB worse)
// and cost (at most twice) against that run. With "--peer <program>" it also runs a peer limiter on the same
// inputs, for comparison only: `<program> <input.wav> <output.wav> <gainDb> <ceilingDb>` (for
// x42-dpl from Debian's x42-plugins, a small LV2 host with true peak on and its default release).
// "--only <text>" keeps the cases whose name ("<rate>_<material>_<mode>_<gain>", e.g.
// 44100_cymbals_0_12) contains the text, and leaves out THD+N and cost.
//
// Prints "name value" lines after the tables.

#include "tests/dsp/CeilingMaterials.h"
#include "ceiling/ExternalTools.h"
#include "dsp/LoudnessMeter.h"
#include "dsp/MaximizerModule.h"
#include "tests/dsp/TruePeakReference.h" // the independent reconstructions, shared with the tests

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using ceiling_materials::Material;
using loudness_signals::Stereo;
using true_peak_reference::toDb;

namespace
{
using loudness_signals::pi;
constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };
constexpr double seconds = 5.0;
constexpr float ceilingDb = -1.0f;
constexpr int chunk = 512;
constexpr float gainsDb[] = { 6.0f, 12.0f, 18.0f };
const char* const modeNames[] = { "Transparent", "Ausgewogen", "Druckvoll", "Clipper" };
constexpr int peerMode = -1; // the rows of the peer limiter
constexpr int workers = 3;   // the machine is shared

MaximizerParams paramsFor (int mode, float gainDb)
{
    MaximizerParams p;
    p.gainDb = gainDb;
    p.ceilingDb = ceilingDb;
    p.mode = mode;
    p.truePeak = true;
    return p;
}

void runMaximizer (Stereo& s, double rate, const MaximizerParams& params)
{
    MaximizerModule module;
    module.prepare (rate);
    const size_t total = s.left.size();
    for (size_t i = 0; i < total; i += chunk)
        module.process (s.left.data() + i, s.right.data() + i, (int) std::min<size_t> (chunk, total - i), params);
}

struct Case
{
    double rate;
    const Material* material;
    int mode; // 0 … 3, or peerMode
    float gainDb;
};

struct Reading
{
    bool valid = false;
    std::optional<double> ffmpegDb; // the real ffmpeg
    double modelDb = 0.0, sixteenDb = 0.0, meterDb = 0.0, lufs = 0.0;
};

Reading measure (const Case& c, bool haveFfmpeg, const std::string& peer, const std::string& folder)
{
    Stereo s = c.material->signal;
    if (c.mode == peerMode)
    {
        std::optional<Stereo> limited = external_tools::peerLimited (peer, s, c.rate, c.gainDb, ceilingDb, folder);
        if (! limited)
            return {};
        s = std::move (*limited);
    }
    else
        runMaximizer (s, c.rate, paramsFor (c.mode, c.gainDb));

    Reading r;
    r.valid = true;
    const true_peak_reference::Peaks peaks = true_peak_reference::truePeaks (s, c.rate);
    r.modelDb = peaks.ffmpegDb;
    r.sixteenDb = peaks.sixteenTimesDb;
    if (haveFfmpeg)
        r.ffmpegDb = external_tools::ffmpegTruePeakDb (s, c.rate, folder);
    LoudnessMeter meter;
    meter.prepare (c.rate);
    meter.process (s.left.data(), s.right.data(), (int) s.left.size());
    r.meterDb = toDb (meter.truePeak);
    r.lufs = meter.integratedLufs;
    return r;
}

// THD+N of a 997 Hz tone (peak −1 dBFS) through the maximizer at 48 kHz: the residue after
// removing the best-fitting 997 Hz sine and DC from the last second, against the whole, in dB.
double thdPlusNoiseDb (int mode, float gainDb)
{
    const double hz = 997.0, rate = 48000.0;
    Stereo s;
    for (size_t n = 0; n < (size_t) (2.0 * rate); ++n)
        s.left.push_back ((float) (std::pow (10.0, -1.0 / 20.0) * std::sin (2.0 * pi * hz * (double) n / rate)));
    s.right = s.left;
    runMaximizer (s, rate, paramsFor (mode, gainDb));

    const size_t from = s.left.size() - (size_t) rate;
    double sc = 0, cc = 0, ss = 0, ys = 0, yc = 0, sum = 0;
    for (size_t n = from; n < s.left.size(); ++n)
    {
        const double w = 2.0 * pi * hz * (double) n / rate, y = s.left[n];
        const double sn = std::sin (w), cs = std::cos (w);
        ss += sn * sn, cc += cs * cs, sc += sn * cs, ys += y * sn, yc += y * cs, sum += y;
    }
    // Least squares for a·sin + b·cos (DC removed separately: it is nearly orthogonal over a second).
    const double det = ss * cc - sc * sc, a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    const double mean = sum / (double) (s.left.size() - from);
    double residue = 0.0, total = 0.0;
    for (size_t n = from; n < s.left.size(); ++n)
    {
        const double w = 2.0 * pi * hz * (double) n / rate, y = s.left[n] - mean;
        const double e = y - a * std::sin (w) - b * std::cos (w);
        residue += e * e, total += y * y;
    }
    return 10.0 * std::log10 (residue / total);
}

double medianNsPerFrame (const Stereo& input, double rate, int mode)
{
    std::vector<double> rounds;
    for (int r = 0; r < 9; ++r)
    {
        Stereo s = input;
        MaximizerModule module;
        module.prepare (rate);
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

std::string caseKey (const Case& c)
{
    return std::to_string ((int) c.rate) + "_" + c.material->key + "_" + (c.mode == peerMode ? std::string ("peer") : std::to_string (c.mode))
           + "_" + std::to_string ((int) c.gainDb);
}
} // namespace

int main (int argc, char** argv)
{
    std::map<std::string, double> baseline;
    std::string peer;
    std::string only;
    for (int a = 1; a < argc; ++a)
        if (std::strcmp (argv[a], "--baseline") == 0 && a + 1 < argc)
            baseline = readFigures (argv[++a]);
        else if (std::strcmp (argv[a], "--peer") == 0 && a + 1 < argc)
            peer = argv[++a];
        else if (std::strcmp (argv[a], "--only") == 0 && a + 1 < argc)
            only = argv[++a];

    const bool haveFfmpeg = external_tools::commandExists ("ffmpeg");

    std::vector<std::vector<Material>> materialsPerRate;
    for (const double rate : rates)
        materialsPerRate.push_back (ceiling_materials::allMaterials (rate, seconds, ceilingDb));

    std::vector<Case> cases;
    for (size_t r = 0; r < std::size (rates); ++r)
        for (const Material& m : materialsPerRate[r])
            for (int mode = peer.empty() ? 0 : peerMode; mode < 4; ++mode)
                for (const float gainDb : gainsDb)
                    if (const Case c { rates[r], &m, mode, gainDb }; caseKey (c).find (only) != std::string::npos)
                        cases.push_back (c);

    // The cases are independent: a few workers, each with its own folder for the outside programs.
    std::vector<Reading> readings (cases.size());
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> threads;
    char folderTemplate[] = "/tmp/glanzwerk-ceiling-XXXXXX";
    const std::string folder = mkdtemp (folderTemplate);
    for (int w = 0; w < workers; ++w)
        threads.emplace_back ([&, w] {
            const std::string own = folder + "/" + std::to_string (w);
            std::system (("mkdir -p " + own).c_str());
            for (size_t i = next++; i < cases.size(); i = next++)
                readings[i] = measure (cases[i], haveFfmpeg, peer, own);
        });
    for (std::thread& t : threads)
        t.join();
    std::system (("rm -rf " + folder).c_str());

    std::vector<std::pair<std::string, double>> figures;
    int failures = 0;
    struct Worst
    {
        double ffmpeg = -200.0, sixteen = -200.0, meter = 0.0, loudness = 0.0;
        int overFfmpeg = 0, overSixteen = 0, misread = 0, count = 0;
    };
    std::map<int, Worst> worstPerMode;

    std::printf ("Ceiling %.1f dB, true peak on, %d-sample chunks; peaks in dBTP, loudness in LUFS\n", ceilingDb, chunk);
    std::printf ("ffmpeg: %s; model: the tests' reconstruction of ffmpeg's reading; 16x: full band\n",
                 haveFfmpeg ? "ebur128 peak=true" : "not installed, verdicts on the model");
    std::printf ("%-6s %-28s %-12s %5s %8s %8s %8s %8s %8s\n", "rate", "material", "mode", "gain", "ffmpeg", "model", "16x", "meter", "LUFS");
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        const Reading& r = readings[i];
        const std::string key = caseKey (c);
        const char* modeName = c.mode == peerMode ? "peer" : modeNames[c.mode];
        if (! r.valid)
        {
            std::printf ("%-6.0f %-28s %-12s %+5.0f  (failed to run)\n", c.rate, c.material->description, modeName, c.gainDb);
            continue;
        }
        const double ffmpegDb = r.ffmpegDb.value_or (r.modelDb);
        const bool overFfmpeg = ffmpegDb > ceilingDb + 0.1, overSixteen = r.sixteenDb > ceilingDb + 0.5;
        const bool misread = std::fabs (r.meterDb - ffmpegDb) > 0.2;
        std::string verdict = overFfmpeg || overSixteen ? " over" : "";
        Worst& worst = worstPerMode[c.mode];
        worst.count += 1;
        worst.overFfmpeg += overFfmpeg;
        worst.overSixteen += overSixteen;
        worst.ffmpeg = std::max (worst.ffmpeg, ffmpegDb);
        worst.sixteen = std::max (worst.sixteen, r.sixteenDb);
        if (c.mode != peerMode)
        {
            verdict += misread ? " misread" : "";
            failures += overFfmpeg + overSixteen + misread;
            worst.misread += misread;
            worst.meter = std::max (worst.meter, std::fabs (r.meterDb - ffmpegDb));

            const auto old = baseline.find ("lufs_" + key);
            if (old != baseline.end())
            {
                const double change = r.lufs - old->second;
                char text[40];
                std::snprintf (text, sizeof text, " %+.2f LU", change);
                verdict += text;
                if (c.material->musicLike)
                {
                    worst.loudness = std::max (worst.loudness, std::fabs (change));
                    if (std::fabs (change) > 0.3)
                        verdict += " louder/quieter", ++failures;
                }
            }
        }
        char ffmpegText[16] = "       -";
        if (r.ffmpegDb)
            std::snprintf (ffmpegText, sizeof ffmpegText, "%+8.2f", *r.ffmpegDb);
        std::printf ("%-6.0f %-28s %-12s %+5.0f %s %+8.2f %+8.2f %+8.2f %8.2f%s\n", c.rate, c.material->description, modeName, c.gainDb,
                     ffmpegText, r.modelDb, r.sixteenDb, r.meterDb, r.lufs, verdict.c_str());
        if (r.ffmpegDb)
            figures.emplace_back ("ffmpeg_" + key, *r.ffmpegDb);
        figures.emplace_back ("model_" + key, r.modelDb);
        figures.emplace_back ("tp16_" + key, r.sixteenDb);
        figures.emplace_back ("meter_" + key, r.meterDb);
        figures.emplace_back ("lufs_" + key, r.lufs);
    }

    std::printf ("\nPer mode over all rates, materials and gains:\n");
    for (const auto& [mode, worst] : worstPerMode)
    {
        std::printf ("  %-12s %d cases: ffmpeg above %.1f in %d (worst %+.2f), 16x above %.1f in %d (worst %+.2f)",
                     mode == peerMode ? "peer" : modeNames[mode], worst.count, ceilingDb + 0.1, worst.overFfmpeg, worst.ffmpeg,
                     ceilingDb + 0.5, worst.overSixteen, worst.sixteen);
        if (mode != peerMode)
            std::printf (", meter off by more than 0.2 dB in %d (worst %.2f dB), loudness on music changed by up to %.2f LU",
                         worst.misread, worst.meter, worst.loudness);
        std::printf ("\n");
    }

    if (only.empty())
        std::printf ("\nTHD+N of a 997 Hz tone peaking at -1 dBFS at 48 kHz, dB:\n");
    for (int mode = 0; mode < 4 && only.empty(); ++mode)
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
                if (thdn > old->second + 1.0)
                    verdict += " worse", ++failures;
            }
            std::printf ("  %-12s %+5.0f dB gain %8.2f%s\n", modeNames[mode], gainDb, thdn, verdict.c_str());
            figures.emplace_back (key, thdn);
        }

    if (only.empty())
        std::printf ("\nMaximizer cost on the bright mix at +12 dB and 48 kHz, median of 9 rounds, ns per frame:\n");
    const Material& bright = *std::find_if (materialsPerRate[1].begin(), materialsPerRate[1].end(),
                                            [] (const Material& m) { return std::strcmp (m.key, "bright") == 0; });
    for (int mode = 0; mode < 4 && only.empty(); ++mode)
    {
        const std::string key = "cpu_" + std::to_string (mode);
        const double ns = medianNsPerFrame (bright.signal, 48000.0, mode);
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

    std::printf ("\n%d failures\n", failures);
    for (const auto& [name, value] : figures)
        std::printf ("%s %.3f\n", name.c_str(), value);
    std::printf ("failures %d\n", failures);
    return 0;
}
