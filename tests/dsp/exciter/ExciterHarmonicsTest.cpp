/*
 * Checks that the wide form of the exciter's harmonic step reproduces the plain form bit for bit.
 * expectSameBandWork builds seeded random band samples from a BlockCase and gives both forms the
 * same gains, weights and curve modes. Each form keeps its own level-match state, and after each
 * of two blocks the helper compares every output sample and every stored power. The first test
 * runs a table of such cases under forEachWideTarget. The second compares two whole ExciterModule
 * instances, one with wideHarmonics set false and one left at its default, over thirty chunks of
 * noise.
 */
#include "dsp/EveryTarget.h"
#include "dsp/exciter/ExciterModule.h"
#include "helpers/ToneMeasure.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// The same bits, or NaN in both.
bool sameValue (double a, double b)
{
    // memcmp compares bit patterns, so +0 and −0 count as different, while the isnan branch lets
    // NaNs with different payloads count as the same.
    return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b));
}

struct BlockCase
{
    const char* name;
    int bandCount;
    std::array<double, 4> drive; // 0 … 1; 0 leaves the band undriven
    std::array<int, 4> modes;
    int count;
    double level;                // of the random band samples
    int oddSample;               // index set to oddValue in band 0's left lane (−1: none)
    double oddValue;
};

// Both forms on the same block and the same match state, twice in a row (the second block starts
// from the averages the first left).
void expectSameBandWork (const BlockCase& c)
{
    SCOPED_TRACE (c.name);
    // A fixed seed gives every case and every target the same samples; band 0 is filled first,
    // then bands 1 to 3.
    std::mt19937 random (7);
    std::uniform_real_distribution<double> uniform (-c.level, c.level);
    std::vector<DoublePair> bands[4];
    for (auto& band : bands)
        for (int t = 0; t < c.count; ++t)
            band.push_back (DoublePair::of (uniform (random), uniform (random)));
    // Only the left lane is replaced and the right keeps its random value; oddSample must be below
    // count.
    if (c.oddSample >= 0)
        bands[0][(size_t) c.oddSample] = DoublePair::of (c.oddValue, bands[0][(size_t) c.oddSample].second());
    const DoublePair* const split[4] = { bands[0].data(), bands[1].data(), bands[2].data(), bands[3].data() };

    double gain[4], weight[4];
    for (int b = 0; b < 4; ++b)
    {
        // The gain is 10^(1.5·drive), so drive 1 gives about 31.6 (30 dB) and drive 0.5 gives
        // about 5.62; the weight is drive + 0.5, so 0.2 gives 0.7, and an undriven band weighs 0.
        gain[b] = std::pow (10.0, 1.5 * c.drive[b]);
        weight[b] = c.drive[b] > 0.0 ? c.drive[b] + 0.5 : 0.0;
    }

    // The match states outlive the loop, so the second round checks that both forms carry the same
    // averages forward.
    ExciterLevelMatch plainMatch[4], wideMatch[4];
    for (int round = 0; round < 2; ++round)
    {
        // Each case's count must fit in Crossover::runBlockSize.
        DoublePair plain[Crossover::runBlockSize], wide[Crossover::runBlockSize];
        addExciterHarmonics ({ split, c.bandCount, c.count, gain, weight, c.modes.data(), plainMatch, 0.99895, plain });
        addExciterHarmonicsWide ({ split, c.bandCount, c.count, gain, weight, c.modes.data(), wideMatch, 0.99895, wide });
        // ASSERT_TRUE returns from this helper at the first differing sample, skipping the later
        // checks and round for that case.
        for (int t = 0; t < c.count; ++t)
            ASSERT_TRUE (sameValue (plain[t].first(), wide[t].first()) && sameValue (plain[t].second(), wide[t].second()))
                << "round " << round << ", sample " << t << ": " << plain[t].first() << " vs " << wide[t].first();
        // All four bands are compared, including those beyond bandCount, which both forms must
        // leave alike.
        for (int b = 0; b < 4; ++b)
            for (int stage = 0; stage < 2; ++stage)
                for (int lane = 0; lane < 2; ++lane)
                {
                    EXPECT_TRUE (sameValue (plainMatch[b].cleanPower[stage][lane], wideMatch[b].cleanPower[stage][lane])) << b;
                    EXPECT_TRUE (sameValue (plainMatch[b].crossPower[stage][lane], wideMatch[b].crossPower[stage][lane])) << b;
                }
    }
}
} // namespace

