/*
 * Designs the EQ's filter sections from band settings and gives their exact responses.
 * designBandPrewarped maps each band type to a state-variable output mix; cut filters are built
 * from an optional one-pole plus Butterworth sections, and addSvfStage derives each section's
 * update coefficients from g and k. On the frequency side, responseAt gives one section's analog
 * prototype response at a prewarped frequency, response multiplies the active sections, and
 * bandEnergyCorrectionDb integrates one section's squared magnitude over log frequency. designBand
 * clamps and prewarps the frequency before designing.
 */
#include "FilterCore.h"

#include "MathConstants.h"

#include <algorithm>
#include <cmath>

namespace
{
using math_constants::pi;

// Butterworth section Q values per cut order; the last section takes the band's Q on top.
constexpr double butterworthQ = 0.70710678;
// The slope index 0 … 5 picks one entry here; divided by 6 it gives the cut order 1, 2, 3, 4, 6 or
// 8.
constexpr int slopeDbPerOctave[] = { 6, 12, 18, 24, 36, 48 };
// These are the Q values of the second-order sections per order. Order 3 has one section of Q 1
// after its one-pole. Order 1 has no table, so its one-pole stands alone.
constexpr double sectionQ2[] = { 0.70710678 };
constexpr double sectionQ3[] = { 1.0 };
constexpr double sectionQ4[] = { 0.5411961, 1.30656296 };
constexpr double sectionQ6[] = { 0.51763809, 0.70710678, 1.93185165 };
constexpr double sectionQ8[] = { 0.50979558, 0.60134489, 0.89997622, 2.56291545 };

struct SectionTable
{
    const double* q;
    int count;
};

SectionTable svfSectionsForOrder (int order) noexcept
{
    switch (order)
    {
        case 2: return { sectionQ2, 1 };
        case 3: return { sectionQ3, 1 };
        case 4: return { sectionQ4, 2 };
        case 6: return { sectionQ6, 3 };
        case 8: return { sectionQ8, 4 };
        default: return { nullptr, 0 };
    }
}

// Odd orders start with a one-pole section, and the table's sections follow. Example: slope index
// 2 (18 dB) gives order 3, which is a one-pole plus one section of Q 1.
void designCut (FilterCascade& cascade, bool lowCut, double g, double bandQ, int slopeIndex) noexcept
{
    const int order = slopeDbPerOctave[std::clamp (slopeIndex, 0, 5)] / 6;

    if (order % 2 == 1)
    {
        FilterStage& stage = cascade.stages[cascade.stageCount++];
        stage = FilterStage {};
        stage.onePole = true;
        stage.highPass = lowCut;
        stage.g = g;
        stage.k = 1.0;
        stage.m0 = 1.0;
        stage.onePoleGain = g / (1.0 + g);
    }

    const SectionTable sections = svfSectionsForOrder (order);
    for (int i = 0; i < sections.count; ++i)
    {
        double q = sections.q[i];
        // Only the last section takes the band's Q, as a ratio to 0.7071. A band Q of 0.7071 keeps
        // the plain Butterworth shape; a band Q of 1.414 doubles that section's Q.
        if (i == sections.count - 1)
            q *= bandQ / butterworthQ;
        const double k = 1.0 / q;

        // A low cut mixes x − k·band − low, the state-variable high-pass. A high cut takes the low
        // node alone.
        if (lowCut)
            cascade.addSvfStage (g, k, 1.0, -k, -1.0);
        else
            cascade.addSvfStage (g, k, 0.0, 0.0, 1.0);
    }
}
} // namespace

std::complex<double> FilterStage::responseAt (double t) const noexcept
{
    using C = std::complex<double>;

    // The negated test also sends a NaN g to the direct path.
    if (! (g > 0.0))
        return onePole ? C (highPass ? 1.0 : 0.0) : C (m0);

    // w is the prototype frequency normalised to the cut-off, so w = 1 at the cut-off.
    const double w = t / g;
    if (onePole)
    {
        const C lowPass = 1.0 / C (1.0, w);
        return highPass ? C (0.0, w) * lowPass : lowPass;
    }
    // With s = j·w, low = 1/(s² + k·s + 1) and band = s/(s² + k·s + 1), which together give this
    // mix.
    return m0 + C (m2, m1 * w) / C (1.0 - w * w, k * w);
}

float FilterStage::bandEnergyCorrectionDb (double centreHz, double widthOctaves, double sampleRate) const noexcept
{
    const double top = 0.4999 * sampleRate;
    // It samples 4000 points evenly spaced in ln f, each at the midpoint of its step. Each point
    // is weighted by step, so the sum approximates the integral of |H|² over ln f.
    const double step = std::log (top / 5.0) / 4000.0;

    double sum = 0.0;
    for (int i = 0; i < 4000; ++i)
    {
        const double fi = std::min (5.0 * std::exp ((i + 0.5) * step), top);
        sum += std::norm (responseAt (std::tan (pi * fi / sampleRate))) * step;
    }

    const double lo = centreHz * std::pow (2.0, -widthOctaves / 2.0);
    const double hi = std::min (top, centreHz * std::pow (2.0, widthOctaves / 2.0));
    // nominal is the band's width in ln f, e.g. ln 2 ≈ 0.693 for one octave. A response of 1
    // inside the band and 0 outside gives about 0 dB. A band that is empty, or cut below lo by the
    // clamp to top, falls back to 1e-9.
    const double nominal = hi > lo ? std::log (hi / lo) : 1e-9;
    return (float) (10.0 * std::log10 (std::max (sum, 1e-12) / nominal));
}

