#include "processor/GlanzwerkProcessor.h"

namespace
{
    constexpr int firstCurveChoice = toneTargetCount; // 7 "Referenz (Match-EQ)", 8 "Eigene Zielkurve"
}

std::array<float, octaveBandCount> GlanzwerkProcessor::getTonalBalanceTarget() const
{
    const int choice = (int) parameterPointers->balTarget->load();

    // The Match-EQ reference and the own target curve are not held by the processor yet: both
    // choices fall back to the first built-in row, as they do when their curve is missing.
    const int row = choice >= firstCurveChoice ? 0 : juce::jlimit (0, toneTargetCount - 1, choice);

    std::array<float, octaveBandCount> target {};
    std::copy (builtinToneCurves[row], builtinToneCurves[row] + octaveBandCount, target.begin());
    return target;
}
