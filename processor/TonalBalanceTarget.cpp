#include "processor/GlanzwerkProcessor.h"

namespace
{
    constexpr int firstCurveChoice = toneTargetCount; // 7 "Referenz (Match-EQ)", 8 "Eigene Zielkurve"
    constexpr int ownCurveChoice = firstCurveChoice + 1;
}

std::array<float, octaveBandCount> GlanzwerkProcessor::getTonalBalanceTarget() const
{
    const int choice = (int) parameterPointers->balTarget->load();

    std::array<float, octaveBandCount> target {};

    if (choice == ownCurveChoice && readOwnTargetOctaveLevels (target))
        return target;

    // The Match-EQ reference is not held by the processor yet: it falls back to the first
    // built-in row, as a missing own curve does.
    const int row = choice >= firstCurveChoice ? 0 : juce::jlimit (0, toneTargetCount - 1, choice);

    std::copy (builtinToneCurves[row], builtinToneCurves[row] + octaveBandCount, target.begin());
    return target;
}
