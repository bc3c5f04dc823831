#include "EveryTarget.h"
#include "dsp/EqBand.h"
#include "helpers/ToneMeasure.h"
#include "StereoChunks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

namespace eq_band_test
{
namespace
{
using tone_measure::dbOf;
using tone_measure::pi;
constexpr double fs = 48000.0;

EqBandSettings bandSettings (int type, float freqHz, float gainDb, float q, int slopeIndex = 1)
{
    EqBandSettings s;
    s.active = true;
    s.type = type;
    s.freqHz = freqHz;
    s.gainDb = gainDb;
    s.q = q;
    s.slopeIndex = slopeIndex;
    return s;
}

EqBand preparedBand (const EqBandSettings& settings)
{
    EqBand band;
    band.prepare (fs, settings);
    return band;
}

std::vector<float> sine (double freqHz, double amplitude, int count)
{
    return tone_measure::sine (fs, freqHz, (size_t) count, amplitude);
}

std::vector<float> noise (int count, std::uint32_t seed) { return stereo_chunks::whiteNoise (count, seed); }

double amplitudeAt (const std::vector<float>& x, double freqHz)
{
    return std::abs (tone_measure::phasorOf (x.data(), 0, x.size(), fs, freqHz));
}

// Runs a band over left and right in chunks of 512 samples, as the processor does.
void run (EqBand& band, std::vector<float>& left, std::vector<float>& right)
{
    stereo_chunks::runInChunks (left, right, 512, [&band] (float* l, float* r, int n) { band.process (l, r, n); }, [] {});
}

// Plays the two channels through the band, lets it settle for 0.3 s and returns the last 0.2 s
// (whole periods of every tone at a multiple of 5 Hz).
struct StereoOutput
{
    std::vector<float> left, right, dryLeft, dryRight;
};

StereoOutput playTones (EqBand& band, const std::vector<float>& dryLeft, const std::vector<float>& dryRight)
{
    const int settle = (int) (0.3 * fs);
    auto left = dryLeft, right = dryRight;
    run (band, left, right);
    StereoOutput out;
    out.left.assign (left.begin() + settle, left.end());
    out.right.assign (right.begin() + settle, right.end());
    out.dryLeft.assign (dryLeft.begin() + settle, dryLeft.end());
    out.dryRight.assign (dryRight.begin() + settle, dryRight.end());
    return out;
}

constexpr int toneLength = (int) (0.5 * fs);
} // namespace

TEST (EqBand, SteadySineFollowsTheDesignedMagnitude)
{
    struct Case
    {
        EqBandSettings settings;
        double probesHz[3];
    };
    const Case cases[] = {
        { bandSettings (eqBell, 1000.0f, 9.0f, 1.5f), { 1000, 700, 3000 } },
        { bandSettings (eqBell, 250.0f, -12.0f, 4.0f), { 250, 230, 100 } },
        { bandSettings (eqLowShelf, 300.0f, 6.0f, 0.7f), { 50, 300, 2000 } },
        { bandSettings (eqHighShelf, 5000.0f, -4.5f, 1.0f), { 20000, 5000, 1000 } },
        { bandSettings (eqLowCut, 80.0f, 0.0f, 0.707f, 3), { 40, 80, 400 } },
        { bandSettings (eqHighCut, 8000.0f, 0.0f, 1.2f, 2), { 16000, 8000, 2000 } },
        { bandSettings (eqHighCut, 1000.0f, 0.0f, 0.707f, 0), { 3000, 1000, 100 } },
        { bandSettings (eqNotch, 1000.0f, 0.0f, 2.0f), { 900, 1200, 5000 } },
        { bandSettings (eqBandpass, 2000.0f, 0.0f, 3.0f), { 2000, 1500, 4000 } },
    };

    for (const auto& c : cases)
        for (double f : c.probesHz)
        {
            auto band = preparedBand (c.settings);
            const auto out = playTones (band, sine (f, 0.25, toneLength), sine (f, 0.25, toneLength));
            const double expectedDb = bandMagnitudeDb (c.settings, c.settings.gainDb, f, fs);
            EXPECT_NEAR (dbOf (amplitudeAt (out.left, f) / 0.25), expectedDb, 0.01) << "type " << c.settings.type << " at " << f << " Hz";
            EXPECT_NEAR (dbOf (amplitudeAt (out.right, f) / 0.25), expectedDb, 0.01) << "type " << c.settings.type << " at " << f << " Hz";
        }
}

TEST (EqBand, PlacementsActOnlyOnTheChannelsTheyName)
{
    // Two tones A (1000 Hz) and B (700 Hz) sit either on left and right or on mid and side.
    struct Case
    {
        int placement;
        bool midSide;
        bool filtersA, filtersB;
    };
    const Case cases[] = {
        { placeStereo, false, true, true },
        { placeLeft, false, true, false },
        { placeRight, false, false, true },
        { placeMid, true, true, false },
        { placeSide, true, false, true },
    };
    const double fA = 1000.0, fB = 700.0;

    for (const auto& c : cases)
    {
        auto settings = bandSettings (eqBell, 850.0f, 8.0f, 1.0f);
        settings.placement = c.placement;
        auto band = preparedBand (settings);

        const auto a = sine (fA, 0.25, toneLength), b = sine (fB, 0.25, toneLength);
        auto dryLeft = a, dryRight = b;
        if (c.midSide)
            for (size_t i = 0; i < a.size(); ++i)
            {
                dryLeft[i] = a[i] + b[i];
                dryRight[i] = a[i] - b[i];
            }
        const auto out = playTones (band, dryLeft, dryRight);

        // Back into the domain of A and B.
        auto outA = out.left, outB = out.right, inA = out.dryLeft, inB = out.dryRight;
        if (c.midSide)
            for (size_t i = 0; i < outA.size(); ++i)
            {
                outA[i] = 0.5f * (out.left[i] + out.right[i]);
                outB[i] = 0.5f * (out.left[i] - out.right[i]);
                inA[i] = 0.5f * (out.dryLeft[i] + out.dryRight[i]);
                inB[i] = 0.5f * (out.dryLeft[i] - out.dryRight[i]);
            }

        const struct { const std::vector<float>& in; const std::vector<float>& out; bool filtered; double f; } signals[] = {
            { inA, outA, c.filtersA, fA }, { inB, outB, c.filtersB, fB }
        };
        for (const auto& s : signals)
        {
            if (s.filtered)
            {
                EXPECT_NEAR (dbOf (amplitudeAt (s.out, s.f) / 0.25), bandMagnitudeDb (settings, settings.gainDb, s.f, fs), 0.01)
                    << "placement " << c.placement << " at " << s.f << " Hz";
                continue;
            }
            const float tolerance = c.midSide ? 1.0e-6f : 0.0f; // left and right alone stay bit-exact
            for (size_t i = 0; i < s.out.size(); ++i)
                ASSERT_NEAR (s.out[i], s.in[i], tolerance) << "placement " << c.placement << " sample " << i;
        }
    }
}

TEST (EqBand, DetectorListensToTheChannelsThePlacementNames)
{
    // Left and right carry the same 1 kHz tone with amplitudes 0.5 and 0.125, so every
    // placement hears a different level at the bell's centre.
    const double l = 0.5, r = 0.125;
    const struct { int placement; double heard; } cases[] = {
        { placeStereo, l }, { placeLeft, l }, { placeRight, r }, { placeMid, 0.5 * (l + r) }, { placeSide, 0.5 * (l - r) },
    };
    for (const auto& c : cases)
    {
        auto settings = bandSettings (eqBell, 1000.0f, 0.0f, 2.0f);
        settings.rangeDb = -40.0f;
        settings.thresholdDb = -60.0f;
        settings.attackMs = 0.0f;
        settings.releaseMs = 2000.0f;
        settings.placement = c.placement;
        auto band = preparedBand (settings);
        playTones (band, sine (1000.0, l, toneLength), sine (1000.0, r, toneLength));
        EXPECT_NEAR (band.levelDb, dbOf (c.heard), 0.05) << "placement " << c.placement;
    }
}

TEST (EqBand, DynamicGainFollowsTheLevelAboveTheThresholdWithinItsRange)
{
    // Magnitudes of the detector sections at w = tan(π·f/fs)/tan(π·fc/fs).
    const auto lowPass = [] (double w) { return 1.0 / std::abs (std::complex<double> (1.0 - w * w, std::sqrt (2.0) * w)); };
    const auto highPass = [] (double w) { return w * w / std::abs (std::complex<double> (1.0 - w * w, std::sqrt (2.0) * w)); };
    const auto ratio = [] (double f, double fc) { return std::tan (pi * f / fs) / std::tan (pi * fc / fs); };

    struct Case
    {
        int type;
        float freqHz, gainDb, rangeDb, thresholdDb;
        double probeHz, levelDb, detectorGain;
    };
    const Case cases[] = {
        { eqBell, 1000.0f, 0.0f, -6.0f, -24.0f, 1000.0, -12.0, 1.0 },  // 9 dB asked, range holds it at −6
        { eqBell, 1000.0f, 0.0f, -6.0f, -24.0f, 1000.0, -20.0, 1.0 },  // −3
        { eqBell, 1000.0f, 2.0f, 6.0f, -24.0f, 1000.0, -20.0, 1.0 },   // +3 on top of the static gain
        { eqBell, 1000.0f, 0.0f, -6.0f, -24.0f, 1000.0, -30.0, 1.0 },  // below the threshold: 0
        { eqLowShelf, 300.0f, 3.0f, -10.0f, -26.0f, 200.0, -20.0, lowPass (ratio (200.0, 300.0)) },
        { eqHighShelf, 500.0f, -2.0f, 10.0f, -30.0f, 750.0, -20.0, highPass (ratio (750.0, 500.0)) },
    };

    for (const auto& c : cases)
    {
        auto settings = bandSettings (c.type, c.freqHz, c.gainDb, 1.0f);
        settings.rangeDb = c.rangeDb;
        settings.thresholdDb = c.thresholdDb;
        settings.attackMs = 0.0f;
        settings.releaseMs = 2000.0f;
        auto band = preparedBand (settings);

        const double amplitude = std::pow (10.0, c.levelDb / 20.0);
        const auto out = playTones (band, sine (c.probeHz, amplitude, toneLength), sine (c.probeHz, amplitude, toneLength));

        const double heardDb = c.levelDb + dbOf (c.detectorGain);
        const double over = std::max (heardDb - c.thresholdDb, 0.0) * 0.75;
        const double expectedDynamic = std::copysign (std::min (over, (double) std::abs (c.rangeDb)), c.rangeDb);
        EXPECT_NEAR (band.dynamicGainDb, expectedDynamic, 0.05) << "type " << c.type << " level " << c.levelDb;

        const double expectedOut = bandMagnitudeDb (settings, (float) (c.gainDb + expectedDynamic), c.probeHz, fs);
        EXPECT_NEAR (dbOf (amplitudeAt (out.left, c.probeHz) / amplitude), expectedOut, 0.05) << "type " << c.type << " level " << c.levelDb;
    }
}

TEST (EqBand, CutsNotchAndBandpassIgnoreTheRangeAndLetTheDynamicGainDecay)
{
    auto settings = bandSettings (eqBell, 1000.0f, 0.0f, 1.0f);
    settings.rangeDb = -6.0f;
    settings.thresholdDb = -24.0f;
    settings.attackMs = 0.0f;
    auto band = preparedBand (settings);
    auto left = sine (1000.0, 0.5, 24000), right = left;
    run (band, left, right);
    ASSERT_NEAR (band.dynamicGainDb, -6.0f, 1e-4);

    for (int type : { eqLowCut, eqHighCut, eqNotch, eqBandpass })
    {
        EqBand cut = band;
        cut.target.type = type;
        for (int subBlocks = 1; subBlocks <= 10; ++subBlocks)
        {
            auto l = sine (1000.0, 0.5, 16), r = l;
            cut.process (l.data(), r.data(), 16);
            EXPECT_NEAR (cut.dynamicGainDb, -6.0 * std::pow (0.7, subBlocks), 1e-4) << "type " << type;
            EXPECT_EQ (cut.levelDb, -120.0f);
        }
    }
}

TEST (EqBand, SwitchingBlendsLinearlyOverFourSubBlocksAndOffIsBitExact)
{
    const auto settings = bandSettings (eqBell, 2000.0f, 12.0f, 3.0f);
    auto band = preparedBand (settings);
    auto warmLeft = noise (4096, 1), warmRight = noise (4096, 2);
    run (band, warmLeft, warmRight);
    ASSERT_EQ (band.fade, 1.0f);

    // Off: the band keeps filtering with falling weight; a copy left on gives the filtered signal.
    EqBand on = band;
    band.target.active = false;
    const auto dry = noise (200, 3);
    auto outOff = dry, outOffRight = dry, wet = dry, wetRight = dry;
    band.process (outOff.data(), outOffRight.data(), (int) dry.size());
    on.process (wet.data(), wetRight.data(), (int) dry.size());
    for (int i = 0; i < (int) dry.size(); ++i)
    {
        const double w = std::max (1.0 - 0.25 * (i / 16) - 0.25 * (i % 16 + 1) / 16.0, 0.0);
        const double expected = dry[(size_t) i] + w * (wet[(size_t) i] - dry[(size_t) i]);
        if (i >= 64)
            ASSERT_EQ (outOff[(size_t) i], dry[(size_t) i]) << "sample " << i;
        else
            ASSERT_NEAR (outOff[(size_t) i], expected, 1e-6) << "sample " << i;
    }
    EXPECT_FALSE (band.smoothed.active);

    // (Ending on the band's 16-sample grid, where a switch takes effect.)
    auto later = noise (312, 4), laterRight = later;
    band.process (later.data(), laterRight.data(), (int) later.size());
    EXPECT_EQ (later, noise (312, 4));

    // On again: the weight rises by 1/64 per sample (at 48 kHz), in sub-blocks on the band's
    // grid whatever chunks the host gives; within a sub-block it moves linearly to where that
    // sub-block ends.
    EqBand reference = band;
    reference.target.active = true;
    reference.fade = 1.0f; // the same band already fully on
    band.target.active = true;
    auto fadeIn = noise (100, 5), fadeInRight = fadeIn, full = fadeIn, fullRight = fadeIn;
    const auto dryIn = fadeIn;
    for (int start = 0; start < 100; start += 10)
    {
        band.process (fadeIn.data() + start, fadeInRight.data() + start, 10);
        reference.process (full.data() + start, fullRight.data() + start, 10);
    }
    for (int i = 0; i < 100; ++i)
    {
        const double w = std::min ((i + 1) / 64.0, 1.0);
        ASSERT_NEAR (fadeIn[(size_t) i], dryIn[(size_t) i] + w * (full[(size_t) i] - dryIn[(size_t) i]), 1e-6) << "sample " << i;
    }
}

TEST (EqBand, BandSwitchedOffDuringPrepareFadesInWhenSwitchedOn)
{
    // A band that played at full weight before the prepare must come back exactly like a band
    // that never played: fading in, not jumping in.
    auto settings = bandSettings (eqLowShelf, 200.0f, 9.0f, 0.7f);
    auto played = preparedBand (settings);
    auto warm = noise (2048, 7), warmRight = warm;
    run (played, warm, warmRight);
    ASSERT_EQ (played.fade, 1.0f);

    settings.active = false;
    EqBand fresh;
    for (EqBand* band : { &played, &fresh })
        band->prepare (fs, settings);

    std::vector<float> outputs[2];
    int index = 0;
    for (EqBand* band : { &played, &fresh })
    {
        auto off = noise (256, 8), offRight = off;
        band->process (off.data(), offRight.data(), 256);
        band->target.active = true;
        auto on = noise (256, 9), onRight = on;
        band->process (on.data(), onRight.data(), 256);
        outputs[index++] = on;
    }
    EXPECT_EQ (outputs[0], outputs[1]);
    EXPECT_NE (outputs[0][70], noise (256, 9)[70]) << "the band did switch on";
}

TEST (EqBand, APreparedBandFiltersAtFullWeightFromItsFirstSample)
{
    // A song with sound at its first sample: a band that is on when prepared is heard as set from
    // that sample on, its designed cascade run from rest, with no fade-in as after a switch.
    struct Case
    {
        const char* name;
        EqBandSettings settings;
    };
    const Case cases[] = { { "high cut 18 kHz", bandSettings (eqHighCut, 18000.0f, 0.0f, 0.707f) },
                           { "bell 1 kHz +6 dB", bandSettings (eqBell, 1000.0f, 6.0f, 1.0f) },
                           { "low shelf 200 Hz -4 dB", bandSettings (eqLowShelf, 200.0f, -4.0f, 0.707f) } };
    for (double rate : { 44100.0, 96000.0 })
        for (const Case& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << ", " << rate << " Hz");
            EqBand band;
            band.prepare (rate, c.settings);
            auto left = noise (512, 21), right = noise (512, 22);
            const auto dryLeft = left, dryRight = right;
            stereo_chunks::runInChunks (left, right, 37, [&band] (float* l, float* r, int n) { band.process (l, r, n); }, [] {});

            const FilterCascade cascade = designBand (c.settings, c.settings.gainDb, rate);
            FilterState leftStates[FilterCascade::maxStages], rightStates[FilterCascade::maxStages];
            for (size_t i = 0; i < left.size(); ++i)
            {
                ASSERT_NEAR (left[i], FilterCascade::processSample (cascade, leftStates, dryLeft[i]), 1e-6) << "sample " << i;
                ASSERT_NEAR (right[i], FilterCascade::processSample (cascade, rightStates, dryRight[i]), 1e-6) << "sample " << i;
            }
        }
}

