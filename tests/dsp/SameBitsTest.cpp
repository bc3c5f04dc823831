#include "dsp/SameBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (SameBits, TellsSignedZerosApartAndTakesANanForItself)
{
    // −0 and +0 compare equal but are different states (1/x tells them apart); a NaN compares
    // unequal to itself but is the same state.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float a, b;
        bool same;
    };
    const Case cases[] = { { 2.0f, 2.0f, true }, { 2.0f, std::nextafter (2.0f, 3.0f), false }, { 0.0f, 0.0f, true },
                           { 0.0f, -0.0f, false }, { -0.0f, -0.0f, true }, { nan, nan, true }, { nan, 2.0f, false } };
    for (const Case& c : cases)
    {
        EXPECT_EQ (sameBits (c.a, c.b), c.same) << c.a << " " << c.b;
        EXPECT_EQ (sameBits ((double) c.a, (double) c.b), c.same) << c.a << " " << c.b;
    }
}
