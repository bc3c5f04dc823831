#include "helpers/GestureRecorder.h"
#include "helpers/ProcessorRunner.h"

#include "assistant/AssistantRecipe.h"
#include "processor/AssistantEvaluation.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace testing_support;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int tickSamples = 3168; // 66 ms at 48 kHz: one timer tick per host block keeps audio and timer in step

    using State = GlanzwerkProcessor::AssistantState;

    // Plays host blocks of one tick's length into a processor, as a running host with the
    // processor's timer would: music looped from a signal, or silence.
    struct Host
    {
        GlanzwerkProcessor& processor;
        const StereoSignal& music;
        size_t position = 0;
        juce::AudioBuffer<float> buffer { 2, tickSamples };
        juce::MidiBuffer midi;
        LoudnessMeter outputMeter; // measures the processor's output while measuringOutput is set
        bool measuringOutput = false;
        std::vector<int> statesSeen;

        Host (GlanzwerkProcessor& p, const StereoSignal& signal) : processor (p), music (signal) { outputMeter.prepare (rate); }

        void block (bool silent)
        {
            for (int i = 0; i < tickSamples; ++i, position = (position + 1) % music.left.size())
            {
                buffer.setSample (0, i, silent ? 0.0f : music.left[position]);
                buffer.setSample (1, i, silent ? 0.0f : music.right[position]);
            }

            processor.processBlock (buffer, midi);
            noteState();

            if (measuringOutput)
                outputMeter.process (buffer.getReadPointer (0), buffer.getReadPointer (1), tickSamples);
        }

        void tick()
        {
            processor.timerCallback();
            noteState();
        }

        void noteState()
        {
            const int state = processor.assistantState.load();

            if (statesSeen.empty() || statesSeen.back() != state)
                statesSeen.push_back (state);
        }

        /** Plays blocks (music or silence), ticking after each when ticking, until done holds or
            seconds of audio have passed. Returns whether done held. */
        bool play (double seconds, bool silent, bool ticking, const std::function<bool()>& done = [] { return false; })
        {
            for (int blocks = (int) std::ceil (seconds * rate / tickSamples); blocks > 0; --blocks)
            {
                block (silent);

                if (ticking)
                    tick();

                if (done())
                    return true;
            }

            return done();
        }

        bool playMusicUntilState (int state, double maxSeconds, bool ticking = true)
        {
            return play (maxSeconds, false, ticking, [this, state] { return processor.assistantState.load() == state; });
        }
    };

    struct AssistantRun : ::testing::Test
    {
        AssistantRun() { processor.prepareToPlay (rate, tickSamples); }

        float value (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }
        int state() { return processor.assistantState.load(); }

        const StereoSignal music = makeMusicLikeSignal (rate, 20.0);
        GlanzwerkProcessor processor;
        Host host { processor, music };
    };

    // The last value the recipe gives each id.
    std::map<juce::String, float> finalRecipeValues (const AssistantRecipe& recipe)
    {
        std::map<juce::String, float> values;

        for (const auto& setting : recipe.settings)
            values[setting.id] = setting.value;

        return values;
    }
} // namespace

