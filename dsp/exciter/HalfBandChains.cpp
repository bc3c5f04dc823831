#include "HalfBandChains.h"

#include <type_traits>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/exciter/HalfBandChains.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "dsp/WideLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace glanzwerk::HWY_NAMESPACE
{
// The chains in a fixed order (left direct, right direct, left delayed, right delayed), as many to
// a vector as it holds: one vector of four, or four of one.
using ChainLanes = Lanes<hn::CappedTag<float, 4>>;
constexpr int perVector = (int) ChainLanes::count();
constexpr int groups = 4 / perVector;

// One all-pass section on the chains as JUCE writes it per chain:
//     output = alpha·input + state;  state = input − alpha·output;  input = output.
inline ChainLanes section (ChainLanes alpha, ChainLanes& state, ChainLanes input) noexcept
{
    const ChainLanes output = alpha * input + state;
    state = input - alpha * output;
    return output;
}

// The chains through all stages. Where the delayed branch is one stage shorter, its chains skip
// the last stage: input and state stay as they were.
template <int stages>
struct Chains
{
    using D = ChainLanes::D;
    ChainLanes alpha[groups][stages], state[groups][stages];
    hn::Mask<D> lastActive[groups];

    explicit Chains (const HalfBandOversampler::Branches& b) noexcept
    {
        const float active[4] = { 1.0f, 1.0f, b.delayedShorter ? 0.0f : 1.0f, b.delayedShorter ? 0.0f : 1.0f };
        for (int g = 0; g < groups; ++g)
        {
            for (int n = 0; n < stages; ++n)
            {
                alpha[g][n] = ChainLanes::load (b.alpha[n] + g * perVector);
                state[g][n] = ChainLanes::load (b.state[n] + g * perVector);
            }
            lastActive[g] = hn::Ne (hn::LoadU (D(), active + g * perVector), hn::Zero (D()));
        }
    }

    // in and out: one value per chain.
    void run (const float in[4], float out[4]) noexcept
    {
        for (int g = 0; g < groups; ++g)
        {
            ChainLanes x = ChainLanes::load (in + g * perVector);
            for (int n = 0; n < stages - 1; ++n)
                x = section (alpha[g][n], state[g][n], x);
            ChainLanes s = state[g][stages - 1];
            const ChainLanes y = section (alpha[g][stages - 1], s, x);
            state[g][stages - 1].v = hn::IfThenElse (lastActive[g], s.v, state[g][stages - 1].v);
            hn::StoreU (hn::IfThenElse (lastActive[g], y.v, x.v), D(), out + g * perVector);
        }
    }

    // Stores the states, each one cleared when within ±1e-8 (or not a number) if the branches ask
    // for it, as JUCE's snapToZero does after every call.
    void store (HalfBandOversampler::Branches& b) const noexcept
    {
        if (! b.snapAfterRun)
        {
            for (int g = 0; g < groups; ++g)
                for (int n = 0; n < stages; ++n)
                    hn::StoreU (state[g][n].v, D(), b.state[n] + g * perVector);
            return;
        }
        const auto below = hn::Set (D(), -1.0e-8f), above = hn::Set (D(), 1.0e-8f);
        for (int g = 0; g < groups; ++g)
            for (int n = 0; n < stages; ++n)
            {
                const auto v = state[g][n].v;
                hn::StoreU (hn::IfThenElseZero (hn::Or (v < below, v > above), v), D(), b.state[n] + g * perVector);
            }
    }
};

template <int stages>
void upWith (HalfBandOversampler::Branches& b, const float* left, const float* right, int count, float* upLeft, float* upRight) noexcept
{
    Chains<stages> chains (b);
    for (int i = 0; i < count; ++i)
    {
        // Both branches take x.
        HWY_ALIGN const float in[4] = { left[i], right[i], left[i], right[i] };
        HWY_ALIGN float out[4];
        chains.run (in, out);
        upLeft[2 * i] = out[0];
        upRight[2 * i] = out[1];
        upLeft[2 * i + 1] = out[2];
        upRight[2 * i + 1] = out[3];
    }
    chains.store (b);
}

template <int stages>
void downWith (HalfBandOversampler::Branches& b, float delayed[2], const float* upLeft, const float* upRight, int count, float* left,
               float* right) noexcept
{
    Chains<stages> chains (b);
    float delayedLeft = delayed[0], delayedRight = delayed[1];
    for (int i = 0; i < count; ++i)
    {
        // The direct branch takes the even samples, the delayed branch the odd ones.
        HWY_ALIGN const float in[4] = { upLeft[2 * i], upRight[2 * i], upLeft[2 * i + 1], upRight[2 * i + 1] };
        HWY_ALIGN float out[4];
        chains.run (in, out);
        left[i] = (delayedLeft + out[0]) * 0.5f;
        right[i] = (delayedRight + out[1]) * 0.5f;
        delayedLeft = out[2];
        delayedRight = out[3];
    }
    delayed[0] = delayedLeft, delayed[1] = delayedRight;
    chains.store (b);
}

// The stage count as a compile-time constant, so every state stays in a register over the run.
template <typename Run>
inline void withStages (int stages, Run&& run) noexcept
{
    switch (stages)
    {
        case 1: run (std::integral_constant<int, 1>()); break;
        case 2: run (std::integral_constant<int, 2>()); break;
        case 3: run (std::integral_constant<int, 3>()); break;
        case 4: run (std::integral_constant<int, 4>()); break;
        case 5: run (std::integral_constant<int, 5>()); break;
        case 6: run (std::integral_constant<int, 6>()); break;
        case 7: run (std::integral_constant<int, 7>()); break;
        default: run (std::integral_constant<int, 8>()); break;
    }
}
static_assert (HalfBandOversampler::maxStages == 8);

// Highway's dispatch table takes no noexcept function types; nothing here throws.
HWY_FLATTEN void up (HalfBandOversampler::Branches& b, const float* left, const float* right, int count, float* upLeft, float* upRight)
{
    withStages (b.stages, [&] (auto stages) { upWith<stages> (b, left, right, count, upLeft, upRight); });
}

HWY_FLATTEN void down (HalfBandOversampler::Branches& b, float* delayed, const float* upLeft, const float* upRight, int count, float* left,
                       float* right)
{
    withStages (b.stages, [&] (auto stages) { downWith<stages> (b, delayed, upLeft, upRight, count, left, right); });
}
} // namespace glanzwerk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace glanzwerk
{
HWY_EXPORT (up);
HWY_EXPORT (down);
} // namespace glanzwerk

void halfBandUp (HalfBandOversampler::Branches& b, const float* left, const float* right, int count, float* upLeft,
                 float* upRight) noexcept
{
    HWY_DYNAMIC_DISPATCH (glanzwerk::up) (b, left, right, count, upLeft, upRight);
}

void halfBandDown (HalfBandOversampler::Branches& b, float delayed[2], const float* upLeft, const float* upRight, int count,
                   float* left, float* right) noexcept
{
    HWY_DYNAMIC_DISPATCH (glanzwerk::down) (b, delayed, upLeft, upRight, count, left, right);
}
#endif
