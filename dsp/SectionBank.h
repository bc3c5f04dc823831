#pragma once

#include "BandCurve.h"
#include "FilterCore.h"

// A bank of independent state-variable sections fed the same mono input (analysis band-passes,
// or default pass-through sections), each folding its output y into a running value: sample by
// sample across the sections, as many side by side as the processor's widest registers hold (up to
// four; the best form chosen at run time), so the independent sections overlap where a
// section-by-section run would wait on each one's own feedback. Every value and filter state equals
// what stages[b].process and the fold give on their own, bit for bit. Audio-thread safe, no
// allocation.

// One step of the exponential average towards x with coefficient c (double or wider lanes).
template <typename T>
inline T averaged (T average, T x, double c) noexcept
{
    return (average - x) * c + x;
}

// How a section's output y moves its running value v (c: the averages' coefficient).
enum class BankFold
{
    sumOfSquares, // v + y²
    average,      // averaged (v, y², c)
    meanSquare    // c·v + (1 − c)·y·y
};

template <BankFold fold, typename T>
inline T folded (T value, T y, double c) noexcept
{
    if constexpr (fold == BankFold::sumOfSquares)
        return value + y * y;
    else if constexpr (fold == BankFold::average)
        return averaged (value, y * y, c);
    else
        return c * value + (1.0 - c) * y * y;
}

// The most sections one bank runs: its groups live on the stack, sized for this many.
constexpr int maxBankSections = 32;
static_assert (bandCurveSize <= maxBankSections, "a bank runs every third-octave band");

// Runs n mono samples through bandCount sections, section b with states[b], folding each output
// into values[b]. A count beyond maxBankSections runs the first maxBankSections only; the others
// keep their states and values.
void feedSectionBank (const FilterStage* stages, FilterState* states, double* values, int bandCount, const double* mono, int n,
                      BankFold fold, double c = 0.0) noexcept;