TEST_F (AssistantRun, ListensAppliesTheRecipeAndBringsTheOutputToTheTarget)
{
    const int reversed[] = { 8, 7, 6, 5, 4, 3, 2, 1, 0 };
    processor.applyOrder (reversed);
    processor.setParameterValue ("ast_loud", 2.0f); // "Laut (-9 LUFS)": not the recipe's default target
    processor.setParameterValue ("out_gain", -3.0f); // the recipe does not know it: only the fine-tune can make up for it
    GestureRecorder recorder;
    processor.addListener (&recorder);

    processor.startAssistant();
    ASSERT_TRUE (host.playMusicUntilState (State::assistantDone, 60.0));
    processor.removeListener (&recorder);

    EXPECT_EQ (host.statesSeen, (std::vector<int> { State::assistantListening, State::assistantMeasured,
                                                    State::assistantFineTune, State::assistantDone }));

    // Every parameter the recipe names holds its value, as the parameter can hold it; max_gain
    // belongs to the fine-tune afterwards.
    const auto recipe = processor.getAssistantRecipe();
    ASSERT_FALSE (recipe.settings.empty());
    EXPECT_EQ (recipe.targetLufs, -9.0f);

    for (const auto& [id, wanted] : finalRecipeValues (recipe))
    {
        auto* parameter = processor.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;

        if (id == "max_gain")
            continue;

        const auto& range = parameter->getNormalisableRange();
        EXPECT_NEAR (value (id), range.snapToLegalValue (wanted), 1e-4f * (range.end - range.start)) << id;
    }

    EXPECT_EQ (processor.getOrder(), (std::array<int, 9> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));

    // The host saw every write as its own gesture.
    EXPECT_EQ (recorder.firstEventOutsideAOneWriteGesture(), "");
    EXPECT_GE (recorder.writes(), (int) recipe.settings.size());

    // The report is the recipe's, closed by the fine-tune line.
    const auto log = processor.getAssistantLog();
    ASSERT_EQ (log.size(), recipe.report.size() + 1);
    EXPECT_TRUE (log[log.size() - 1].startsWith ("Feinabstimmung: Ausgang ")) << log[log.size() - 1];
    EXPECT_TRUE (log[log.size() - 1].endsWith ("(Ziel " + juce::String (recipe.targetLufs, 1) + ")")) << log[log.size() - 1];

    // What the host hears from now on meets the target.
    host.measuringOutput = true;
    host.play (6.0, false, true);
    EXPECT_NEAR (host.outputMeter.integratedLufs, recipe.targetLufs, 0.5f);
    EXPECT_EQ (state(), State::assistantDone);
}

TEST_F (AssistantRun, CancelInEveryStateReturnsToIdleAndANewStartListensAfresh)
{
    GestureRecorder recorder;
    processor.addListener (&recorder);

    // Listening: a second start does not restart the window; cancelling stops counting.
    processor.startAssistant();
    host.play (2.0, false, true);
    const auto progressAfterTwoSeconds = processor.assistantProgress.load();
    EXPECT_NEAR (progressAfterTwoSeconds, 2.0f / 15.0f, 0.01f);
    processor.startAssistant();
    host.play (1.0, false, true);
    EXPECT_NEAR (processor.assistantProgress.load(), 3.0f / 15.0f, 0.01f);

    processor.cancelAssistant();
    host.play (1.0, false, true);
    EXPECT_EQ (state(), State::assistantIdle);

    // A new start measures only what it hears itself.
    processor.startAssistant();
    EXPECT_EQ (processor.assistantProgress.load(), 0.0f);
    host.play (1.0, false, true);
    EXPECT_NEAR (processor.assistantProgress.load(), 1.0f / 15.0f, 0.01f);

    // Measured, waiting for the timer: cancelling means the measurement is never applied.
    processor.finishListeningEarly();
    ASSERT_TRUE (host.playMusicUntilState (State::assistantMeasured, 5.0, false));
    processor.cancelAssistant();
    host.tick();
    host.play (1.0, false, true);
    EXPECT_EQ (state(), State::assistantIdle);
    EXPECT_EQ (recorder.writes(), 0);
    EXPECT_TRUE (processor.getAssistantLog().isEmpty());

    // Fine-tuning: cancelling leaves the recipe as applied and takes no further step.
    processor.startAssistant();
    processor.finishListeningEarly();
    ASSERT_TRUE (host.playMusicUntilState (State::assistantFineTune, 5.0));
    const auto reportLines = processor.getAssistantLog().size();
    const auto gainAsApplied = value ("max_gain");
    recorder.events.clear();
    processor.cancelAssistant();
    host.play (6.0, false, true);
    EXPECT_EQ (state(), State::assistantIdle);
    EXPECT_EQ (recorder.writes(), 0);
    EXPECT_EQ (value ("max_gain"), gainAsApplied);
    EXPECT_EQ (processor.getAssistantLog().size(), reportLines);

    // Done: cancelling keeps the report readable until the next start.
    processor.startAssistant();
    processor.finishListeningEarly();
    ASSERT_TRUE (host.playMusicUntilState (State::assistantFineTune, 5.0));
    for (int ticks = 0; ticks <= AssistantFineTune::maxWaitTicks && state() != State::assistantDone; ++ticks)
        host.tick();
    ASSERT_EQ (state(), State::assistantDone);
    const auto finishedLog = processor.getAssistantLog();
    processor.cancelAssistant();
    host.play (1.0, false, true);
    EXPECT_EQ (state(), State::assistantIdle);
    EXPECT_EQ (processor.getAssistantLog(), finishedLog);

    processor.startAssistant();
    EXPECT_EQ (state(), State::assistantListening);
    EXPECT_TRUE (processor.getAssistantLog().isEmpty());
    processor.removeListener (&recorder);
}