TEST (ExciterHarmonics, TheWideFormGivesThePlainFormsBitsOnEveryTarget)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const BlockCase cases[] = {
        { "one band per curve, 2 driven bands", 2, { 0.5, 1.0, 0, 0 }, { 0, 3, 0, 0 }, 64, 0.7, -1, 0 },
        { "every band and curve", 4, { 0.2, 0.5, 0.8, 1.0 }, { 0, 1, 2, 3 }, 64, 1.0, -1, 0 },
        { "three driven of four, odd sample count", 4, { 1.0, 0, 0.3, 0.6 }, { 3, 0, 2, 1 }, 63, 0.9, -1, 0 },
        { "a single driven band among four", 4, { 0, 0, 0.7, 0 }, { 1, 1, 3, 1 }, 64, 0.5, -1, 0 },
        { "nothing driven", 3, { 0, 0, 0, 0 }, { 0, 1, 2, 0 }, 64, 0.5, -1, 0 },
        { "quiet bands", 4, { 0.4, 0.4, 0.4, 0.4 }, { 0, 1, 2, 3 }, 64, 1e-9, -1, 0 },
        { "beyond the tanh clamp", 4, { 1.0, 1.0, 1.0, 1.0 }, { 0, 1, 2, 3 }, 64, 40.0, -1, 0 },
        { "a huge sample takes the plain curve", 4, { 1.0, 1.0, 1.0, 1.0 }, { 3, 3, 0, 1 }, 64, 0.5, 17, 1e45 },
        { "an infinite sample", 4, { 1.0, 1.0, 1.0, 1.0 }, { 3, 0, 1, 2 }, 64, 0.5, 30, inf },
        { "a NaN sample", 2, { 1.0, 0.5, 0, 0 }, { 2, 3, 0, 0 }, 64, 0.5, 5, std::nan ("") },
        { "a block shorter than the widest registers", 3, { 0.9, 0.4, 0.6, 0 }, { 3, 2, 0, 0 }, 1, 0.8, -1, 0 },
    };
    forEachWideTarget ([&cases]
    {
        for (const auto& c : cases)
            expectSameBandWork (c);
    });
}

TEST (ExciterHarmonics, TheModuleGivesTheSameOutputInThePlainAndEveryWideForm)
{
    // Loud noise through four driven bands, then through bands switched off and on again, so
    // that a band's match restarts: every output sample of both forms the same.
    constexpr float splits[3] = { 200.0f, 2000.0f, 8000.0f };
    const int modes[4] = { 0, 1, 2, 3 };
    const float driven[4] = { 40.0f, 70.0f, 100.0f, 20.0f }, someOff[4] = { 0.0f, 70.0f, 0.0f, 100.0f };
    forEachWideTarget ([&]
    {
        ExciterModule plain, wide;
        plain.wideHarmonics = false;
        for (ExciterModule* m : { &plain, &wide })
            m->prepare (48000.0);

        std::mt19937 random (3);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        for (int chunk = 0; chunk < 30; ++chunk)
        {
            // chunk % 10 < 5 picks driven for chunks 0–4, 10–14 and 20–24 and someOff for the
            // rest, e.g. chunk 7, so bands 0 and 2 are switched off and on again twice.
            const float* drive = chunk % 10 < 5 ? driven : someOff;
            std::vector<float> left (333), right (333);
            for (size_t n = 0; n < left.size(); ++n)
                left[n] = uniform (random), right[n] = 0.5f * uniform (random);
            // The copies give the wide module the same input as the plain one, which is processed
            // in place.
            std::vector<float> wideLeft = left, wideRight = right;
            // Both modules get the same settings before every chunk, with an 80 % mix.
            plain.setParameters (4, splits, drive, modes, 80.0f);
            wide.setParameters (4, splits, drive, modes, 80.0f);
            plain.process (left.data(), right.data(), (int) left.size());
            wide.process (wideLeft.data(), wideRight.data(), (int) left.size());
            ASSERT_EQ (left, wideLeft) << "chunk " << chunk;
            ASSERT_EQ (right, wideRight) << "chunk " << chunk;
        }
    });
}
