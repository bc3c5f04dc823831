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

    // The Match-EQ reference is not held by the processor yet: without their curve both choices
    // take the fallback row the assistant also uses.
    const int row = choice >= firstCurveChoice ? fallbackToneRow : juce::jlimit (0, toneTargetCount - 1, choice);

    std::copy (builtinToneCurves[row], builtinToneCurves[row] + octaveBandCount, target.begin());
    return target;
}