TEST_F (AssistantRun, AWindowFinishedForACancelledRunIsNotEvaluatedForTheNextOne)
{
    processor.startAssistant();
    processor.finishListeningEarly();
    ASSERT_TRUE (host.playMusicUntilState (State::assistantMeasured, 5.0, false));

    // The user cancels and starts again while the audio thread is still finishing its chunk: its
    // move from listening to measured lands after the new start.
    processor.cancelAssistant();
    processor.startAssistant();
    processor.assistantState.store (State::assistantMeasured);

    GestureRecorder recorder;
    processor.addListener (&recorder);
    host.tick();
    processor.removeListener (&recorder);

    EXPECT_EQ (state(), State::assistantListening);
    EXPECT_EQ (recorder.writes(), 0);

    // The new run's window starts empty: one second heard is one second counted.
    host.play (1.0, false, true);
    EXPECT_NEAR (processor.assistantProgress.load(), 1.0f / 15.0f, 0.01f);
    EXPECT_EQ (state(), State::assistantListening);
}

TEST_F (AssistantRun, ListeningCountsOnlyMusic)
{
    processor.startAssistant();
    processor.finishListeningEarly();
    host.play (4.0, true, true);
    EXPECT_EQ (state(), State::assistantListening);
    EXPECT_EQ (processor.assistantProgress.load(), 0.0f);

    // Music that stops half-way through the window: the window waits for more.
    host.play (2.0, false, true);
    host.play (4.0, true, true);
    EXPECT_EQ (state(), State::assistantListening);
    EXPECT_NEAR (processor.assistantProgress.load(), 2.0f / 15.0f, 0.01f);

    processor.cancelAssistant();
    EXPECT_EQ (state(), State::assistantIdle);
}

TEST_F (AssistantRun, FineTuneEndsWhenTheOutputFallsSilentOrTheHostStopsSendingAudio)
{
    for (const bool hostSendsSilence : { true, false })
    {
        SCOPED_TRACE (hostSendsSilence ? "silence arrives" : "no audio arrives");
        processor.startAssistant();
        processor.finishListeningEarly();
        ASSERT_TRUE (host.playMusicUntilState (State::assistantFineTune, 5.0));
        const auto gainAsApplied = value ("max_gain");

        int ticks = 0;

        for (; ticks <= AssistantFineTune::maxWaitTicks + 1 && state() != State::assistantDone; ++ticks)
        {
            if (hostSendsSilence)
                host.block (true);

            host.tick();
        }

        ASSERT_EQ (state(), State::assistantDone);
        EXPECT_GT (ticks, AssistantFineTune::maxWaitTicks / 2); // it waited for music before giving up
        EXPECT_EQ (value ("max_gain"), gainAsApplied);

        const auto log = processor.getAssistantLog();
        EXPECT_EQ (log[log.size() - 1], makeFineTuneTooQuietLine (processor.getAssistantRecipe().targetLufs));
    }
}

