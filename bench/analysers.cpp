// Cost of the crossover, the two analysers and the scope rings on a stereo noise signal at 48 kHz
// in chunks of 512 samples, as the audio callback runs them. The best of several rounds is taken.
// Prints "<name>_ns_per_frame value" (nanoseconds per stereo frame).

#include "dsp/Crossover.h"
#include "dsp/DisplayAnalyser.h"
#include "dsp/ScopeFifo.h"
#include "dsp/ThirdOctaveAnalyser.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
// 480000 frames are 937 full chunks of 512 plus a last chunk of 256, which the min in
// bestNsPerFrame allows for.
constexpr int frames = 480000; // 10 s
constexpr int chunk = 512;
constexpr int rounds = 5;

struct Programme
{
    std::vector<float> left, right;
};

Programme makeProgramme()
{
    Programme p;
    // A fixed seed, so every run and every row measures the same signal.
    std::uint64_t state = 99;
    double lowLeft = 0.0, lowRight = 0.0;
    for (int n = 0; n < frames; ++n)
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // state >> 11 keeps 53 bits, so the quotient lies in [0, 2) and a in [−1, 1); b is drawn
        // the same way for the right side.
        const double a = (double) (state >> 11) / 4503599627370496.0 - 1.0;
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double b = (double) (state >> 11) / 4503599627370496.0 - 1.0;
        // One-pole low-pass of each side's noise. Its output, weighted 2.0 against 0.2 for the raw
        // noise, gives the signal more level in the low range than white noise has.
        lowLeft = 0.99 * lowLeft + 0.01 * a;
        lowRight = 0.99 * lowRight + 0.01 * b;
        p.left.push_back ((float) (0.2 * a + 2.0 * lowLeft));
        p.right.push_back ((float) (0.2 * b + 2.0 * lowRight));
    }
    return p;
}

using ChunkWork = std::function<void (const float* left, const float* right, int count)>;

// make runs before the clock starts, so building the work is not timed, and each round starts from
// fresh state. The lowest time per frame over the rounds is kept.
double bestNsPerFrame (const std::function<ChunkWork()>& make, const Programme& programme)
{
    double best = 1e300;
    for (int r = 0; r < rounds; ++r)
    {
        ChunkWork work = make();
        const auto start = std::chrono::steady_clock::now();
        for (int offset = 0; offset < frames; offset += chunk)
            work (programme.left.data() + offset, programme.right.data() + offset, std::min (chunk, frames - offset));
        const double elapsed = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        best = std::min (best, elapsed / frames);
    }
    return best;
}

// Storing the sum in a volatile keeps the compiler from dropping split calls whose results would
// otherwise go unused.
volatile double sink = 0.0;

ChunkWork crossoverWork (int bandCount)
{
    auto crossover = std::make_shared<Crossover>();
    crossover->sampleRate = sampleRate;
    crossover->primed = false;
    crossover->reset();
    return [crossover, bandCount] (const float* left, const float* right, int count)
    {
        const float splits[3] = { 120.0f, 1000.0f, 6000.0f };
        // setSplits runs once per chunk, so its cost is part of the crossover figure.
        crossover->setSplits (bandCount, splits);
        double bands[Crossover::maxBands], sum = 0.0;
        for (int i = 0; i < count; ++i)
        {
            crossover->split (0, left[i], bands);
            // The highest band of the left side and the lowest band of the right side are summed,
            // so a result from each call is used.
            sum += bands[bandCount - 1];
            crossover->split (1, right[i], bands);
            sum += bands[0];
        }
        sink = sum;
    };
}
} // namespace

int main()
{
    const Programme programme = makeProgramme();

    struct Row
    {
        const char* name;
        const char* description;
        std::function<ChunkWork()> make;
    };
    const Row rows[] = {
        { "crossover2", "Crossover, 2 bands, both channels", [] { return crossoverWork (2); } },
        { "crossover4", "Crossover, 4 bands, both channels", [] { return crossoverWork (4); } },
        { "third_octave_analyser", "Third-octave analyser, 31 bands",
          []
          {
              auto analyser = std::make_shared<ThirdOctaveAnalyser>();
              analyser->prepare (sampleRate);
              return ChunkWork ([analyser] (const float* l, const float* r, int n) { analyser->process (l, r, n); });
          } },
        { "display_analyser", "Display analyser, 31 bands, mid/side crossover, mean square, peak",
          []
          {
              auto analyser = std::make_shared<DisplayAnalyser>();
              analyser->prepare (sampleRate);
              return ChunkWork ([analyser] (const float* l, const float* r, int n) { analyser->process (l, r, n); });
          } },
        { "scope_rings", "Both mono rings and the stereo ring written, then read as the editor does",
          []
          {
              auto pre = std::make_shared<ScopeFifo>();
              auto post = std::make_shared<ScopeFifo>();
              auto stereo = std::make_shared<StereoScopeFifo>();
              // Four windows of 4096 floats are allocated once, outside the timed loop, so pull
              // writes into existing storage.
              auto windows = std::make_shared<std::vector<std::vector<float>>> (4, std::vector<float> (4096));
              return ChunkWork ([=] (const float* l, const float* r, int n)
              {
                  pre->pushMono (l, r, n);
                  post->pushMono (l, r, n);
                  stereo->push (l, r, n);
                  pre->pull ((*windows)[0]);
                  post->pull ((*windows)[1]);
                  stereo->pull ((*windows)[2], (*windows)[3]);
              });
          } },
    };

    std::printf ("Per stereo frame at 48 kHz, chunks of %d, best of %d rounds over %d frames:\n", chunk, rounds, frames);
    std::vector<std::pair<const char*, double>> figures;
    for (const Row& row : rows)
    {
        const double ns = bestNsPerFrame (row.make, programme);
        // The description is left-aligned in 70 columns, followed by the time with one decimal.
        std::printf ("  %-70s %8.1f ns\n", row.description, ns);
        figures.emplace_back (row.name, ns);
    }
    // The machine-readable "name_ns_per_frame value" lines are printed together after the table.
    for (const auto& [name, ns] : figures)
        std::printf ("%s_ns_per_frame %.1f\n", name, ns);
    return 0;
}
