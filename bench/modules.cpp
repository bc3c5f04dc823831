// Cost of the mastering modules on a stereo music-like signal at 48 kHz in chunks of 512
// samples, as the processor runs them. One row per module: its runner builds and prepares the
// module with settings that make it do its full work, then the best of several rounds is taken.
// Prints "module_ns_per_frame_<key> value" (nanoseconds per stereo frame). Keys given on the
// command line limit the run to those rows (for profiling one module at a time).

#include "dsp/BassFocusModule.h"
#include "dsp/DynamicsModule.h"
#include "dsp/EqBand.h"
#include "dsp/ImagerModule.h"
#include "dsp/ImpactModule.h"
#include "dsp/MatchEqModule.h"
#include "dsp/MaximizerModule.h"
#include "dsp/TonalBalanceModule.h"
#include "dsp/exciter/ExciterModule.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// The synthetic programme is built at this rate and every module is prepared at it. Figures are
// per stereo frame, meaning one sample on each channel.
constexpr double sampleRate = 48000.0;
// Ten seconds at 48 kHz gives 480000 frames per round.
constexpr double seconds = 10.0;
// 480000 / 512 gives 937 full chunks and a last chunk of 256 frames, which the loop in
// bestNsPerFrame cuts short with std::min.
constexpr int chunk = 512;
// Each runner is timed this many times and only the fastest round counts, which damps scheduler
// noise and cold-cache effects.
constexpr int rounds = 5;

using Process = std::function<void (float* left, float* right, int count)>;

// One benchmark row. The key selects it from the command line and names its machine-readable
// output line, and the description labels the human-readable table.
struct Runner
{
    const char* key;
    const char* description;
    // The returned Process captures the module by shared_ptr, so the module lives exactly as long
    // as that Process and its copies.
    std::function<Process()> make; // builds, prepares and sets up a fresh module
};

struct Programme
{
    std::vector<float> left, right;
};

Programme makeProgramme()
{
    constexpr double pi = 3.14159265358979323846;
    Programme p;
    const size_t count = (size_t) (seconds * sampleRate);
    // A fixed seed makes the noise, and so the input every module sees, identical on each run.
    std::uint64_t state = 4711;
    for (size_t n = 0; n < count; ++n)
    {
        const double t = (double) n / sampleRate;
        // A 64-bit linear congruential step. Unsigned arithmetic wraps modulo 2^64, which the
        // recurrence relies on.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits of the state are scaled so the noise lies from -1 up to just under 1.
        const double noise = (double) (state >> 11) / 4503599627370496.0 - 1.0;
        // Just 0.1 s after each hit the envelope has fallen to exp(-3), about 0.05, so the noise
        // bursts are short.
        const double hit = std::exp (-30.0 * std::fmod (t, 0.5)); // a drum-like attack twice a second
        const double chord = std::sin (2.0 * pi * 220.0 * t) + 0.5 * std::sin (2.0 * pi * 329.6 * t);
        const double bass = 0.8 * std::sin (2.0 * pi * 55.0 * t);
        // Both channels share bass and chord but get opposite-signed noise and different chord
        // weights, so stereo modules see a non-empty side signal. The left peak is at most 0.25 *
        // (0.4 * 1.5 + 0.8 + 0.3) = 0.425, well below full scale.
        p.left.push_back ((float) (0.25 * (0.4 * chord + bass + 0.3 * hit * noise)));
        p.right.push_back ((float) (0.25 * (0.3 * chord + bass - 0.3 * hit * noise)));
    }
    return p;
}

// Returns the fastest round's wall time divided by the frame count, in nanoseconds per stereo
// frame.
double bestNsPerFrame (const Runner& runner, const Programme& programme)
{
    const int total = (int) programme.left.size();
    // Any real round is far smaller than this, so the first round always sets best.
    double best = 1e300;
    for (int r = 0; r < rounds; ++r)
    {
        // A fresh module is built each round before the clock starts, so prepare and setup cost
        // stay out of the figure. State left from the previous round also carries no effect into
        // this one.
        Process process = runner.make();
        // Modules process in place, so each round copies the original programme rather than
        // reprocessing the last round's output. The copy happens before the clock starts.
        std::vector<float> left = programme.left, right = programme.right;
        const auto start = std::chrono::steady_clock::now();
        for (int offset = 0; offset < total; offset += chunk)
            process (left.data() + offset, right.data() + offset, std::min (chunk, total - offset));
        // The timed span covers every chunk, including the std::function call per chunk, as in a
        // per-block processing loop.
        const double elapsed = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        best = std::min (best, elapsed / total);
    }
    return best;
}

