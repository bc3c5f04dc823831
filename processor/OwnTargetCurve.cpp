/*
 * Keeps the user's own target curve in memory under ownTargetLock and mirrors it as JSON text in
 * the state tree, from which readTargetCurveState restores it. The getters copy it out under the
 * same lock.
 */
#include "processor/GlanzwerkProcessor.h"

#include "assistant/CurveJson.h"
#include "processor/OctavePowerMean.h"

namespace
{
    const juce::Identifier targetCurveChild ("ZIELKURVE");
    const juce::Identifier targetCurveData ("daten");
}

void GlanzwerkProcessor::setOwnTargetCurve (const targets::Curve& curve)
{
    // The song list is dropped from both the held curve and the saved text; only its count is
    // saved, as songs_anzahl.
    auto copy = curve;
    copy.songs.clear();

    {
        const juce::ScopedLock lock (ownTargetLock);
        ownTargetCurve = copy;
        hasOwnTargetCurve = true;
    }

    auto json = targets::curveToJson (copy);
    json.getDynamicObject()->setProperty ("songs_anzahl", copy.songCount);

    // ownTargetLock is already released here, so this method never holds both locks at once.
    const juce::ScopedLock lock (stateLock);
    apvts.state.getOrCreateChildWithName (targetCurveChild, nullptr)
        .setProperty (targetCurveData, juce::JSON::toString (json, true), nullptr);
}

targets::Builder& GlanzwerkProcessor::targetCurveBuilder() { return targetBuilder; }

bool GlanzwerkProcessor::getOwnTargetCurve (targets::Curve& out) const
{
    const juce::ScopedLock lock (ownTargetLock);

    if (hasOwnTargetCurve)
        out = ownTargetCurve;

    return hasOwnTargetCurve;
}

void GlanzwerkProcessor::readTargetCurveState (const juce::String& savedText)
{
    // The saved project is outside input: its curve goes through the bounded reader. A missing
    // child gives an empty text, which is no JSON.
    const auto json = targets::parseCurveJson (savedText);
    const bool valid = json.isObject();
    auto curve = valid ? targets::curveFromJson (json) : targets::Curve();

    const juce::ScopedLock lock (ownTargetLock);
    // A parsed curve without a name counts as none, though it is still stored.
    hasOwnTargetCurve = valid && curve.name.isNotEmpty();
    ownTargetCurve = std::move (curve);
}

bool GlanzwerkProcessor::readOwnTargetOctaveLevels (std::array<float, octaveBandCount>& out) const
{
    const juce::ScopedLock lock (ownTargetLock);

    if (hasOwnTargetCurve)
        out = octavePowerMeans (ownTargetCurve.curveDb);

    return hasOwnTargetCurve;
}

void GlanzwerkProcessor::fillOwnTargetContext (AssistantContext& context) const
{
    const juce::ScopedLock lock (ownTargetLock);
    context.hasOwnCurve = hasOwnTargetCurve;
    // Copied even when hasOwnCurve is false, so users of the context must check that flag.
    context.ownCurve = ownTargetCurve.curveDb;
    context.ownLufs = ownTargetCurve.lufs;
    context.ownName = ownTargetCurve.name;
}