void FilterCascade::addSvfStage (double g, double k, double m0, double m1, double m2) noexcept
{
    FilterStage& stage = stages[stageCount];
    stage.onePole = false;
    stage.highPass = false;
    stage.g = g;
    stage.k = k;
    stage.m0 = m0;
    stage.m1 = m1;
    stage.m2 = m2;
    // a1 … a3 depend only on g and k; m0 … m2 only choose the output.
    stage.a1 = 1.0 / (1.0 + g * (g + k));
    stage.a2 = g * stage.a1;
    stage.a3 = g * stage.a2;
    stage.onePoleGain = 0.0;
    ++stageCount;
}

std::complex<double> FilterCascade::response (double freqHz, double sampleRate) const noexcept
{
    std::complex<double> h (1.0, 0.0);
    if (stageCount == 0)
        return h;

    // The frequency is capped below Nyquist, where the tangent would reach π/2 and be infinite.
    const double t = std::tan (pi * std::min (freqHz, 0.4999 * sampleRate) / sampleRate);

    // Only the sections in use: the pass-through sections behind them have no cut-off.
    for (int i = 0; i < stageCount; ++i)
        h *= stages[i].responseAt (t);
    return h;
}

double bandPrewarp (const EqBandSettings& settings, double sampleRate) noexcept
{
    // Example: 1000 Hz at 48000 Hz gives tan(π/48) ≈ 0.0655.
    const double f = std::min (std::max ((double) settings.freqHz, 10.0), 0.49 * sampleRate);
    return std::tan (pi * f / sampleRate);
}

FilterCascade designBand (const EqBandSettings& settings, float gainDb, double sampleRate) noexcept
{
    if (settings.type < eqBell || settings.type > eqBandpass)
        return FilterCascade {};
    return designBandPrewarped (settings, gainDb, bandPrewarp (settings, sampleRate));
}

FilterCascade designBandPrewarped (const EqBandSettings& settings, float gainDb, double g) noexcept
{
    FilterCascade cascade;
    if (settings.type < eqBell || settings.type > eqBandpass)
        return cascade;

    const double q = std::clamp ((double) settings.q, 0.025, 40.0);
    // a is the square root of the linear gain. For example, gainDb 6 gives a ≈ 1.413 and a² ≈
    // 1.995.
    const double a = std::pow (10.0, gainDb / 40.0);
    const double k = 1.0 / q;

    switch (settings.type)
    {
        case eqBell:
        {
            const double kBell = 1.0 / (q * a);
            // At w = 1 the band term cancels the damping, so the centre gain is 1 + (a² − 1) = a².
            cascade.addSvfStage (g, kBell, 1.0, kBell * (a * a - 1.0), 0.0);
            break;
        }
        case eqLowShelf:
            // The gain at DC is m0 + m2 = a², and at high frequencies it tends to m0 = 1.
            cascade.addSvfStage (g / std::sqrt (a), k, 1.0, k * (a - 1.0), a * a - 1.0);
            break;
        case eqHighShelf:
            // This is the mirror of the low shelf: high frequencies tend to m0 = a², and DC gives
            // a² + 1 − a² = 1.
            cascade.addSvfStage (g * std::sqrt (a), k, a * a, k * a * (1.0 - a), 1.0 - a * a);
            break;
        case eqLowCut:
        case eqHighCut:
            designCut (cascade, settings.type == eqLowCut, g, q, settings.slopeIndex);
            break;
        case eqNotch:
            // The response is 1 − j·k·w/(1 − w² + j·k·w), which is 0 at w = 1.
            cascade.addSvfStage (g, k, 1.0, -k, 0.0);
            break;
        case eqBandpass:
            // The response is j·k·w/(1 − w² + j·k·w), which is 1 at w = 1 and falls off on both
            // sides.
            cascade.addSvfStage (g, k, 0.0, k, 0.0);
            break;
        default:
            break;
    }
    return cascade;
}

float bandMagnitudeDb (const EqBandSettings& settings, float gainDb, double freqHz, double sampleRate) noexcept
{
    const FilterCascade cascade = designBand (settings, gainDb, sampleRate);
    return (float) (20.0 * std::log10 (std::max (std::abs (cascade.response (freqHz, sampleRate)), 1e-9)));
}

float linearToDbFloored (float value, float floorDb) noexcept
{
    if (value > 0.0f)
        return std::max ((float) (20.0 * std::log10 ((double) value)), floorDb);
    return floorDb;
}
