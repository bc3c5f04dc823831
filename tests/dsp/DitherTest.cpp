/*
 * Tests the stereo dither against a reference drand48 generator. They check that process adds
 * triangular dither made from two uniform draws per sample and channel, then rounds to a 16- or
 * 24-bit step. They check the error's power and, for the shaped type, its first-order high-pass
 * spectrum, and that results are clamped to full scale. The off, negative-type and
 * non-finite-sample cases must leave the generator and the shaping feedback in a usable state.
 * Each test starts from a freshly constructed Dither, whose initial randomState the off test
 * expects to be 4711.
 */
#include "dsp/Dither.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <vector>

namespace dither_test
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// POSIX's own drand48 generator as the reference: jrand48 returns the state's upper 32 bits.
struct ReferenceGenerator
{
    // The first seed word matches the 4711 that a fresh Dither's randomState holds, so both
    // sequences start together.
    unsigned short xsubi[3] = { 4711, 0, 0 };
    // Casting jrand48's signed result to uint32 maps it onto 0..2^32−1, and dividing by 2^32 gives
    // a value in [0, 1); for example 2^31 gives 0.5.
    double next() { return (double) (std::uint32_t) jrand48 (xsubi) / 4294967296.0; }
};

// Runs one channel pair of `count` samples and returns the requantisation error out − in of both.
std::vector<double> ditherError (Dither& dither, int type, const std::vector<float>& input)
{
    // These are copies, so input stays the unprocessed reference for the error.
    std::vector<float> left (input), right (input);
    dither.process (left.data(), right.data(), (int) input.size(), type);
    std::vector<double> error;
    // Left errors fill indices [0, count) and right errors fill [count, 2·count); the shaped test
    // keeps only the left half by resizing to count.
    for (const std::vector<float>* channel : { &left, &right })
        for (size_t i = 0; i < input.size(); ++i)
            error.push_back ((double) (*channel)[i] - (double) input[i]);
    return error;
}

double mean (const std::vector<double>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += v[i];
    // An empty range divides zero by zero and yields NaN.
    return sum / (double) (to - from);
}
} // namespace

TEST (Dither, FollowsTheDrand48SequenceSampleBySampleLeftThenRight)
{
    ReferenceGenerator reference;
    Dither generator;
    // The exact double comparison requires the same arithmetic as the reference, not just the same
    // distribution.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (generator.nextUniform(), reference.next()) << i;

    // process draws two values per sample and channel, sample by sample, left before right,
    // so that the sequence does not depend on how a buffer is cut into blocks.
    const int count = 37;
    std::vector<float> left (count), right (count);
    for (int i = 0; i < count; ++i)
    {
        left[i] = (float) (0.6 * std::sin (0.1 * i));
        right[i] = (float) (-0.3 + 0.01 * i);
    }
    std::vector<float> expectedLeft (left), expectedRight (right);
    ReferenceGenerator oracle;
    const double lsb = 1.0 / 32768.0;
    for (int i = 0; i < count; ++i)
        for (std::vector<float>* channel : { &expectedLeft, &expectedRight })
        {
            float& x = (*channel)[(size_t) i];
            const double u1 = oracle.next();
            const double u2 = oracle.next();
            // u1 − u2 is triangular in (−1, 1) and is scaled to ±1 LSB before rounding to a
            // multiple of 2^-15. For example, x = 0.3, u1 = 0.7 and u2 = 0.2 give 9830.4 + 0.5 =
            // 9830.9 steps, which rounds to 9831.
            x = (float) (std::round (((u1 - u2) * lsb + x) / lsb) * lsb);
        }

    Dither dither;
    dither.process (left.data(), right.data(), count, dither16Bit);
    EXPECT_EQ (left, expectedLeft);
    EXPECT_EQ (right, expectedRight);

    // Two dithers constructed alike produce the same dither for the same blocks.
    Dither first, second;
    // Odd and mixed block sizes with changing types must still keep the two instances in lockstep.
    for (int block : { 64, 17, 512 })
        for (int type : { dither24Bit, dither16BitShaped })
        {
            std::vector<float> a (block, 0.123f), b (block, 0.123f), c (block, 0.123f), d (block, 0.123f);
            first.process (a.data(), b.data(), block, type);
            second.process (c.data(), d.data(), block, type);
            EXPECT_EQ (a, c);
            EXPECT_EQ (b, d);
        }
    // Equal states show that both consumed the same number of draws.
    EXPECT_EQ (first.randomState, second.randomState);
}

