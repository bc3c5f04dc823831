// The paired paths (two channels or two sections in one DoublePair) must give exactly what the
// one-channel paths give: every comparison here is bit for bit, signed zeros and NaNs included.

#include "dsp/Crossover.h"
#include "dsp/CrossoverWide.h"
#include "dsp/SectionBank.h"
#include "dsp/StereoFilter.h"
#include "dsp/ThirdOctaveBands.h"

#include "BandSettings.h"
#include "EveryTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace stereo_filter_test
{
namespace
{
// Returns the raw 64-bit pattern of a double. Comparing these integers keeps 0.0 and -0.0 apart
// and makes two NaNs with the same pattern equal, which comparing the doubles would not. The
// memcpy copies the bytes without breaking aliasing rules.
std::uint64_t bitsOf (double x)
{
    std::uint64_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// Uniform noise in [−1, 1) scaled by level, with the values that tell arithmetic paths apart
// mixed in: signed zeros, denormals and, when wanted, huge values.
std::vector<double> awkwardNoise (int count, std::uint32_t seed, double level, bool huge)
{
    std::vector<double> x ((std::size_t) count);
    for (int i = 0; i < count; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // seed >> 8 leaves 24 bits, 0 to 16777215. Dividing by 8388608 maps that onto [0, 2), and
        // subtracting 1 gives [-1, 1). For example, 8388608 gives exactly 0, before the level is
        // applied.
        double v = level * ((seed >> 8) / 8388608.0 - 1.0);
        // At indices 3 to 6 of every 97 samples the random value is replaced. So each run of 97
        // carries -0.0, 0.0, a negative denormal and, with huge set, 1e300.
        switch (i % 97)
        {
            case 3: v = -0.0; break;
            case 4: v = 0.0; break;
            case 5: v = -4.9e-320; break;
            // Without huge, index 6 keeps its random value, so only the first three positions are
            // forced.
            case 6: v = huge ? 1e300 : v; break;
            default: break;
        }
        x[(std::size_t) i] = v;
    }
    return x;
}

} // namespace

TEST (StereoFilter, BothLanesEqualTheSectionRunOnEachChannelBitForBit)
{
    // Every section shape the designs produce: bells, shelves, notch, band-pass, cuts of every
    // slope (one-pole sections included) and the pass-through default section.
    std::vector<FilterStage> sections { FilterStage {} };
    // These designs hold one band of each shape, and the cuts use several values in the last
    // argument. Their sections are appended after the default FilterStage, so every kind of
    // section is checked against the same inputs.
    const EqBandSettings designs[] = {
        activeBand (eqBell, 1000.0f, 2.0f, 1),      activeBand (eqLowShelf, 120.0f, 0.7f, 1),
        activeBand (eqHighShelf, 9000.0f, 0.5f, 1), activeBand (eqNotch, 3000.0f, 8.0f, 1),
        activeBand (eqBandpass, 400.0f, 1.2f, 1),   activeBand (eqLowCut, 30.0f, 0.707f, 0),
        activeBand (eqLowCut, 40.0f, 0.9f, 2),      activeBand (eqHighCut, 15000.0f, 0.707f, 4),
        activeBand (eqHighCut, 19000.0f, 0.707f, 5)
    };
    for (const EqBandSettings& s : designs)
    {
        // The cascade's first stageCount stages are copied in. Designs with more than one section
        // add all of them.
        const FilterCascade cascade = designBand (s, 6.0f, 48000.0);
        sections.insert (sections.end(), cascade.stages, cascade.stages + cascade.stageCount);
    }

    // The test runs once on ordinary values and once with 1e300 mixed in. Inside the sections
    // 1e300 can overflow to infinities and NaNs, and the bit comparison still demands that both
    // paths produce the very same ones.
    for (bool huge : { false, true })
    {
        const auto left = awkwardNoise (3000, 1, 0.8, huge), right = awkwardNoise (3000, 2, 0.3, huge);
        for (size_t k = 0; k < sections.size(); ++k)
        {
            const FilterStage& section = sections[k];
            // Each section starts from fresh states on both paths, so a NaN left by one section
            // cannot leak into the next.
            StereoFilterState pair;
            FilterState monoLeft, monoRight;
            for (size_t i = 0; i < left.size(); ++i)
            {
                const DoublePair y = processStereo (section, pair, DoublePair::of (left[i], right[i]));
                const double l = section.process (monoLeft, left[i]), r = section.process (monoRight, right[i]);
                ASSERT_EQ (bitsOf (y.first()), bitsOf (l)) << "section " << k << " sample " << i;
                ASSERT_EQ (bitsOf (y.second()), bitsOf (r)) << "section " << k << " sample " << i;
                // The stereo state keeps one value per lane. Lane 0 must track the left mono state
                // and lane 1 the right one. Only ic1eq of lane 0 and ic2eq of lane 1 are checked
                // here.
                ASSERT_EQ (bitsOf (pair.ic1eq[0]), bitsOf (monoLeft.ic1eq));
                ASSERT_EQ (bitsOf (pair.ic2eq[1]), bitsOf (monoRight.ic2eq));

                // The single-lane form on the same state layout agrees as well.
                StereoFilterState pairCopy = pair;
                // The probe runs on copies, so the extra 0.25 sample never advances the states
                // that the next loop iteration compares.
                FilterState rightCopy = monoRight;
                ASSERT_EQ (bitsOf (processLane (section, pairCopy, 1, 0.25)), bitsOf (section.process (rightCopy, 0.25)));
            }
        }
    }
}

// std::max(a, b) returns a unless a < b. The order of its arguments therefore decides the result
// for signed zeros and NaNs. For example, max(0.0, -0.0) is 0.0 but max(-0.0, 0.0) is -0.0.
// Feeding (a, b) and (b, a) as the two lanes checks that the pair max keeps that order in each
// lane.
TEST (StereoFilter, PairAbsAndMaxFollowTheStandardFunctionsOnEveryValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double values[] = { 0.0, -0.0, 1.5, -2.0, 4.9e-320, -inf, inf, nan, -nan };
    for (double a : values)
    {
        // Only the first lane is checked. The 1.0 in the second lane is filler.
        EXPECT_EQ (bitsOf (abs (DoublePair::of (a, 1.0)).first()), bitsOf (std::abs (a))) << a;
        for (double b : values)
        {
            const DoublePair m = max (DoublePair::of (a, b), DoublePair::of (b, a));
            EXPECT_EQ (bitsOf (m.first()), bitsOf (std::max (a, b))) << a << " " << b;
            EXPECT_EQ (bitsOf (m.second()), bitsOf (std::max (b, a))) << a << " " << b;
        }
    }
}

TEST (StereoFilter, StereoSplitsEqualTheTwoSingleChannelSplitsBitForBitOnEveryTarget)
{
    // Per sample (splitStereo) and per run (splitStereoRun, in blocks through splitStereoBlock),
    // against split on each channel; runs of uneven length cross the blocks in every way.
    // The runs go through the wide split on every target.
    forEachWideTarget ([&]
    {
        for (double fs : { 44100.0, 96000.0 })
            for (int bandCount = 1; bandCount <= Crossover::maxBands; ++bandCount)
            {
                // Three crossovers share the same inputs. paired splits per sample in stereo, run
                // goes through splitStereoRun, and single splits each channel on its own. All
                // three must agree.
                Crossover paired, run, single;
                for (Crossover* c : { &paired, &run, &single })
                {
                    // All three get the same rate and the same unprimed, reset state, so any later
                    // difference comes only from the split path.
                    c->sampleRate = fs;
                    c->primed = false;
                    c->reset();
                }
                const auto left = awkwardNoise (4000, 3, 1.0, false), right = awkwardNoise (4000, 4, 0.5, false);
                // Each sample gets maxBands slots, and only the first bandCount are written. A
                // sample's bands sit at index sample * maxBands.
                std::vector<DoublePair> runBands (left.size() * Crossover::maxBands);
                size_t start = 0;
                // The run lengths follow length * 7 % 300 + 1: 1, 8, 57, 100, 101, 108, 157 and so
                // on. The last run is clipped to the samples left, so the runs fall across block
                // boundaries at changing offsets.
                for (size_t length = 1; start < left.size(); start += length, length = length * 7 % 300 + 1)
                {
                    // The split points glide from the second run on, so redesigns are covered too.
                    const size_t n = std::min (length, left.size() - start);
                    // The same splits go to all three crossovers before every run, so a redesign
                    // hits them at the same sample. The low split moves from 150 to 90 at sample
                    // 1000, and the high one from 7000 to 12000 at sample 2000.
                    const float splits[3] = { start < 1000 ? 150.0f : 90.0f, 1500.0f, start < 2000 ? 7000.0f : 12000.0f };
                    paired.setSplits (bandCount, splits);
                    run.setSplits (bandCount, splits);
                    single.setSplits (bandCount, splits);

                    // order records every index the emit callback gets. The checks below require
                    // exactly n calls, in increasing order, one per sample.
                    std::vector<int> order;
                    run.splitStereoRun ((int) n, [&] (int i) { return DoublePair::of (left[start + (size_t) i], right[start + (size_t) i]); },
                                        [&] (int i, const DoublePair* bands)
                                        {
                                            order.push_back (i);
                                            // The run's bands are stored by absolute sample
                                            // position, so they can be compared after paired and
                                            // single have caught up sample by sample.
                                            std::copy (bands, bands + bandCount, runBands.begin() + (std::ptrdiff_t) ((start + (size_t) i) * Crossover::maxBands));
                                        });
                    ASSERT_EQ (order.size(), n);

                    for (size_t i = start; i < start + n; ++i)
                    {
                        ASSERT_EQ (order[i - start], (int) (i - start));
                        DoublePair both[Crossover::maxBands];
                        double l[Crossover::maxBands], r[Crossover::maxBands];
                        // paired and single advance one sample per loop iteration over the same
                        // range that run has just covered in one call. All three are therefore at
                        // the same point in the signal when compared.
                        paired.splitStereo (DoublePair::of (left[i], right[i]), both);
                        // Channel index 0 is used for the left signal and 1 for the right, each
                        // with its own state inside single.
                        single.split (0, left[i], l);
                        single.split (1, right[i], r);
                        for (int b = 0; b < bandCount; ++b)
                        {
                            const DoublePair fromRun = runBands[i * Crossover::maxBands + (size_t) b];
                            ASSERT_EQ (bitsOf (both[b].first()), bitsOf (l[b])) << "fs " << fs << " bands " << bandCount << " sample " << i;
                            ASSERT_EQ (bitsOf (both[b].second()), bitsOf (r[b])) << "fs " << fs << " bands " << bandCount << " sample " << i;
                            ASSERT_EQ (bitsOf (fromRun.first()), bitsOf (l[b])) << "fs " << fs << " bands " << bandCount << " sample " << i;
                            ASSERT_EQ (bitsOf (fromRun.second()), bitsOf (r[b])) << "fs " << fs << " bands " << bandCount << " sample " << i;
                        }
                    }
                }
            }
    });
}

TEST (StereoFilter, ThirdOctaveBankEqualsEachBandRunOnItsOwnOnEveryTarget)
{
    forEachWideTarget ([]
    {
        for (double fs : { 44100.0, 48000.0, 96000.0 })
        {
            // Every band's section is designed for the current rate, so each rate gets a full new
            // bank.
            FilterStage stages[bandCurveSize];
            for (int b = 0; b < bandCurveSize; ++b)
                stages[b] = thirdOctaveBandStage (b, fs);

            // Zero-initialised, so the bank and the reference start from identical states and
            // energies.
            FilterState bankStates[bandCurveSize] {}, singleStates[bandCurveSize] {};
            double bankEnergy[bandCurveSize] {}, singleEnergy[bandCurveSize] {};
            const auto mono = awkwardNoise (2000, 5, 0.7, false);

            // Uneven chunk lengths, so the gathering into lanes and back is crossed often.
            for (size_t start = 0, chunk = 1; start < mono.size(); start += chunk, chunk = chunk % 70 + 13)
            {
                // The chunk lengths follow chunk % 70 + 13 after the first: 1, 14, 27, 40, 53, 66,
                // 79, 22 and so on. Starts therefore fall at many different offsets within the
                // bank's lane groups.
                const int n = (int) std::min (chunk, mono.size() - start);
                // The average fold with factor 0.999 must match the reference written just below,
                // (e - y*y) * 0.999 + y*y. For example, e = 0 and y = 1 gives 1, and a following y
                // = 0 gives 0.999.
                feedSectionBank (stages, bankStates, bankEnergy, bandCurveSize, mono.data() + start, n, BankFold::average, 0.999);
                for (int i = 0; i < n; ++i)
                    for (int b = 0; b < bandCurveSize; ++b)
                    {
                        const double y = stages[b].process (singleStates[b], mono[start + (size_t) i]);
                        // The expression keeps this exact order of operations. Any algebraically
                        // equal rewrite could round differently and fail the bit comparison.
                        singleEnergy[b] = (singleEnergy[b] - y * y) * 0.999 + y * y;
                    }
                for (int b = 0; b < bandCurveSize; ++b)
                {
                    // Energies and both state values are compared after every chunk, not only at
                    // the end, so an error within one chunk shows at once.
                    ASSERT_EQ (bitsOf (bankEnergy[b]), bitsOf (singleEnergy[b])) << "fs " << fs << " band " << b;
                    ASSERT_EQ (bitsOf (bankStates[b].ic1eq), bitsOf (singleStates[b].ic1eq)) << "fs " << fs << " band " << b;
                    ASSERT_EQ (bitsOf (bankStates[b].ic2eq), bitsOf (singleStates[b].ic2eq)) << "fs " << fs << " band " << b;
                }
            }
        }
    });
}

TEST (StereoFilter, SeriesRunSkewedInTimeEqualsEachSampleThroughAllSectionsInTurnOnEveryTarget)
{
    // Sections of every shape, one-pole ones included, in series; chunks shorter and longer than
    // the series, and empty ones.
    std::vector<FilterStage> pool;
    // Sections are gathered until there are exactly 32, varying shape, frequency (40 Hz steps), Q
    // and gain per design. Some designs give several sections, so the inner loop also stops at 32.
    for (int i = 0; pool.size() < 32; ++i)
    {
        const int types[] = { eqBell, eqLowCut, eqHighShelf, eqHighCut, eqLowShelf, eqNotch };
        // The gain argument (i % 7) - 3 runs from -3 to 3, so some sections have zero gain.
        const FilterCascade cascade = designBand (activeBand (types[i % 6], 40.0f * (float) (i + 1), 0.5f + 0.3f * (float) (i % 5), i % 6),
                                                  (float) (i % 7) - 3.0f, 48000.0);
        for (int k = 0; k < cascade.stageCount && pool.size() < 32; ++k)
            pool.push_back (cascade.stages[k]);
    }

    // State-variable sections alone as well: series of those may run two sections side by side.
    std::vector<FilterStage> stateVariablePool;
    // Only sections that are not onePole are kept, so this pool holds state-variable sections
    // alone.
    for (const FilterStage& stage : pool)
        if (! stage.onePole)
            stateVariablePool.push_back (stage);
    // The state-variable pool is filled up to 32 by repeating some of its own earlier entries.
    while (stateVariablePool.size() < 32)
        stateVariablePool.push_back (stateVariablePool[stateVariablePool.size() % 5]);

    // The steady steps run wide on every target; the two-lane steps around them as always.
    forEachWideTarget ([&]
    {
        // Both pools run with series lengths of 0, 1, 2, 3, 5, 31 and 32. The last one fills the
        // fixed arrays below exactly.
        for (const auto* shapes : { &pool, &stateVariablePool })
        for (int sectionCount : { 0, 1, 2, 3, 5, 31, 32 })
        {
            const std::vector<FilterStage>& series = *shapes;
            std::vector<StereoFilterState> seriesStates ((size_t) sectionCount);
            std::vector<FilterState> leftStates ((size_t) sectionCount), rightStates ((size_t) sectionCount);
            // These fixed arrays hold 32 pointers, so sectionCount must never exceed 32.
            const FilterStage* sections[32];
            StereoFilterState* states[32];
            for (int k = 0; k < sectionCount; ++k)
            {
                sections[k] = &series[(size_t) k];
                states[k] = &seriesStates[(size_t) k];
            }

            const auto left = awkwardNoise (1500, 6, 0.9, false), right = awkwardNoise (1500, 7, 0.4, false);
            std::vector<double> outLeft (left.size()), outRight (left.size());
            std::vector<int> inputOrder, outputOrder;
            size_t start = 0;
            // The chunks add up to 0 + 1 + 3 + 40 + 0 + 512 + 7 + 937 = 1500, the whole signal,
            // which the check after the loop confirms. The zeros check that an empty chunk does
            // nothing.
            for (int chunk : { 0, 1, 3, 40, 0, 512, 7, 937 })
            {
                const int n = (int) std::min ((size_t) chunk, left.size() - start);
                processSeriesStereo (sections, states, sectionCount, n,
                                     [&] (int i)
                                     {
                                         // The absolute index is logged on every input read and
                                         // every output write. This shows that, although the
                                         // series runs skewed in time, each sample is read once
                                         // and written once, both in order.
                                         inputOrder.push_back ((int) start + i);
                                         return DoublePair::of (left[start + (size_t) i], right[start + (size_t) i]);
                                     },
                                     [&] (int i, DoublePair y)
                                     {
                                         outputOrder.push_back ((int) start + i);
                                         outLeft[start + (size_t) i] = y.first();
                                         outRight[start + (size_t) i] = y.second();
                                     });
                start += (size_t) n;
            }
            ASSERT_EQ (start, left.size());

            // The reference passes each sample through every section in turn, with separate mono
            // states for left and right.
            for (size_t i = 0; i < left.size(); ++i)
            {
                double l = left[i], r = right[i];
                for (int k = 0; k < sectionCount; ++k)
                {
                    l = series[(size_t) k].process (leftStates[(size_t) k], l);
                    r = series[(size_t) k].process (rightStates[(size_t) k], r);
                }
                ASSERT_EQ (bitsOf (outLeft[i]), bitsOf (l)) << sectionCount << " sections, sample " << i;
                ASSERT_EQ (bitsOf (outRight[i]), bitsOf (r)) << sectionCount << " sections, sample " << i;
                // inputOrder[i] == i for every i means that no index was skipped, repeated or
                // taken out of order, across all chunk boundaries.
                ASSERT_EQ (inputOrder[i], (int) i);
                ASSERT_EQ (outputOrder[i], (int) i);
            }
            for (int k = 0; k < sectionCount; ++k)
            {
                // The final state of each section must match, so the skewed run leaves no section
                // behind or ahead at the end.
                EXPECT_EQ (bitsOf (seriesStates[(size_t) k].ic1eq[0]), bitsOf (leftStates[(size_t) k].ic1eq));
                EXPECT_EQ (bitsOf (seriesStates[(size_t) k].ic2eq[1]), bitsOf (rightStates[(size_t) k].ic2eq));
            }
        }
    });
}

TEST (StereoFilter, SectionBankOfEveryFoldEqualsEachSectionRunOnItsOwnOnEveryTarget)
{
    // Ten sections (with four lanes a last group of two), folded with each of the three folds.
    constexpr int count = 10;
    FilterStage stages[count];
    // The band-pass centres double from 31.5 Hz up to 31.5 * 512 = 16128 Hz at 44.1 kHz. Only the
    // first stage of each design is used.
    for (int b = 0; b < count; ++b)
        stages[b] = designBand (activeBand (eqBandpass, 31.5f * (float) (1 << b), 1.4f, 1), 0.0f, 44100.0).stages[0];
    const auto mono = awkwardNoise (700, 8, 0.5, false);
    // Each fold is paired with a reference step written in the order the bank must follow. 1.0 -
    // 0.99 is not exactly 0.01 in double precision, so the meanSquare reference keeps that
    // expression as it stands.
    const struct
    {
        BankFold fold;
        double (*step) (double value, double y);
    } folds[] = {
        { BankFold::sumOfSquares, [] (double v, double y) { return v + y * y; } },
        { BankFold::average, [] (double v, double y) { return (v - y * y) * 0.99 + y * y; } },
        { BankFold::meanSquare, [] (double v, double y) { return 0.99 * v + (1.0 - 0.99) * y * y; } },
    };

    forEachWideTarget ([&]
    {
        for (const auto& f : folds)
        {
            // The fold's number is attached to any failure, since the same sections are checked
            // three times.
            SCOPED_TRACE ((int) f.fold);
            FilterState bankStates[count] {}, singleStates[count] {};
            double bankValues[count] {}, singleValues[count] {};
            // The signal goes in blocks of 32, so the last block holds only 700 - 672 = 28
            // samples.
            for (size_t start = 0; start < mono.size(); start += 32)
            {
                const int n = (int) std::min<size_t> (32, mono.size() - start);
                feedSectionBank (stages, bankStates, bankValues, count, mono.data() + start, n, f.fold, 0.99);
                for (int i = 0; i < n; ++i)
                    for (int b = 0; b < count; ++b)
                        singleValues[b] = f.step (singleValues[b], stages[b].process (singleStates[b], mono[start + (size_t) i]));
            }
            for (int b = 0; b < count; ++b)
            {
                EXPECT_EQ (bitsOf (bankValues[b]), bitsOf (singleValues[b])) << "section " << b;
                EXPECT_EQ (bitsOf (bankStates[b].ic1eq), bitsOf (singleStates[b].ic1eq)) << "section " << b;
                EXPECT_EQ (bitsOf (bankStates[b].ic2eq), bitsOf (singleStates[b].ic2eq)) << "section " << b;
            }
        }
    });
}

TEST (StereoFilter, ABankAskedForMoreThanItsSectionsRunsTheFirstOnesAndLeavesTheRestOnEveryTarget)
{
    // Eight sections more than a bank holds: the first maxBankSections run as on their own, the
    // others keep their states and values (no write past the bank's groups on any target).
    constexpr int count = maxBankSections + 8;
    FilterStage stages[count];
    for (int b = 0; b < count; ++b)
        stages[b] = designBand (activeBand (eqBandpass, 25.0f * std::pow (1.15f, (float) b), 1.4f, 1), 0.0f, 44100.0).stages[0];
    const auto mono = awkwardNoise (300, 9, 0.5, false);
    constexpr double untouched = 7.25;

    forEachWideTarget ([&]
    {
        FilterState bankStates[count], singleStates[count] {};
        double bankValues[count];
        // Every slot starts at the 7.25 sentinel, and then only the first maxBankSections are
        // zeroed. A write past the bank's groups would therefore show up as a changed sentinel.
        for (int b = 0; b < count; ++b)
            bankStates[b] = { untouched, untouched }, bankValues[b] = untouched;
        for (int b = 0; b < maxBankSections; ++b)
            bankStates[b] = {}, bankValues[b] = 0.0;

        // The whole signal goes in one call, using the sumOfSquares fold, with no factor argument.
        feedSectionBank (stages, bankStates, bankValues, count, mono.data(), (int) mono.size(), BankFold::sumOfSquares);

        for (int b = 0; b < count; ++b)
        {
            // The reference expects the first maxBankSections to hold the sum of squares of a
            // standalone run from zero, and every later slot to keep its sentinel.
            double value = b < maxBankSections ? 0.0 : untouched;
            if (b < maxBankSections)
                for (const double x : mono)
                {
                    const double y = stages[b].process (singleStates[b], x);
                    value = value + y * y;
                }
            else
                singleStates[b] = { untouched, untouched };

            EXPECT_EQ (bitsOf (bankValues[b]), bitsOf (value)) << "section " << b;
            EXPECT_EQ (bitsOf (bankStates[b].ic1eq), bitsOf (singleStates[b].ic1eq)) << "section " << b;
            EXPECT_EQ (bitsOf (bankStates[b].ic2eq), bitsOf (singleStates[b].ic2eq)) << "section " << b;
        }
    });
}

TEST (StereoFilter, CrossoverBlocksTakeTheWideFormOrItsTwoLaneFallbackAndEqualTheSampleSplitOnEveryTarget)
{
    // A target whose registers hold fewer than four doubles gets no wide split point: the wide
    // form says so having done nothing, and the block split runs the two-lane form instead.
    const auto left = awkwardNoise (700, 5, 1.0, false), right = awkwardNoise (700, 6, 0.5, false);
    const float splits[3] = { 150.0f, 1500.0f, 7000.0f };
    // This counts the targets whose wide form refused. It is checked after all targets have run.
    int fallbackTargets = 0;

    forEachWideTarget ([&]
    {
        Crossover block, sample;
        for (Crossover* c : { &block, &sample })
        {
            c->primed = false;
            c->reset();
            c->setSplits (Crossover::maxBands, splits);
        }

        // The storage is zero-initialised, so the checks below can tell whether a refusing wide
        // call wrote anything.
        DoublePair storage[Crossover::maxBands][Crossover::runBlockSize] {};
        // There are four row pointers, one per band, each row holding runBlockSize samples.
        DoublePair* const bands[Crossover::maxBands] = { storage[0], storage[1], storage[2], storage[3] };
        DoublePair input[Crossover::runBlockSize];
        for (int t = 0; t < Crossover::runBlockSize; ++t)
            input[t] = DoublePair::of (left[(size_t) t], right[(size_t) t]);

        // block is copied before the direct wide call, so its states can be compared byte for byte
        // if the call refuses.
        const Crossover before = block;
        // When the wide form refuses, it must have left the states and the band storage untouched.
        // Only the first lane's bits are checked for zero.
        if (! splitPointBlockWide (0, block.stages, block.states[0], input, Crossover::runBlockSize, bands))
        {
            ++fallbackTargets;
            EXPECT_EQ (std::memcmp (&block.states, &before.states, sizeof (before.states)), 0) << "the refusing wide form changed the state";
            for (const auto& band : storage)
                for (const DoublePair& value : band)
                    EXPECT_EQ (bitsOf (value.first()), 0u);
        }
        // reset undoes whatever the direct wide call may have advanced, so block and sample start
        // the comparison together.
        block.reset();

        // The 700 samples go in blocks of runBlockSize, and the last block may be shorter.
        for (size_t start = 0; start < left.size(); start += Crossover::runBlockSize)
        {
            const int n = (int) std::min<size_t> (Crossover::runBlockSize, left.size() - start);
            for (int t = 0; t < n; ++t)
                input[t] = DoublePair::of (left[start + (size_t) t], right[start + (size_t) t]);
            // splitStereoBlock picks the wide form or the two-lane fallback itself. The result
            // must match the per-sample split either way.
            block.splitStereoBlock (input, n, bands);

            for (int t = 0; t < n; ++t)
            {
                DoublePair expected[Crossover::maxBands];
                // sample advances one sample at a time in step with the block, so each band of
                // each sample is compared bit for bit.
                sample.splitStereo (input[t], expected);
                for (int b = 0; b < Crossover::maxBands; ++b)
                {
                    ASSERT_EQ (bitsOf (bands[b][t].first()), bitsOf (expected[b].first())) << "band " << b << " sample " << start + (size_t) t;
                    ASSERT_EQ (bitsOf (bands[b][t].second()), bitsOf (expected[b].second())) << "band " << b << " sample " << start + (size_t) t;
                }
            }
        }
    });

    // The baseline target is always among those built, and on x86-64 it holds two doubles at most.
    EXPECT_GT (fallbackTargets, 0) << "no target ran the two-lane fallback";
}
} // namespace stereo_filter_test
