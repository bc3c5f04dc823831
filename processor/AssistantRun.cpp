#include "processor/GlanzwerkProcessor.h"

#include "assistant/AssistantRecipe.h"
#include "processor/AssistantEvaluation.h"

// One run of the mastering assistant: start and cancel, the evaluation of the listening window,
// the application of the recipe and the output fine-tune. The audio thread listens (state 1) and
// measures the output during the fine-tune (state 3); everything here runs on the message thread
// except resetListeningWindow.

void GlanzwerkProcessor::startAssistant()
{
    const int state = assistantState.load();

    if (state == assistantListening || state == assistantMeasured)
        return;

    // The listening window belongs to the audio thread: a new generation asks it to start afresh
    // at its next chunk instead of the message thread clearing what the audio thread may still use.
    assistantState.store (assistantIdle);
    assistantRunGeneration.fetch_add (1);
    assistantQuickFinish.store (false);
    assistantProgress.store (0.0f);

    {
        const juce::ScopedLock lock (assistantLock);
        assistantLog.clear();
    }

    assistantState.store (assistantListening);
}

void GlanzwerkProcessor::cancelAssistant()
{
    assistantState.store (assistantIdle);
}

void GlanzwerkProcessor::finishListeningEarly()
{
    assistantQuickFinish.store (true);
}

juce::StringArray GlanzwerkProcessor::getAssistantLog() const
{
    const juce::ScopedLock lock (assistantLock);
    return assistantLog;
}

AssistantRecipe GlanzwerkProcessor::getAssistantRecipe() const
{
    const juce::ScopedLock lock (assistantLock);
    return assistantRecipe;
}

AssistantContext GlanzwerkProcessor::getAssistantContext() const
{
    AssistantContext context;
    context.loudnessChoice = (int) apvts.getRawParameterValue ("ast_loud")->load();
    context.toneChoice = (int) apvts.getRawParameterValue ("ast_tone")->load();
    context.intensity = apvts.getRawParameterValue ("ast_intensity")->load() * 0.01f;

    {
        const juce::ScopedLock lock (referenceLock);
        context.hasReference = referenceValid;
        context.referenceCurve = referenceCurveDb;
        context.referenceLufs = referenceLufs;
    }

    fillOwnTargetContext (context);
    return context;
}

void GlanzwerkProcessor::applyAssistantResult (const AssistantRecipe& recipe)
{
    resetParametersForAssistant();

    const int naturalOrder[Modules::count] = { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    applyOrder (naturalOrder);

    // setParameterValue skips ids without a parameter.
    for (const auto& setting : recipe.settings)
        setParameterValue (setting.id, setting.value);

    const juce::ScopedLock lock (assistantLock);
    assistantRecipe = recipe;
    assistantLog = recipe.report;
}

//==============================================================================
void GlanzwerkProcessor::resetListeningWindow()
{
    assistantAnalyser.reset();
    assistantMeter.reset();
    assistantCrossover.reset();

    for (int b = 0; b < 3; ++b)
        assistantMidEnergy[b] = assistantSideEnergy[b] = 0.0;

    assistantPeak = 0.0;
    assistantSumSquares = 0.0;
    assistantSamples = 0;
    assistantPeriodFill = 0;
}

//==============================================================================
void GlanzwerkProcessor::serviceAssistant()
{
    switch (assistantState.load())
    {
        case assistantMeasured: evaluateListeningWindow(); break;
        case assistantFineTune: fineTuneOutput(); break;
        default: break;
    }
}

void GlanzwerkProcessor::evaluateListeningWindow()
{
    // The audio thread may have finished the window of a run cancelled meanwhile; that window
    // holds the old run's music, so the new run goes on listening from its own start.
    if (assistantMeasuredGeneration.load() != assistantRunGeneration.load())
    {
        assistantState.store (assistantListening);
        return;
    }

    // In state 2 the audio thread leaves the listening window alone.
    ListeningTotals totals;

    for (int b = 0; b < 3; ++b)
    {
        totals.midEnergy[b] = assistantMidEnergy[b];
        totals.sideEnergy[b] = assistantSideEnergy[b];
    }

    totals.peak = assistantPeak;
    totals.sumSquares = assistantSumSquares;
    totals.samples = assistantSamples;

    const auto measurement = makeAssistantMeasurement (assistantAnalyser.getBandLevelsDb(), assistantMeter.integratedLufs,
                                                       totals, sampleRate);
    applyAssistantResult (buildAssistantRecipe (measurement, getAssistantContext(), sampleRate));

    fineTuneSteps = 0;
    fineTuneWaitTicks = 0;
    fineTuneGeneration.fetch_add (1);
    assistantProgress.store (0.0f);
    assistantState.store (assistantFineTune);
}

void GlanzwerkProcessor::fineTuneOutput()
{
    // Readings of an older generation were taken before the last gain change.
    const int generation = fineTuneGeneration.load();
    const int blocks = fineTuneResultGeneration.load() == generation ? fineTuneBlocks.load() : 0;
    assistantProgress.store (juce::jlimit (0.0f, 1.0f, (float) blocks / (float) AssistantFineTune::blocksNeeded));

    float target;
    {
        const juce::ScopedLock lock (assistantLock);
        target = assistantRecipe.targetLufs;
    }

    if (blocks < AssistantFineTune::blocksNeeded)
    {
        // An output below the loudness gate never fills the reading, and a stopped host sends no
        // audio at all: the run must end all the same.
        if (++fineTuneWaitTicks > AssistantFineTune::maxWaitTicks)
            finishFineTune (makeFineTuneTooQuietLine (target));

        return;
    }

    const auto out = fineTuneLufs.load();
    const auto gain = AssistantFineTune::nextGainDb (out, target, parameterPointers->maxGain->load(), fineTuneSteps);

    if (! gain.has_value())
    {
        finishFineTune (makeFineTuneReportLine (out, target));
        return;
    }

    setParameterValue ("max_gain", *gain);
    ++fineTuneSteps;
    fineTuneWaitTicks = 0;
    fineTuneGeneration.fetch_add (1);
}

void GlanzwerkProcessor::finishFineTune (const juce::String& reportLine)
{
    {
        const juce::ScopedLock lock (assistantLock);
        assistantLog.add (reportLine);
    }

    assistantState.store (assistantDone);
}
