#include "HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <emmintrin.h>

namespace
{
using Design = juce::dsp::FilterDesign<float>;

// The chains' coefficients as JUCE's stage collects them: the direct path's sections, then the
// delayed path's after its leading one-sample delay. The direct branch takes the first half
// (rounded up), the delayed branch the rest.
HalfBandOversampler::Branches designBranches (float width, float stopDb)
{
    const auto structure = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (width, stopDb);
    juce::Array<float> coefficients;
    for (int i = 0; i < structure.directPath.size(); ++i)
        coefficients.add (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        coefficients.add (structure.delayedPath.getObjectPointer (i)->coefficients[0]);

    const int total = coefficients.size();
    const int direct = total - total / 2;
    jassert (direct <= HalfBandOversampler::maxStages);

    HalfBandOversampler::Branches branches;
    branches.stages = direct;
    branches.delayedShorter = total - direct < direct;
    for (int n = 0; n < direct; ++n)
    {
        const float delayedAlpha = direct + n < total ? coefficients[direct + n] : 0.0f;
        const float lanes[4] = { coefficients[n], coefficients[n], delayedAlpha, delayedAlpha };
        std::copy (lanes, lanes + 4, branches.alpha[n]);
    }
    return branches;
}

// One all-pass section on four chains as JUCE writes it per chain:
//     output = alpha·input + state;  state = input − alpha·output;  input = output.
inline __m128 section (__m128 alpha, __m128& state, __m128 input) noexcept
{
    const __m128 output = _mm_add_ps (_mm_mul_ps (alpha, input), state);
    state = _mm_sub_ps (input, _mm_mul_ps (alpha, output));
    return output;
}

// The four chains through all stages. Where the delayed branch is one stage shorter, its lanes
// skip the last stage: input and state stay as they were.
template <int stages>
struct Chains
{
    __m128 alpha[stages], state[stages];
    __m128 lastActive;

    explicit Chains (const HalfBandOversampler::Branches& b) noexcept
    {
        for (int n = 0; n < stages; ++n)
        {
            alpha[n] = _mm_load_ps (b.alpha[n]);
            state[n] = _mm_load_ps (b.state[n]);
        }
        lastActive = _mm_castsi128_ps (_mm_set_epi32 (b.delayedShorter ? 0 : -1, b.delayedShorter ? 0 : -1, -1, -1));
    }

    __m128 run (__m128 x) noexcept
    {
        for (int n = 0; n < stages - 1; ++n)
            x = section (alpha[n], state[n], x);
        __m128 s = state[stages - 1];
        const __m128 y = section (alpha[stages - 1], s, x);
        state[stages - 1] = _mm_or_ps (_mm_and_ps (lastActive, s), _mm_andnot_ps (lastActive, state[stages - 1]));
        return _mm_or_ps (_mm_and_ps (lastActive, y), _mm_andnot_ps (lastActive, x));
    }

    // Stores the states, each one cleared when within ±1e-8 (or not a number), as JUCE's
    // snapToZero does after every call.
    void store (HalfBandOversampler::Branches& b) const noexcept
    {
        const __m128 below = _mm_set1_ps (-1.0e-8f), above = _mm_set1_ps (1.0e-8f);
        for (int n = 0; n < stages; ++n)
        {
            const __m128 keep = _mm_or_ps (_mm_cmplt_ps (state[n], below), _mm_cmpgt_ps (state[n], above));
            _mm_store_ps (b.state[n], _mm_and_ps (keep, state[n]));
        }
    }
};

template <int stages>
void upWith (HalfBandOversampler::Branches& b, const float* left, const float* right, int count, float* upLeft, float* upRight) noexcept
{
    Chains<stages> chains (b);
    for (int i = 0; i < count; ++i)
    {
        // Lanes: left direct, right direct, left delayed, right delayed; both branches take x.
        const __m128 y = chains.run (_mm_set_ps (right[i], left[i], right[i], left[i]));
        alignas (16) float out[4];
        _mm_store_ps (out, y);
        upLeft[2 * i] = out[0];
        upRight[2 * i] = out[1];
        upLeft[2 * i + 1] = out[2];
        upRight[2 * i + 1] = out[3];
    }
    chains.store (b);
}

template <int stages>
void downWith (HalfBandOversampler::Branches& b, float delayed[2], const float* upLeft, const float* upRight, int count,
               float* left, float* right) noexcept
{
    Chains<stages> chains (b);
    float delayedLeft = delayed[0], delayedRight = delayed[1];
    for (int i = 0; i < count; ++i)
    {
        // The direct branch takes the even samples, the delayed branch the odd ones.
        const __m128 x = _mm_set_ps (upRight[2 * i + 1], upLeft[2 * i + 1], upRight[2 * i], upLeft[2 * i]);
        alignas (16) float out[4];
        _mm_store_ps (out, chains.run (x));
        left[i] = (delayedLeft + out[0]) * 0.5f;
        right[i] = (delayedRight + out[1]) * 0.5f;
        delayedLeft = out[2];
        delayedRight = out[3];
    }
    delayed[0] = delayedLeft, delayed[1] = delayedRight;
    chains.store (b);
}

using UpFunction = void (*) (HalfBandOversampler::Branches&, const float*, const float*, int, float*, float*) noexcept;
using DownFunction = void (*) (HalfBandOversampler::Branches&, float*, const float*, const float*, int, float*, float*) noexcept;

template <int... counts>
struct StageTable
{
    static constexpr UpFunction up[] = { nullptr, &upWith<counts>... };
    static constexpr DownFunction down[] = { nullptr, &downWith<counts>... };
};
using Table = StageTable<1, 2, 3, 4, 5, 6, 7, 8>;
static_assert (std::size (Table::up) == HalfBandOversampler::maxStages + 1);
} // namespace

HalfBandOversampler::HalfBandOversampler (float widthUp, float stopUpDb, float widthDown, float stopDownDb, int maxInputSamples)
    : upFilter (designBranches (widthUp, stopUpDb)), downFilter (designBranches (widthDown, stopDownDb)),
      maxInput (maxInputSamples), upBuffer ((size_t) (4 * maxInputSamples), 0.0f)
{
    // The delay JUCE adds to reach whole samples, from the filters' own latency as JUCE finds it,
    // with the arithmetic of its oversampler and of its first-order Thiran delay line.
    juce::dsp::Oversampling<float> reference (2);
    reference.clearOversamplingStages();
    reference.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, widthUp, stopUpDb, widthDown, stopDownDb);
    reference.setUsingIntegerLatency (false);
    const float filterLatency = reference.getLatencyInSamples();