TEST (EqBand, ParametersGlideInTimeAtEveryRateAndChunkSize)
{
    // Frequency and Q glide in the log domain, gain, threshold and range in dB, each with a time
    // constant of 20 ms whatever the rate and the chunks the host gives: after t seconds
    // e^(−t/0.02) of the way is left. A jump from 100 Hz to 10 kHz has 99 % of its way behind it
    // after 92 ms. (A new target is taken at the band's next 16-sample grid point; here the
    // first calls end on one.)
    for (double rate : { 44100.0, 48000.0, 192000.0 })
        for (int chunk : { 1, 7, 16, 512 })
        {
            auto settings = bandSettings (eqBell, 100.0f, 0.0f, 0.5f);
            settings.rangeDb = 0.0f;
            settings.thresholdDb = -24.0f;
            EqBand band;
            band.prepare (rate, settings);
            std::vector<float> l ((size_t) chunk, 0.0f), r = l;
            for (int before = 0; before == 0 || before % EqBand::subBlockSize != 0; before += chunk)
                band.process (l.data(), r.data(), chunk);

            band.target.freqHz = 10000.0f;
            band.target.q = 8.0f;
            band.target.gainDb = 10.0f;
            band.target.thresholdDb = -60.0f;
            int played = 0;
            for (double t : { 0.005, 0.02, 0.05, 0.092 })
            {
                for (; played < (int) std::lround (t * rate); played += chunk)
                    band.process (l.data(), r.data(), chunk);
                const double left = std::exp (-played / rate / 0.02);
                const auto where = [&] { return std::to_string (rate) + " Hz, chunk " + std::to_string (chunk) + ", " + std::to_string (played) + " samples"; };
                EXPECT_NEAR (band.smoothed.freqHz, 100.0 * std::pow (100.0, 1.0 - left), 2e-3 * band.smoothed.freqHz) << where();
                EXPECT_NEAR (band.smoothed.q, 0.5 * std::pow (16.0, 1.0 - left), 2e-3 * band.smoothed.q) << where();
                EXPECT_NEAR (band.smoothed.gainDb, 10.0 * (1.0 - left), 1e-2) << where();
                EXPECT_NEAR (band.smoothed.thresholdDb, -24.0 - 36.0 * (1.0 - left), 2e-2) << where();
            }
            const double travelled = std::log (band.smoothed.freqHz / 100.0) / std::log (100.0);
            EXPECT_GT (travelled, 0.989) << rate << " Hz, chunk " << chunk;
        }
}

