#include "processor/GlanzwerkProcessor.h"

namespace
{
    constexpr int firstCurveChoice = toneTargetCount; // 7 "Referenz (Match-EQ)", 8 "Eigene Zielkurve"
}

std::array<float, octaveBandCount> GlanzwerkProcessor::getTonalBalanceTarget() const
{
    const int choice = (int) parameterPointers->balTarget->load();

    // The Match-EQ reference and the own target curve are not held by the processor yet: both
    // choices take the fallback row the assistant also uses when their curve is missing.
    const int row = choice >= firstCurveChoice ? fallbackToneRow : juce::jlimit (0, toneTargetCount - 1, choice);

    std::array<float, octaveBandCount> target {};
    std::copy (builtinToneCurves[row], builtinToneCurves[row] + octaveBandCount, target.begin());
    return target;
}