// Three split frequencies give four bands, which the count of 4 passed to the band modules below
// relies on.
constexpr float bandSplitsHz[3] = { 150.0f, 1500.0f, 7000.0f };

const Runner runners[] = {
    { "imp", "Impact, four bands with punch",
      []
      {
          auto module = std::make_shared<ImpactModule>();
          module->prepare (sampleRate);
          // One value per band, matching the four bands formed by the three splits.
          const float punch[4] = { 60.0f, -40.0f, 80.0f, 30.0f };
          module->setParameters (4, bandSplitsHz, punch);
          return Process ([module] (float* l, float* r, int n) { module->process (l, r, n); });
      } },
    { "exc", "Exciter, four driven bands, all four curves",
      []
      {
          auto module = std::make_shared<ExciterModule>();
          module->prepare (sampleRate);
          const float drive[4] = { 40.0f, 60.0f, 80.0f, 100.0f };
          // One curve index per band, so each of the four modes 0 to 3 is exercised once.
          const int modes[4] = { 0, 1, 2, 3 };
          module->setParameters (4, bandSplitsHz, drive, modes, 70.0f);
          return Process ([module] (float* l, float* r, int n) { module->process (l, r, n); });
      } },
    { "img", "Imager, four bands with width and stereoize",
      []
      {
          auto module = std::make_shared<ImagerModule>();
          module->prepare (sampleRate);
          // Width and stereoize each hold one value per band, spanning from -100 to 100 and from 0
          // to 100 respectively.
          const float width[4] = { -100.0f, 0.0f, 40.0f, 80.0f }, stereoize[4] = { 0.0f, 30.0f, 60.0f, 100.0f };
          module->setParameters (4, bandSplitsHz, width, stereoize);
          return Process ([module] (float* l, float* r, int n) { module->process (l, r, n); });
      } },
    { "match", "Match-EQ, all 31 bells active",
      []
      {
          auto module = std::make_shared<MatchEqModule>();
          module->prepare (sampleRate);
          // Gains alternate by index: even bells get +3 dB and odd bells get -2 dB.
          float gains[MatchEqModule::bellCount];
          for (int i = 0; i < MatchEqModule::bellCount; ++i)
              gains[i] = (i % 2 == 0 ? 3.0f : -2.0f);
          // The easing calls all run before timing, so the timed process starts from whatever
          // state 200 steps towards these gains reach.
          for (int c = 0; c < 200; ++c)
              module->easeTowards (gains);
          return Process ([module] (float* l, float* r, int n) { module->process (l, r, n); });
      } },
    { "bal", "Tonbalance, correcting towards a tilted target",
      []
      {
          auto module = std::make_shared<TonalBalanceModule>();
          module->prepare (sampleRate);
          return Process ([module] (float* l, float* r, int n)
                          {
                              // The settings are applied inside the timed callback once per
                              // 512-frame chunk, so their cost is included in the figure.
                              const float target[TonalBalanceModule::bandCount] = { 4, 3, 2, 1, 0, 0, -1, -2, -3, -4 };
                              module->setSettings (80.0f, 50.0f, 2, 0.5f, target);
                              module->process (l, r, n);
                          });
      } },
    { "max", "Maximizer, +9 dB, true peak, transients 30 %",
      []
      {
          auto module = std::make_shared<MaximizerModule>();
          module->prepare (sampleRate);
          // Fields not set here keep MaximizerParams' own defaults.
          MaximizerParams params;
          params.gainDb = 9.0f;
          params.mode = 1;
          params.transientsPercent = 30.0f;
          params.truePeak = true;
          return Process ([module, params] (float* l, float* r, int n) { module->process (l, r, n, params); });
      } },
    { "eq", "Equalizer, eight bands, two dynamic, 48 dB cuts",
      []
      {
          // A local layout record that is copied field by field into EqBandSettings below.
          struct Band { int type; float freqHz, gainDb, q; int slopeIndex; float rangeDb; int placement; };
          // Only the 250 Hz and 2500 Hz bells have a non-zero rangeDb. Both cuts use slopeIndex 5,
          // and every other band uses 1.
          const Band layout[8] = {
              { eqLowCut, 30.0f, 0.0f, 0.707f, 5, 0.0f, placeStereo },
              { eqLowShelf, 100.0f, 2.0f, 0.7f, 1, 0.0f, placeStereo },
              { eqBell, 250.0f, -3.0f, 1.2f, 1, -4.0f, placeStereo },
              { eqBell, 800.0f, 1.5f, 2.0f, 1, 0.0f, placeMid },
              { eqBell, 2500.0f, -2.0f, 3.0f, 1, -3.0f, placeStereo },
              { eqBell, 5000.0f, 1.0f, 1.0f, 1, 0.0f, placeSide },
              { eqHighShelf, 10000.0f, 2.5f, 0.7f, 1, 0.0f, placeStereo },
              { eqHighCut, 19000.0f, 0.0f, 0.707f, 5, 0.0f, placeStereo },
          };
          // The vector keeps size 8 and is never resized, so the element addresses taken for
          // series stay valid. The shared_ptr lets Process copies share the prepared bands.
          auto bands = std::make_shared<std::vector<EqBand>> (8);
          for (int b = 0; b < 8; ++b)
          {
              EqBandSettings s;
              s.active = true;
              s.type = layout[b].type;
              s.freqHz = layout[b].freqHz;
              s.gainDb = layout[b].gainDb;
              s.q = layout[b].q;
              s.slopeIndex = layout[b].slopeIndex;
              s.rangeDb = layout[b].rangeDb;
              // All eight bands share a threshold of -30 dB.
              s.thresholdDb = -30.0f;
              s.placement = layout[b].placement;
              (*bands)[(size_t) b].prepare (sampleRate, s);
          }
          return Process ([bands] (float* l, float* r, int n)
                          {
                              // In series as the processor runs them: settled neighbours together.
                              EqBand* series[8];
                              // The pointer array is rebuilt on every call. That costs only eight
                              // stores and keeps the lambda free of extra captured state.
                              for (int b = 0; b < 8; ++b)
                                  series[b] = &(*bands)[(size_t) b];
                              EqBand::processInSeries (series, 8, l, r, n);
                          });
      } },
    { "dyn", "Dynamik, four bands compressing",
      []
      {
          auto module = std::make_shared<DynamicsModule>();
          module->prepare (sampleRate);
          return Process ([module] (float* l, float* r, int n)
                          {
                              const float splits[3] = { 120.0f, 1000.0f, 6000.0f };
                              const DynamicsBandParams params[4] = { { -24.0f, 3.0f, 20.0f, 150.0f, 2.0f },
                                                                     { -24.0f, 2.5f, 15.0f, 120.0f, 1.0f },
                                                                     { -26.0f, 2.0f, 10.0f, 100.0f, 1.0f },
                                                                     { -28.0f, 2.0f, 5.0f, 80.0f, 0.0f } };
                              // As with the balance module, parameters are set on every chunk
                              // inside the timed span, so this call's cost is counted too.
                              module->setParameters (4, splits, params, 100.0f);
                              module->process (l, r, n);
                          });
      } },
    { "bass", "Bassfokus, 60-250 Hz, contrast and gain",
      []
      {
          auto module = std::make_shared<BassFocusModule>();
          module->prepare (sampleRate);
          return Process ([module] (float* l, float* r, int n)
                          {
                              // This setter also runs per chunk and is timed together with
                              // process.
                              module->setParameters (60.0f, 250.0f, 50.0f, 2.0f);
                              module->process (l, r, n);
                          });
      } },
};
} // namespace

int main (int argc, char** argv)
{
    // With no arguments, every runner is selected. Otherwise a runner is selected only if some
    // argument equals its key exactly. An unknown key selects nothing, and a repeated key still
    // runs its row once, since the loop visits each runner once.
    const auto selected = [argc, argv] (const Runner& runner)
    {
        if (argc < 2)
            return true;
        for (int a = 1; a < argc; ++a)
            if (std::strcmp (argv[a], runner.key) == 0)
                return true;
        return false;
    };

    const Programme programme = makeProgramme();
    std::printf ("Module cost at %.0f Hz, chunks of %d samples, best of %d rounds over %.0f s:\n", sampleRate, chunk, rounds, seconds);

    // Results are collected so the machine-readable lines print together after the table.
    std::vector<std::pair<const Runner*, double>> figures;
    for (const Runner& runner : runners)
    {
        if (! selected (runner))
            continue;
        figures.emplace_back (&runner, bestNsPerFrame (runner, programme));
        std::printf ("  %-8s %-45s %8.1f ns per frame\n", runner.key, runner.description, figures.back().second);
    }
    for (const auto& [runner, figure] : figures)
        std::printf ("module_ns_per_frame_%s %.2f\n", runner->key, figure);
    return 0;
}
