#pragma once

#include "MathConstants.h"

#include <cmath>

// A value that moves to a new target along half a cosine period over a fixed number of samples,
// so that neither the value nor its slope jumps: a gain or a crossfade weight glided this way
// leaves no click even on a loud low tone. A new target during a glide starts a fresh glide from
// where the value is. Until its first target the glide has no value and jumps to that target.
//
// Plain value type; nothing allocates. Audio thread only.
struct CosineGlide
{
    float value = 0.0f;
    float from = 0.0f;
    float target = 0.0f;
    int length = 1;     // samples per glide
    int position = 1;   // samples done of the current glide; length when settled
    bool hasValue = false;

    // Sets the glide's length in samples (at least 1) and forgets the value.
    void prepare (int samples) noexcept
    {
        length = samples > 1 ? samples : 1;
        position = length;
        hasValue = false;
    }

    void jumpTo (float newValue) noexcept
    {
        value = from = target = newValue;
        position = length;
        hasValue = true;
    }

    void setTarget (float newTarget) noexcept
    {
        if (! hasValue)
            jumpTo (newTarget);
        else if (newTarget != target)
        {
            from = value;
            target = newTarget;
            position = 0;
        }
    }

    bool isGliding() const noexcept { return position < length; }

    // The value for the next sample; exactly the target once the glide has ended.
    float next() noexcept
    {
        if (position >= length)
            return value;
        ++position;
        value = position >= length ? target
                                   : from + (target - from) * (float) (0.5 - 0.5 * std::cos (math_constants::pi * position / length));
        return value;
    }
};

// Crossfades into left and right from fromLeft and fromRight: each sample becomes
// from + w·(sample − from), with w the weight's next value.
inline void crossfadeStereo (float* left, float* right, const float* fromLeft, const float* fromRight, int n,
                             CosineGlide& weight) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float w = weight.next();
        left[i] = fromLeft[i] + w * (left[i] - fromLeft[i]);
        right[i] = fromRight[i] + w * (right[i] - fromRight[i]);
    }
}
