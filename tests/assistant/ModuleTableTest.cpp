/*
 * Checks that the parameter-id builders turn a zero-based band index into a one-based number, and
 * that module display names are set at 0 and 8 and empty at 9 and -1.
 */
#include "assistant/ModuleTable.h"

#include <gtest/gtest.h>

TEST (ModuleTable, IdBuildersPutTheOneBasedBandNumberBetweenKeyAndName)
{
    EXPECT_EQ (makeEqBandParamId (2, "gain"), "eq_b3_gain");
    EXPECT_EQ (makeModuleBandParamId ("dyn", 0, "ratio"), "dyn_k1_ratio");
    EXPECT_EQ (makeModuleBandParamId ("img", 3, "stereoize"), "img_k4_stereoize");
}

TEST (ModuleTable, DisplayNamesFollowModuleOrderAndAreEmptyOutsideIt)
{
    EXPECT_EQ (getModuleDisplayName (0), "Equalizer");
    EXPECT_EQ (getModuleDisplayName (8), "Maximizer");
    EXPECT_EQ (getModuleDisplayName (9), "");
    EXPECT_EQ (getModuleDisplayName (-1), "");
}
