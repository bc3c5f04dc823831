/*
 * Tests a transient detector that turns a per-sample magnitude and a signed amount into a gain in
 * dB, clamped to ±12 times the amount's sign. Every test starts from its own freshly prepared
 * detector. Steady tones and the silence after them must stay within ±0.5. A step from silence
 * must hit the clamp at once and then fall monotonically. The first sample of a step must follow
 * the envelope ratio. The block and side-by-side forms must give the very same floats and final
 * gainDb as process called sample by sample.
 */
#include "dsp/TransientDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace transient_detector_test
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Returns the detector by value, so each caller holds its own prepared state and nothing carries
// over between cases.
TransientDetector preparedDetector (double sampleRate)
{
    TransientDetector detector;
    detector.prepare (sampleRate);
    return detector;
}
} // namespace

TEST (TransientDetector, SteadyTonesSettleAtUnityGainAndStayThereWhenTheyStop)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
        for (double f : { 40.0, 63.0, 100.0, 250.0, 1000.0, 5000.0 })
            for (float amount : { 1.0f, -1.0f })
            {
                auto detector = preparedDetector (fs);
                // Two seconds to settle, one second held and measured, then half a second of
                // silence.
                const auto settle = (int) (2.0 * fs), hold = (int) fs, after = (int) (0.5 * fs);
                float largestSettled = 0.0f, largestAfterStop = 0.0f;
                for (int i = 0; i < settle + hold; ++i)
                {
                    // A rectified sine ripples at twice f, so the low tones check that the
                    // envelopes smooth that ripple to within 0.5.
                    const float t = detector.process (0.5 * std::abs (std::sin (2.0 * pi * f * i / fs)), amount);
                    if (i >= settle)
                        largestSettled = std::max (largestSettled, std::abs (t));
                }
                for (int i = 0; i < after; ++i)
                    largestAfterStop = std::max (largestAfterStop, std::abs (detector.process (0.0, amount)));

                EXPECT_LE (largestSettled, 0.5f) << "fs " << fs << " f " << f << " amount " << amount;
                EXPECT_LE (largestAfterStop, 0.5f) << "fs " << fs << " f " << f << " amount " << amount;
            }
}

TEST (TransientDetector, StepFromSilenceHitsTheClampAtOnceAndDecays)
{
    const double fs = 48000.0;
    for (float amount : { 1.0f, -1.0f })
    {
        auto detector = preparedDetector (fs);
        // With zero input both envelopes stay equal, so the output is exactly 0.
        EXPECT_EQ (detector.process (0.0, amount), 0.0f) << "silence";
        // At 48 kHz the slow attack is exp(−1/1344), so the first ratio is about 1344, or 62.6 dB.
        // Times 1.2 that is about 75, which clamps to 12.
        EXPECT_EQ (detector.process (0.5, amount), 12.0f * amount);

        float last = 12.0f;
        for (int i = 1; i < (int) (0.2 * fs); ++i)
        {
            // Multiplying by the amount makes both signs positive, so one check covers a decay
            // that must never rise and must end below 0.05 within 0.2 s.
            const float t = detector.process (0.5, amount) * amount; // positive for both signs
            ASSERT_GE (t, 0.0f) << "sample " << i;
            ASSERT_LE (t, last) << "sample " << i;
            last = t;
        }
        EXPECT_LT (last, 0.05f);
    }
}

TEST (TransientDetector, FirstSampleOfAStepFollowsTheEnvelopeRatio)
{
    // After one sample the fast envelope is A·(1 − fa) and the slow one follows it by (1 − sa),
    // so the ratio is 1/(1 − sa) whatever the step height A.
    for (double fs : { 44100.0, 48000.0 })
        for (float amount : { 0.05f, -0.1f, 0.0f })
        {
            auto detector = preparedDetector (fs);
            const double slowAttack = std::exp (-1.0 / (fs * 0.028));
            // Worked at 48 kHz: 62.6 · 1.2 · 0.05 ≈ 3.75 dB, inside the clamp; amount −0.1 gives
            // about −7.5, and amount 0 gives 0.
            const double expected = std::clamp (20.0 * std::log10 (1.0 / (1.0 - slowAttack)) * amount * 1.2, -12.0, 12.0);
            EXPECT_NEAR (detector.process (0.25, amount), expected, 1e-3) << "fs " << fs << " amount " << amount;
        }
}

TEST (TransientDetector, BlockFormGivesWhatProcessGivesSampleBySample)
{
    // Silence (envelopes equal, ratio exactly 1), steps, a decaying tone, loud and tiny levels,
    // split into blocks around and across the block form's own block of 64.
    std::vector<double> magnitude;
    for (int i = 0; i < 3000; ++i)
    {
        const double tone = std::abs (std::sin (2.0 * pi * 180.0 * i / 48000.0)) * std::exp (-i / 900.0);
        // Samples 0–199 are silent, then a tone scaled by 0.7 runs to 899, a 1e-12-scaled tone to
        // 1399, a constant 40 to 1999, and the plain decaying tone to the end.
        magnitude.push_back (i < 200 ? 0.0 : i < 900 ? 0.7 * tone : i < 1400 ? 1e-12 * tone : i < 2000 ? 40.0 : tone);
    }
    for (float amount : { 1.0f, -0.4f, 0.0f })
        for (int blockLength : { 1, 3, 64, 100, 3000 })
        {
            auto sampleBySample = preparedDetector (48000.0), inBlocks = preparedDetector (48000.0);
            std::vector<float> gains (magnitude.size());
            for (size_t start = 0; start < magnitude.size(); start += (size_t) blockLength)
            {
                const int n = (int) std::min ((size_t) blockLength, magnitude.size() - start);
                inBlocks.processBlock (magnitude.data() + start, n, amount, gains.data() + start);
            }
            for (size_t i = 0; i < magnitude.size(); ++i)
                ASSERT_EQ (sampleBySample.process (magnitude[i], amount), gains[i]) << "sample " << i << " block " << blockLength;
            EXPECT_EQ (inBlocks.gainDb, sampleBySample.gainDb);
        }

    // Six detectors side by side (more than go at once), each with its own signal and amount.
    constexpr int count = 6;
    TransientDetector together[count], alone[count];
    std::vector<double> signals[count];
    std::vector<float> gains[count], expected[count];
    TransientDetector* detectorOf[count];
    const double* magnitudeOf[count];
    float* gainsOf[count];
    const float amounts[count] = { 1.0f, -1.0f, 0.5f, 0.0f, -0.2f, 0.9f };
    for (int d = 0; d < count; ++d)
    {
        // Both copies start from the same prepared state, so any difference can only come from
        // processSideBySide.
        together[d] = alone[d] = preparedDetector (48000.0);
        // Each detector's signal starts 300·d samples in. For d = 5 only 1500 samples remain, so
        // the resize pads it with 1000 zeros.
        signals[d].assign (magnitude.begin() + 300 * d, magnitude.end());
        signals[d].resize (2500);
        gains[d].resize (2500);
        detectorOf[d] = &together[d], magnitudeOf[d] = signals[d].data(), gainsOf[d] = gains[d].data();
        for (double x : signals[d])
            expected[d].push_back (alone[d].process (x, amounts[d]));
    }
    TransientDetector::processSideBySide (detectorOf, count, magnitudeOf, 2500, amounts, gainsOf);
    for (int d = 0; d < count; ++d)
    {
        EXPECT_EQ (gains[d], expected[d]) << "detector " << d;
        EXPECT_EQ (together[d].gainDb, alone[d].gainDb) << "detector " << d;
    }
}
} // namespace transient_detector_test
