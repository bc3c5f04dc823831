#pragma once

#include "FastMath.h"

#include <algorithm>
#include <cmath>

// Transient detector shared by the Impact and Bassfokus modules and the maximizer's transient
// emphasis. A fast (0.7 ms attack) and a slow (28 ms attack) envelope follow the level; while
// the level rises the fast one runs ahead, and their ratio in dB, scaled by an amount, becomes
// a gain that emphasises (amount > 0) or tames (amount < 0) attacks. Both release with 90 ms.
//
// The slow envelope attacks towards the fast envelope rather than towards the raw level. Rising
// towards the raw level, its 28 ms attack never caught the peaks of a steady tone, which left a
// standing boost of about 2.3 dB at full amount that even froze into the release tail. Rising
// towards the fast envelope, it meets it on a steady tone and from then on both release
// together towards the level with the same 90 ms: a steady tone settles to 0 dB (within half a
// dB from 40 Hz up) and the gain stays there when the tone stops. A step from silence still
// drives the gain to the clamp at once.
//
// Plain value type: one per band (or channel); prepare and process never allocate.
struct TransientDetector
{
    static constexpr double fastAttackSeconds = 0.0007;
    static constexpr double slowAttackSeconds = 0.028;
    static constexpr double releaseSeconds = 0.09;
    static constexpr float maxGainDb = 12.0f; // the gain is clamped to ±12 dB
    static constexpr float amountScale = 1.2f; // dB of gain per dB of envelope ratio at amount 1

    double fastAttackCoef = 0.0;
    double slowAttackCoef = 0.0;
    double releaseCoef = 0.0;
    double fastEnvelope = 0.0; // linear magnitude
    double slowEnvelope = 0.0; // linear magnitude
    float gainDb = 0.0f;       // the last gain returned, dB

    // Sets the three coefficients for the rate (Hz) and clears the envelopes and the gain.
    void prepare (double sampleRate) noexcept;

    // Clears the envelopes and the gain; the coefficients stay.
    void reset() noexcept;

    // Feeds one magnitude (linear, >= 0; the caller links channels by passing max(|l|, |r|)) and
    // returns the transient gain in dB: the envelope ratio in dB · amount · 1.2, clamped to ±12 dB.
    // amount is the punch or contrast, −1 … 1. Audio-thread safe.
    float process (double magnitude, float amount) noexcept
    {
        const double ratio = followEnvelopes (magnitude);
        const float ratioDb = ratio == 1.0 ? 0.0f : (float) (20.0 * fastmath::fastLog10 (ratio));
        gainDb = gainFor (ratioDb, amount);
        return gainDb;
    }

    // Moves the envelopes on by one magnitude as process does, without computing a gain.
    void follow (double magnitude) noexcept { followEnvelopes (magnitude); }

    // process for n magnitudes in turn: gainsDb[i] receives what process returns for
    // magnitude[i], bit for bit. The envelopes move sample by sample; the ratios' logarithms are
    // taken a block at a time, several per instruction. Audio-thread safe.
    void processBlock (const double* magnitude, int n, float amount, float* gainsDb) noexcept;

    // processBlock for count detectors at once: detector d takes magnitude[d][0 … n − 1] with
    // amount[d] and writes gainsDb[d][0 … n − 1], bit for bit as its own processBlock. Their
    // envelopes move sample by sample side by side, so each detector's recursion overlaps the
    // others' instead of waiting on itself alone. Audio-thread safe.
    static void processSideBySide (TransientDetector* const detectors[], int count, const double* const magnitude[], int n,
                                   const float amount[], float* const gainsDb[]) noexcept;

private:
    // Moves both envelopes on by one magnitude and returns the ratio of fast to slow. Releasing
    // together the two envelopes are often exactly equal; the ratio is then exactly 1, whose
    // logarithm is 0, without dividing (infinite envelopes take the division: inf/inf).
    double followEnvelopes (double magnitude) noexcept
    {
        fastEnvelope = magnitude + (fastEnvelope - magnitude) * (fastEnvelope < magnitude ? fastAttackCoef : releaseCoef);
        if (slowEnvelope < fastEnvelope)
            slowEnvelope = fastEnvelope + (slowEnvelope - fastEnvelope) * slowAttackCoef;
        else
            slowEnvelope = magnitude + (slowEnvelope - magnitude) * releaseCoef;

        const bool equal = fastEnvelope == slowEnvelope && fastEnvelope <= 1e300;
        return equal ? 1.0 : (fastEnvelope + 1e-9) / (slowEnvelope + 1e-9);
    }

    static float gainFor (float ratioDb, float amount) noexcept
    {
        return std::clamp (ratioDb * amount * amountScale, -maxGainDb, maxGainDb);
    }
};