TEST (Dither, TriangularDitherErrorHasAFixedPowerWhateverTheSignal)
{
    // Triangular dither of ±1 LSB plus rounding: error mean 0 and power lsb²/4 for any input.
    const int count = 100000;
    const double lsb = 1.0 / 32768.0;
    // The offsets place the constant input at different fractions of an LSB. The expected power is
    // 1/6 lsb² from the two uniforms plus 1/12 lsb² from rounding, which is 1/4 lsb² at every
    // offset.
    for (double offsetLsb : { 0.0, 0.25, 0.5, 0.8137 })
    {
        std::vector<float> input (count);
        for (int i = 0; i < count; ++i)
            input[i] = (float) ((1000.0 + offsetLsb) * lsb);
        Dither dither;
        const std::vector<double> error = ditherError (dither, dither16Bit, input);
        double power = 0.0;
        for (double e : error)
            power += e * e;
        power /= (double) error.size();
        EXPECT_NEAR (mean (error, 0, error.size()) / lsb, 0.0, 0.01) << offsetLsb;
        // The tolerance is 3 % of the expected lsb²/4.
        EXPECT_NEAR (power / (lsb * lsb), 0.25, 0.25 * 0.03) << offsetLsb;
    }

    std::vector<float> sine (count);
    for (int i = 0; i < count; ++i)
        sine[i] = (float) (0.5 * std::sin (2.0 * pi * 441.0 * i / 44100.0));
    Dither dither;
    const std::vector<double> error = ditherError (dither, dither24Bit, sine);
    const double lsb24 = 1.0 / 8388608.0;
    double power = 0.0;
    for (double e : error)
        power += e * e;
    EXPECT_NEAR (power / (double) error.size() / (lsb24 * lsb24), 0.25, 0.25 * 0.03);
}

TEST (Dither, ShapedErrorRisesWithFrequency)
{
    // First-order error feedback: the output error is r[n] − r[n − 1] with r white of power
    // σ² = lsb²/4, so its autocorrelation is 2σ², −σ², 0 and its spectrum σ²·4·sin²(ω/2).
    const int segment = 1024, segments = 64, count = segment * segments;
    const double lsb = 1.0 / 32768.0, sigma2 = lsb * lsb / 4.0;
    std::vector<float> input (count);
    for (int i = 0; i < count; ++i)
        input[i] = (float) (0.3 * std::sin (2.0 * pi * 1000.0 * i / 48000.0) + 0.1 * std::sin (0.77 * i));

    Dither dither;
    std::vector<double> error = ditherError (dither, dither16BitShaped, input);
    // Only the left channel's error is kept.
    error.resize (count); // the left channel

    for (int lag : { 0, 1, 2, 3 })
    {
        double sum = 0.0;
        for (int i = lag; i < count; ++i)
            sum += error[i] * error[i - lag];
        const double expected[] = { 2.0, -1.0, 0.0, 0.0 };
        // Dividing by σ² turns the measured autocorrelation into the multiples 2, −1, 0, 0.
        EXPECT_NEAR (sum / (count - lag) / sigma2, expected[lag], 0.05) << "lag " << lag;
    }

    // Averaged periodogram over groups of 16 bins. For a segment of N samples its expectation is
    // σ²·(2 − 2·(1 − 1/N)·cos ω), the shaped spectrum σ²·4·sin²(ω/2) seen through the segment.
    for (int firstBin : { 4, 64, 256, 495 })
    {
        double measured = 0.0, expected = 0.0;
        for (int k = firstBin; k < firstBin + 16; ++k)
        {
            const double w = 2.0 * pi * k / segment;
            for (int s = 0; s < segments; ++s)
            {
                std::complex<double> bin = 0.0;
                for (int n = 0; n < segment; ++n)
                    bin += error[(size_t) (s * segment + n)] * std::polar (1.0, -w * n);
                measured += std::norm (bin) / segment;
            }
            // The expectation is summed over all 64 segments to match the measured sum.
            expected += segments * sigma2 * (2.0 - 2.0 * (1.0 - 1.0 / segment) * std::cos (w));
        }
        EXPECT_NEAR (measured / expected, 1.0, 0.15) << "bins from " << firstBin;
    }
}