TEST (EqBand, SwitchTakesTheSameTimeAtEveryRateAndChunkSize)
{
    // On and off fade linearly over 1.33 ms (64 samples at 48 kHz), also when the host gives one
    // sample at a time; the fade ends with the 16-sample sub-block that reaches full weight.
    for (double rate : { 44100.0, 192000.0 })
        for (int chunk : { 1, 16, 512 })
        {
            // Prepared off, the band's first sub-block takes it as off; then it is switched on.
            auto settings = bandSettings (eqBell, 1000.0f, 6.0f, 1.0f);
            settings.active = false;
            EqBand band;
            band.prepare (rate, settings);
            std::vector<float> first ((size_t) EqBand::subBlockSize, 0.0f), firstRight = first;
            band.process (first.data(), firstRight.data(), EqBand::subBlockSize);
            ASSERT_EQ (band.fade, 0.0f);
            band.target.active = true;

            const int fadeSamples = (int) std::ceil (64.0 / 48000.0 * rate);
            std::vector<float> l ((size_t) chunk, 0.0f), r = l;
            int played = 0;
            for (; (band.fade < 1.0f || band.subBlockLength != 0) && played < 10 * fadeSamples; played += chunk)
                band.process (l.data(), r.data(), chunk);
            EXPECT_GE (played, fadeSamples - 1) << rate << " Hz, chunk " << chunk;
            EXPECT_LE (played, fadeSamples + std::max (chunk, EqBand::subBlockSize)) << rate << " Hz, chunk " << chunk;
        }
}

