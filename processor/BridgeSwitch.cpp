#include "processor/GlanzwerkProcessor.h"

bool BridgeSwitchControl::isAiBridgeForcedOn()
{
    // Read on every call, so that the variable can be set while the host runs.
    return juce::SystemStats::getEnvironmentVariable ("GLANZWERK_KI_BRUECKE", {}) == "1";
}

bool GlanzwerkProcessor::isAiBridgeEnabled() const
{
    if (isAiBridgeForcedOn())
        return true;

    const juce::ScopedLock lock (stateLock);
    return (bool) apvts.state.getProperty ("ai_bridge", false);
}

bool GlanzwerkProcessor::isAiConfirmEnabled() const
{
    const juce::ScopedLock lock (stateLock);
    return (bool) apvts.state.getProperty ("ai_confirm", true);
}

void GlanzwerkProcessor::flipAiBridgeSwitch()
{
    const juce::ScopedLock lock (stateLock);
    apvts.state.setProperty ("ai_bridge", ! isAiBridgeEnabled(), nullptr);
}

void GlanzwerkProcessor::flipAiConfirmSwitch()
{
    const juce::ScopedLock lock (stateLock);
    apvts.state.setProperty ("ai_confirm", ! isAiConfirmEnabled(), nullptr);
}

bool GlanzwerkProcessor::aiBridgeSwitchOnFailed() const
{
    // The pacing stays in its attempting state from a switch-on that failed until the switch
    // and the bridge agree again; a switch-on that worked leaves the bridge enabled.
    return aiBridge != nullptr && bridgeSwitchPacing.attempting && ! isAiBridgeOn (*aiBridge) && isAiBridgeEnabled();
}

void GlanzwerkProcessor::updateTrackProperties (const TrackProperties& properties)
{
    if (aiBridge != nullptr)
        setAiBridgeTrackName (*aiBridge, properties.name);
}

void GlanzwerkProcessor::serviceAiBridgeSwitch()
{
    if (aiBridge == nullptr)
        return;

    const auto decision = bridgeSwitchPacing.tick (isAiBridgeEnabled(), isAiBridgeOn (*aiBridge));

    if (decision.action != BridgeSwitchPacing::Action::none)
    {
        const bool on = decision.action == BridgeSwitchPacing::Action::switchOn;

        // A fresh spectrum for the client: the audio thread clears the display analyser at its next block.
        if (on)
            displayAnalyserResetRequest.store (true);

        switchAiBridge (*aiBridge, on, decision.logFailure);
    }

    displayAnalysisEnabled.store (isAiBridgeOn (*aiBridge) || curveViewOpen.load());
    setAiBridgeConfirmation (*aiBridge, isAiConfirmEnabled());
}
