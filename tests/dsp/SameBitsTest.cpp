#include "dsp/SameBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (LastResult, ComputesAgainExactlyWhenTheInputChangesBitForBit)
{
    // A sign-sensitive function, so that taking −0 for +0 would show in the result.
    int calls = 0;
    const auto signedReciprocal = [&calls] (float x)
    {
        ++calls;
        return 1.0 / (double) x;
    };

    LastResult<float, double> last;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Step
    {
        float input;
        int callsAfter;
    };
    const Step steps[] = { { 2.0f, 1 }, { 2.0f, 1 }, { 0.0f, 2 }, { -0.0f, 3 }, { -0.0f, 3 }, { nan, 4 }, { nan, 4 }, { 2.0f, 5 } };
    for (const Step& step : steps)
    {
        const double result = last (step.input, signedReciprocal);
        EXPECT_EQ (calls, step.callsAfter) << step.input;
        if (! std::isnan (step.input))
            EXPECT_EQ (result, 1.0 / (double) step.input) << step.input;
    }
    EXPECT_TRUE (std::signbit (last (-0.0f, signedReciprocal)));
}
