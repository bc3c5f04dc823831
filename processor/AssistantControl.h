#pragma once

#include "assistant/AssistantRecords.h"
#include "assistant/TargetCurve.h"
#include "assistant/ToneTargets.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace targets
{
    class Builder;
}

// The mastering assistant's run and the target curves it works towards, as the editor's overlays
// and the AI bridge use them; message thread unless said otherwise. The audio thread listens in
// state 1 and moves it to 2; the processor's timer evaluates in state 2 and fine-tunes the output
// in state 3.
class AssistantControl
{
public:
    enum AssistantState { assistantIdle = 0, assistantListening = 1, assistantMeasured = 2, assistantFineTune = 3, assistantDone = 4 };

    /** Where the run is (any thread reads). */
    std::atomic<int> assistantState { assistantIdle };
    /** How far listening has come, 0 … 1 (any thread reads). */
    std::atomic<float> assistantProgress { 0.0f };

    /** Begins listening; ignored while listening or waiting for the evaluation. */
    virtual void startAssistant() = 0;
    /** Back to idle from any state; parameters already set stay as they are. */
    virtual void cancelAssistant() = 0;
    /** Listening ends after 3 s of music instead of 15 s. */
    virtual void finishListeningEarly() = 0;
    /** Report lines of the last run (a copy). */
    virtual juce::StringArray getAssistantLog() const = 0;
    /** The recipe last applied (a copy). */
    virtual AssistantRecipe getAssistantRecipe() const = 0;
    /** The user's targets from ast_loud, ast_tone and ast_intensity. */
    virtual AssistantContext getAssistantContext() const = 0;
    /** Resets the modules and the chain order, sets every setting of the recipe as one host gesture
        each (ids without a parameter are skipped) and keeps the recipe and its report. */
    virtual void applyAssistantResult (const AssistantRecipe& recipe) = 0;

    /** The Tonbalance target in dB on the octave grid for the current bal_target. */
    virtual std::array<float, octaveBandCount> getTonalBalanceTarget() const = 0;

    /** Keeps the curve without its songs (song count and figures stay) as the own target curve
        and writes it to the state child ZIELKURVE. */
    virtual void setOwnTargetCurve (const targets::Curve& curve) = 0;
    /** Copies the own target curve into out when there is one; false (out unchanged) otherwise. */
    virtual bool getOwnTargetCurve (targets::Curve& out) const = 0;

    /** Learns target curves from song folders on its own thread for the processor's lifetime. */
    virtual targets::Builder& targetCurveBuilder() = 0;

protected:
    ~AssistantControl() = default;
};
