#include "dsp/BesselI0.h"

#include <gtest/gtest.h>

TEST (BesselI0, MeetsTheFunctionToTheLastBitsAcrossTheWindowShapesInUse)
{
    // Reference values to 30 digits; the arguments cover the band limit's beta 4, the sharp
    // true-peak kernel's beta 5 and the delivery kernel's beta 9.
    struct Case
    {
        double x, value;
    };
    const Case cases[] = { { 0.0, 1.0 },
                           { 1.0, 1.26606587775200833559824462521 },
                           { 4.0, 11.3019219521363304963562701832 },
                           { 5.0, 27.2398718236044468945442320759 },
                           { 9.0, 1093.58835451137469584582425143 } };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ (besselI0 (c.x), c.value) << "x = " << c.x;
}