TEST_F (AssistantRun, ApplyingARecipeResetsTheChainAndSkipsUnknownIds)
{
    processor.setParameterValue ("in_gain", -3.0f);
    processor.setParameterValue ("bass_on", 1.0f);
    processor.setParameterValue ("img_k2_width", 50.0f);
    const int reversed[] = { 8, 7, 6, 5, 4, 3, 2, 1, 0 };
    processor.applyOrder (reversed);

    AssistantRecipe recipe;
    recipe.settings = { { "eq_b2_used", 0.0f }, { "no_such_id", 5.0f }, { "eq_b2_used", 1.0f }, { "eq_b2_freq", 440.0f },
                        { "max_ceiling", -40.0f } };
    recipe.report = { "Erste Zeile", "Zweite Zeile" };
    recipe.targetLufs = -9.0f;

    GestureRecorder recorder;
    processor.addListener (&recorder);
    processor.applyAssistantResult (recipe);
    processor.removeListener (&recorder);

    EXPECT_EQ (recorder.firstEventOutsideAOneWriteGesture(), "");
    EXPECT_EQ (value ("in_gain"), -3.0f);          // the gains are the user's
    EXPECT_EQ (value ("bass_on"), 0.0f);           // back to the default
    EXPECT_EQ (value ("img_k2_width"), 0.0f);
    EXPECT_EQ (value ("eq_b2_used"), 1.0f);        // the later setting of an id wins
    EXPECT_NEAR (value ("eq_b2_freq"), 440.0f, 0.01f);
    EXPECT_EQ (value ("max_ceiling"), -6.0f);      // held to the parameter's range
    EXPECT_EQ (processor.getOrder(), (std::array<int, 9> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ (processor.getAssistantLog(), recipe.report);
    EXPECT_EQ (processor.getAssistantRecipe().targetLufs, -9.0f);
    EXPECT_EQ (state(), State::assistantIdle);     // applying alone starts no fine-tune
}

TEST_F (AssistantRun, ContextComesFromTheAssistantsOwnSettings)
{
    processor.setParameterValue ("ast_loud", 3.0f);
    processor.setParameterValue ("ast_tone", 8.0f);
    processor.setParameterValue ("ast_intensity", 72.0f);

    const auto context = processor.getAssistantContext();
    EXPECT_EQ (context.loudnessChoice, 3);
    EXPECT_EQ (context.toneChoice, 8);
    EXPECT_NEAR (context.intensity, 0.72f, 1e-6);
    EXPECT_FALSE (context.hasReference);
    EXPECT_FALSE (context.hasOwnCurve);
}

TEST_F (AssistantRun, TheTimerPublishesTheTonbalanceTargetOfTheChoice)
{
    for (int choice = 0; choice <= 8; ++choice)
    {
        processor.setParameterValue ("bal_target", (float) choice);
        processor.timerCallback();

        // Without a Match-EQ reference or an own target curve the first built-in target stands in.
        const int row = choice < toneTargetCount ? choice : 0;

        for (int k = 0; k < octaveBandCount; ++k)
            EXPECT_EQ (processor.parameterPointers->tonalBalanceTarget[k].load(), builtinToneCurves[row][k])
                << "choice " << choice << ", octave " << k;
    }
}

TEST_F (AssistantRun, ACurveToneWithoutItsCurveSetsTheEqualizerAndTheTonbalanceFromOneRow)
{
    // A flat measurement: the EQ correction is the target curve itself, turned upside down.
    AssistantMeasurement flat;
    flat.bandDb.fill (-20.0f);
    flat.lufs = -20.0f;
    flat.peakDb = -6.0f;
    flat.rmsDb = -20.0f;

    auto recipeFor = [this, &flat] (int tone)
    {
        auto context = processor.getAssistantContext();
        context.toneChoice = tone;
        return buildAssistantRecipe (flat, context, rate);
    };

    const auto balanced = recipeFor (fallbackToneRow);
    ASSERT_NE (balanced.correctionDb, recipeFor (6).correctionDb) << "the rows must differ for this test to tell them apart";

    for (int tone : { 7, 8 })
    {
        processor.setParameterValue ("ast_tone", (float) tone);
        const auto recipe = buildAssistantRecipe (flat, processor.getAssistantContext(), rate);

        // The equalizer's correction comes from the fallback row …
        EXPECT_EQ (recipe.correctionDb, balanced.correctionDb) << tone;
        EXPECT_EQ (recipe.eqCurveDb, balanced.eqCurveDb) << tone;

        // … and so does the Tonbalance target that the applied recipe selects.
        processor.applyAssistantResult (recipe);
        processor.timerCallback();
        EXPECT_EQ (value ("bal_target"), (float) tone);

        for (int k = 0; k < octaveBandCount; ++k)
            EXPECT_EQ (processor.parameterPointers->tonalBalanceTarget[k].load(), builtinToneCurves[fallbackToneRow][k])
                << tone << ", octave " << k;

        // The report says that the fallback stood in.
        const auto log = processor.getAssistantLog();
        EXPECT_TRUE (log.joinIntoString ("\n").contains ("zur Zielkurve Ausgewogen (ersatzweise, keine ")) << log.joinIntoString ("\n");
    }
}
