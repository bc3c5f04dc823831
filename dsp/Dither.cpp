#include "Dither.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr std::uint64_t lcgMultiplier = 0x5DEECE66DULL;
constexpr std::uint64_t lcgIncrement = 11;
constexpr std::uint64_t lcgMask = (1ULL << 48) - 1;
} // namespace

double Dither::nextUniform() noexcept
{
    // Wrapping at 2^64 keeps the product correct modulo 2^48.
    randomState = (randomState * lcgMultiplier + lcgIncrement) & lcgMask;
    return (double) (std::uint32_t) (randomState >> 16) / 4294967296.0;
}

void Dither::process (float* left, float* right, int count, int type) noexcept
{
    if (type <= ditherOff)
        return;

    const int bits = type == dither24Bit ? 24 : 16;
    const double lsb = 1.0 / (double) (1ULL << (bits - 1));
    const double top = 1.0 - lsb;
    const bool shaped = type == dither16BitShaped;

    // Sample by sample, left then right: the generator's sequence then does not depend on how
    // the host cuts its buffers into chunks.
    float* const channels[2] = { left, right };
    for (int i = 0; i < count; ++i)
    {
        for (int c = 0; c < 2; ++c)
        {
            float& sample = channels[c][i];
            double& error = shapingError[c];
            const double u1 = nextUniform();
            const double u2 = nextUniform();
            const double d = (u1 - u2) * lsb;

            const double v = shaped ? sample - error : (double) sample;
            const double q = std::round ((d + v) / lsb) * lsb;

            // A non-finite sample must not stay in the feedback path: it would turn every later
            // shaped sample into NaN for the rest of the session.
            const double newError = q - v;
            error = std::isfinite (newError) ? newError : 0.0;

            sample = (float) std::clamp (q, -1.0, top);
        }
    }
}
