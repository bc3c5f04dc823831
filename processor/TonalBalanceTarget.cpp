#include "processor/GlanzwerkProcessor.h"

#include "processor/OctavePowerMean.h"

namespace
{
    constexpr int firstCurveChoice = toneTargetCount; // 7 "Referenz (Match-EQ)", 8 "Eigene Zielkurve"
    constexpr int ownCurveChoice = firstCurveChoice + 1;
    constexpr float lowestMeasuredReferenceDb = -100.0f;
} // namespace

std::array<float, octaveBandCount> GlanzwerkProcessor::getTonalBalanceTarget() const
{
    const int choice = (int) parameterPointers->balTarget->load();

    std::array<float, octaveBandCount> target {};

    if (choice == ownCurveChoice && readOwnTargetOctaveLevels (target))
        return target;

    // "Referenz (Match-EQ)", and any choice beyond the list: the reference's own octaves, where
    // bands without a measurement (at or below -100 dB) stay out of the mean.
    if (choice >= firstCurveChoice && choice != ownCurveChoice)
    {
        BandCurve reference {};
        bool valid = false;

        {
            const juce::ScopedLock lock (referenceLock);
            valid = referenceValid;
            reference = referenceCurveDb;
        }

        if (valid)
            return octavePowerMeans (reference, lowestMeasuredReferenceDb);
    }

    // Without their curve both choices take the fallback row the assistant also uses.
    const int row = choice >= firstCurveChoice ? fallbackToneRow : juce::jlimit (0, toneTargetCount - 1, choice);

    std::copy (builtinToneCurves[row], builtinToneCurves[row] + octaveBandCount, target.begin());
    return target;
}