TEST (EqBand, PlacementChangeCutsTheFilterMemory)
{
    // A narrow, loud bell rings long after its input stops; moved to Side, the ringing of the
    // stereo memory must not leak into the new placement.
    auto settings = bandSettings (eqBell, 1000.0f, 18.0f, 20.0f);
    auto band = preparedBand (settings);
    auto left = noise (4800, 11), right = noise (4800, 12);
    run (band, left, right);

    EqBand stillStereo = band;
    band.target.placement = placeSide;
    std::vector<float> l (512, 0.0f), r (512, 0.0f), sl (512, 0.0f), sr (512, 0.0f);
    band.process (l.data(), r.data(), 512);
    stillStereo.process (sl.data(), sr.data(), 512);
    EXPECT_EQ (l, std::vector<float> (512, 0.0f));
    EXPECT_EQ (r, std::vector<float> (512, 0.0f));
    EXPECT_GT (std::abs (sl[10]), 1e-4f) << "without the change the band rings on";
}

TEST (EqBand, BandsInSeriesEqualEachBandInTurnBitForBitInTwoLanesAndOnEveryTarget)
{
    // Eight bands as a mastering chain uses them (48 dB/Okt cuts at both ends, bells between),
    // and chunk by chunk one band changes something: a glide, a switch off and on, a dynamic
    // range, a mid placement, a slope; in between the bands settle and run together.
    const auto chain = []
    {
        std::vector<EqBandSettings> s;
        s.push_back (bandSettings (eqLowCut, 30.0f, 0.0f, 0.707f, 5));
        for (float f : { 120.0f, 400.0f, 1000.0f, 2500.0f, 5000.0f, 9000.0f })
            s.push_back (bandSettings (eqBell, f, f < 1000.0f ? 2.0f : -2.0f, 1.0f));
        s.push_back (bandSettings (eqHighCut, 18000.0f, 0.0f, 0.707f, 5));
        return s;
    }();
    constexpr int bandCount = 8;
    const auto check = [&chain] (bool pairWide)
    {
        EqBand together[bandCount], alone[bandCount];
        for (int j = 0; j < bandCount; ++j)
            together[j] = alone[j] = preparedBand (chain[(size_t) j]);

        auto left = noise (96000, 3), right = noise (96000, 4);
        auto aloneLeft = left, aloneRight = right;
        const int chunks[] = { 512, 512, 100, 512, 7, 480 };
        int steadyChunks = 0;
        for (size_t start = 0, k = 0; start < left.size(); ++k)
        {
            std::vector<EqBandSettings> settings = chain;
            const int phase = (int) (k / 40) % 6;
            if (phase == 1)
                settings[2].freqHz = 700.0f, settings[3].gainDb = 6.0f;
            if (phase == 2)
                settings[4].active = false;
            if (phase == 3)
                settings[5].rangeDb = -6.0f, settings[5].thresholdDb = -40.0f;
            if (phase == 4)
                settings[1].placement = placeMid;
            if (phase == 5)
                settings[0].slopeIndex = 2;

            const int n = (int) std::min ((size_t) chunks[k % std::size (chunks)], left.size() - start);
            EqBand* bands[bandCount];
            bool allSteady = true;
            for (int j = 0; j < bandCount; ++j)
            {
                together[j].target = alone[j].target = settings[(size_t) j];
                bands[j] = &together[j];
                allSteady = allSteady && together[j].isSteady();
            }
            steadyChunks += allSteady ? 1 : 0;

            EqBand::processInSeries (bands, bandCount, left.data() + start, right.data() + start, n, pairWide);
            for (EqBand& band : alone)
                band.process (aloneLeft.data() + start, aloneRight.data() + start, n);

            for (int j = 0; j < bandCount; ++j)
            {
                ASSERT_EQ (together[j].dynamicGainDb, alone[j].dynamicGainDb) << "band " << j << " chunk " << k;
                ASSERT_EQ (together[j].levelDb, alone[j].levelDb) << "band " << j << " chunk " << k;
                ASSERT_EQ (together[j].fade, alone[j].fade) << "band " << j << " chunk " << k;
            }
            start += (size_t) n;
        }
        EXPECT_GT (steadyChunks, 20); // the bands did run together
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ (left[i], aloneLeft[i]) << "sample " << i;
            ASSERT_EQ (right[i], aloneRight[i]) << "sample " << i;
        }
    };
    {
        SCOPED_TRACE ("two lanes");
        check (false);
    }
    forEachWideTarget ([&check] { check (true); });
}
} // namespace eq_band_test