    float fractionalDelay = 1.0f - (filterLatency - std::floor (filterLatency));
    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;
    latency = filterLatency + fractionalDelay;

    // Thiran: a whole part of 1 moves into the fraction, so the fraction lies in 0.618 … 1.618
    // and the whole part is 0: the output reads the newest and the previous input.
    int delayWhole = (int) std::floor (fractionalDelay);
    float delayFraction = fractionalDelay - (float) delayWhole;
    if (delayFraction < 0.618f && delayWhole >= 1)
    {
        delayFraction++;
        delayWhole--;
    }
    jassert (delayWhole == 0);
    thiranOn = fractionalDelay > 0.0f && delayFraction != 0.0f;
    thiranAlpha = (1 - delayFraction) / (1 + delayFraction);
}

void HalfBandOversampler::reset() noexcept
{
    for (Branches* b : { &upFilter, &downFilter })
        for (auto& stage : b->state)
            std::fill (std::begin (stage), std::end (stage), 0.0f);
    for (int c = 0; c < 2; ++c)
        delayedDown[c] = thiranInput[c] = thiranOutput[c] = 0.0f;
}

void HalfBandOversampler::up (const float* left, const float* right, int count) noexcept
{
    Table::up[upFilter.stages](upFilter, left, right, count, upLeft(), upRight());
}

void HalfBandOversampler::down (float* left, float* right, int count) noexcept
{
    Table::down[downFilter.stages](downFilter, delayedDown, upLeft(), upRight(), count, left, right);

    if (! thiranOn)
        return;
    // output = previous input + alpha·(input − previous output), per channel.
    float* const channels[2] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        float previousInput = thiranInput[c], previousOutput = thiranOutput[c];
        for (int i = 0; i < count; ++i)
        {
            const float x = channels[c][i];
            previousOutput = previousInput + thiranAlpha * (x - previousOutput);
            previousInput = x;
            channels[c][i] = previousOutput;
        }
        thiranInput[c] = previousInput, thiranOutput[c] = previousOutput;
    }
}