TEST (Dither, QuantisesToTheWordLengthAndClampsToFullScale)
{
    struct Case
    {
        int type;
        double step;
    };
    // The steps are 2^-23 for 24 bits and 2^-15 for both 16-bit types.
    for (const Case c : { Case { dither24Bit, 1.0 / 8388608.0 }, Case { dither16Bit, 1.0 / 32768.0 }, Case { dither16BitShaped, 1.0 / 32768.0 } })
    {
        std::vector<float> left = { 1.5f, -1.5f, 1.0f, -1.0f, 0.0f, 0.2f, -0.71f, 0.99999f };
        std::vector<float> right (left.rbegin(), left.rend());
        Dither dither;
        dither.process (left.data(), right.data(), (int) left.size(), c.type);
        for (const std::vector<float>* channel : { &left, &right })
            for (float y : *channel)
            {
                // The top code is one step below 1.0, while −1.0 itself is reachable.
                EXPECT_LE (y, 1.0 - c.step) << c.type;
                EXPECT_GE (y, -1.0) << c.type;
                // A zero remainder shows each output is an exact multiple of the step.
                EXPECT_EQ (std::fmod ((double) y, c.step), 0.0) << c.type << " " << y;
            }
        // The input 1.5 clamps to 1 − step and −1.5 clamps to −1.
        EXPECT_EQ (left[0], (float) (1.0 - c.step));
        EXPECT_EQ (left[1], -1.0f);
    }
}

TEST (Dither, OffLeavesSignalAndGeneratorAlone)
{
    // ditherOff and any negative type must all behave as off.
    for (int type : { (int) ditherOff, -1, -100 })
    {
        std::vector<float> left = { 0.1234567f, -0.5f }, right = { 0.3f, 1.7f };
        const std::vector<float> originalLeft (left), originalRight (right);
        Dither dither;
        // A nonzero shaping error reveals whether the off path resets or touches the feedback.
        dither.shapingError[0] = 0.25;
        dither.process (left.data(), right.data(), 2, type);
        EXPECT_EQ (left, originalLeft);
        EXPECT_EQ (right, originalRight);
        EXPECT_EQ (dither.randomState, 4711u);
        EXPECT_EQ (dither.shapingError[0], 0.25);
    }
}

TEST (Dither, NonFiniteSampleDoesNotPoisonTheShapedFeedback)
{
    Dither dither;
    std::vector<float> left (64, 0.25f), right (64, -0.25f);
    // The NaN and infinity sit in different channels at different positions.
    left[3] = std::numeric_limits<float>::quiet_NaN();
    right[5] = std::numeric_limits<float>::infinity();
    dither.process (left.data(), right.data(), 64, dither16BitShaped);
    EXPECT_TRUE (std::isfinite (dither.shapingError[0]));
    EXPECT_TRUE (std::isfinite (dither.shapingError[1]));
    // From sample 6, past both bad samples, each output stays within 3 LSB of its input.
    for (int i = 6; i < 64; ++i)
    {
        EXPECT_NEAR (left[i], 0.25f, 3.0 / 32768.0) << i;
        EXPECT_NEAR (right[i], -0.25f, 3.0 / 32768.0) << i;
    }

    // This second block checks that the feedback carried across calls is still finite.
    std::vector<float> nextLeft (64, 0.25f), nextRight (64, -0.25f);
    dither.process (nextLeft.data(), nextRight.data(), 64, dither16BitShaped);
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE (std::isfinite (nextLeft[i]) && std::isfinite (nextRight[i])) << i;
}
} // namespace dither_test
