/*
 * Tests how the processor learns a source curve for its Match-EQ, and how that curve and a loaded
 * reference turn into bell gains. The MatchLearning fixture prepares a processor at 48 kHz with
 * 1000-sample host blocks and moves the Match module to the front of the chain. learn() shows the
 * order the processor needs: start, audio through the callback, stop, at least one further chunk
 * of audio, then a timer tick that takes the finished learning over into the source curve and the
 * "MATCH" child of the state tree. Further tests check the minimum length, a stop with no audio
 * running, gains that follow parameter changes, and the assistant context.
 */
#include "helpers/ProcessorRunner.h"
#include "helpers/ReferenceAnalysis.h"
#include "helpers/ReferenceFiles.h"

#include "processor/BandValues.h"
#include "processor/MatchCorrection.h"

#include <gtest/gtest.h>

namespace match_learning_test
{
using namespace testing_support;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int hostBlock = 1000; // not a multiple of the 512-sample chunks

    // 0.01 s rounds to 480 samples, less than one host block. This is enough to run one more chunk
    // after a stop.
    StereoSignal silence (double seconds)
    {
        const auto length = (size_t) std::lround (rate * seconds);
        return { std::vector<float> (length), std::vector<float> (length) };
    }

    // A fresh analyser run over the whole signal at once gives the curve that the learned curve
    // must match.
    BandCurve analyse (const StereoSignal& signal)
    {
        ThirdOctaveAnalyser analyser;
        analyser.prepare (rate);
        analyser.process (signal.left.data(), signal.right.data(), signal.size());
        return analyser.getBandLevelsDb();
    }

    struct MatchLearning : ::testing::Test
    {
        GlanzwerkProcessor processor;

        MatchLearning()
        {
            processor.prepareToPlay (rate, hostBlock);

            // The Match-EQ first in the chain: it learns the input as it arrives.
            const int order[Modules::count] = { Modules::match, Modules::eq, 2, 3, 4, 5, 6, 7, 8 };
            // Match first, EQ second, then modules 2 to 8 in their places, so what reaches the
            // Match position is the unprocessed input.
            processor.applyOrder (order);
        }

        /** Learns from the signal through the audio callback; the stop is taken by the next chunk. */
        void learn (const StereoSignal& signal)
        {
            processor.startMatchLearning();
            process (processor, signal, hostBlock);
            processor.stopMatchLearning();
            process (processor, silence (0.01), hostBlock);
            // This tick takes over what the audio thread finished: it sets the source curve and
            // its valid flag and writes both to the state tree.
            processor.timerCallback();
        }

        // Takes a snapshot of the atomic bell gains, so the tests can compare all of them in one
        // expectation.
        std::array<float, MatchEqModule::bellCount> gains() const
        {
            std::array<float, MatchEqModule::bellCount> values {};

            for (int i = 0; i < MatchEqModule::bellCount; ++i)
                values[(size_t) i] = processor.matchGainsDb[i].load();

            return values;
        }
    };

    void expectCurvesNear (const BandCurve& actual, const BandCurve& expected, float tolerance, const char* what)
    {
        for (int i = 0; i < bandCurveSize; ++i)
            EXPECT_NEAR (actual[(size_t) i], expected[(size_t) i], tolerance) << what << ", band " << i;
    }
} // namespace

TEST_F (MatchLearning, TheLearnedCurveIsTheThirdOctaveAnalysisOfWhatReachedTheMatchPosition)
{
    const auto music = makeMusicLikeSignal (rate, 3.0, 7);
    learn (music);

    // Both flags are down after the tick, so nothing is left pending.
    EXPECT_FALSE (processor.matchLearning.load());
    EXPECT_FALSE (processor.matchLearnStopRequest.load());
    EXPECT_TRUE (processor.isSourceValid());
    expectCurvesNear (processor.getMatchSourceCurve(), analyse (music), 1e-3f, "learned curve");

    // The tick that took the learning over wrote it to the state tree.
    const auto match = processor.apvts.state.getChildWithName ("MATCH");
    ASSERT_TRUE (match.isValid());
    EXPECT_TRUE ((bool) match.getProperty ("srcValid"));
    // The state keeps the curve as text. The expected value rounds band 20 to hundredths, so exact
    // equality holds only if the text carries two decimals.
    EXPECT_EQ (parseBandValues (match.getProperty ("src").toString())[20], std::round (processor.getMatchSourceCurve()[20] * 100.0f) / 100.0f);
}

TEST_F (MatchLearning, LearningOfOneSecondOrLessKeepsThePreviousCurve)
{
    process (processor, silence (0.1), hostBlock);

    // 0.9 s is 43200 samples, under the one-second minimum, so this learning is dropped.
    learn (makeSine (rate, 0.9, 440.0, 0.5f));
    EXPECT_FALSE (processor.isSourceValid()) << "0.9 s on a fresh instance";

    const auto music = makeMusicLikeSignal (rate, 2.0, 3);
    learn (music);
    ASSERT_TRUE (processor.isSourceValid());

    // A second learning that is too short must leave the 2 s curve learned before it unchanged.
    learn (makeSine (rate, 0.9, 440.0, 0.5f));
    EXPECT_TRUE (processor.isSourceValid());
    expectCurvesNear (processor.getMatchSourceCurve(), analyse (music), 1e-3f, "kept curve");
}

TEST_F (MatchLearning, AStopWhileNoAudioRunsCompletesOnTheNinthTick)
{
    processor.startMatchLearning();
    // No audio runs between start and stop, so no chunk takes the stop; only the timer ticks can
    // end the learning.
    processor.stopMatchLearning();

    // The first eight ticks leave both the learning flag and the stop request set.
    for (int tick = 1; tick <= 8; ++tick)
    {
        processor.timerCallback();
        ASSERT_TRUE (processor.matchLearning.load()) << "tick " << tick;
        ASSERT_TRUE (processor.matchLearnStopRequest.load()) << "tick " << tick;
    }

    processor.timerCallback();
    EXPECT_FALSE (processor.matchLearning.load());
    EXPECT_FALSE (processor.matchLearnStopRequest.load());
    // The ninth tick both completes the learning and takes it over, so no done flag is left
    // waiting.
    EXPECT_FALSE (processor.matchLearnDone.load()) << "taken over in the same tick";
    EXPECT_FALSE (processor.isSourceValid()) << "nothing was heard";
    EXPECT_TRUE (processor.apvts.state.getChildWithName ("MATCH").isValid()) << "written in the same tick";
    EXPECT_FALSE ((bool) processor.apvts.state.getChildWithName ("MATCH").getProperty ("srcValid"));

    // A stop without a learning running asks for nothing.
    processor.stopMatchLearning();
    // With no learning running, a stop must not leave a request that a later learning would see.
    EXPECT_FALSE (processor.matchLearnStopRequest.load());
}

TEST_F (MatchLearning, GainsAreTheFitOfTheCorrectionAndFollowEveryChangeAtTheNextTick)
{
    const auto music = makeMusicLikeSignal (rate, 3.0, 5);

    // Without both curves nothing is corrected.
    processor.timerCallback();
    // Neither a source nor a reference is set yet, so the correction is all zeros.
    EXPECT_EQ (processor.computeMatchCorrection(), BandCurve {});
    learn (music);
    EXPECT_EQ (processor.computeMatchCorrection(), BandCurve {}) << "source only";
    // A learned source without a reference still yields zero gains.
    EXPECT_EQ (gains(), BandCurve {});

    // A brighter reference: the same music with a strong 3 kHz tone and no low noise.
    testing_support::TemporaryFolder folder;
    const auto brighter = makeMusicLikeSignal (rate, 3.0, 9);
    const auto file = testing_support::writeAudioFileIn (folder, "hell.wav", rate, 2, brighter.size(), [&] (int channel, juce::int64 i)
                                       {
                                           const auto& samples = channel == 0 ? brighter.left : brighter.right;
                                           // Different music at half level, plus a 3 kHz sine at
                                           // amplitude 0.1 on both channels.
                                           return 0.5f * samples[(size_t) i] + 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * (double) i / rate);
                                       });
    ASSERT_TRUE (processor.loadReference (file));
    ASSERT_TRUE (testing_support::waitForReference (processor));
    ASSERT_TRUE (processor.isReferenceValid());
    // A newly loaded reference marks the target as dirty, so the next tick recomputes the gains.
    EXPECT_TRUE (processor.matchTargetDirty.load());

    const auto reference = processor.getMatchReferenceCurve();
    const auto source = processor.getMatchSourceCurve();

    struct Step { float amount, smooth; };
    // Each pair is set, then one tick is run, so each change must show by the very next tick.
    const Step steps[] = { { 75.0f, 50.0f }, { 100.0f, 0.0f }, { 40.0f, 100.0f } };

    for (const auto& step : steps)
    {
        processor.setParameterValue ("match_amount", step.amount);
        processor.setParameterValue ("match_smooth", step.smooth);
        processor.timerCallback();

        // The same correction computed directly from the processor's two curves at 48 kHz must
        // match exactly what the processor computed.
        const auto correction = matchCorrection (reference, source, step.amount, step.smooth, rate);
        EXPECT_EQ (processor.computeMatchCorrection(), correction) << step.amount << " % / " << step.smooth << " %";
        EXPECT_GT (*std::max_element (correction.begin(), correction.end()), 1.0f) << "the tone asks for a boost";
        // The gains must be exactly the bell fit of that correction.
        EXPECT_EQ (gains(), fitMatchEqGains (correction, rate)) << step.amount << " % / " << step.smooth << " %";
    }

    processor.setParameterValue ("match_amount", 0.0f);
    processor.timerCallback();
    // An amount of 0 gives zero gains, even with both curves present.
    EXPECT_EQ (gains(), BandCurve {}) << "amount 0";

    processor.setParameterValue ("match_amount", 100.0f);
    processor.timerCallback();
    processor.clearReference();
    // Clearing the reference then ticking once resets its name, its valid flag and all gains.
    processor.timerCallback();
    EXPECT_FALSE (processor.isReferenceValid());
    EXPECT_EQ (processor.getReferenceName(), "");
    EXPECT_EQ (gains(), BandCurve {}) << "reference cleared";
}

TEST_F (MatchLearning, TheAssistantSeesTheReference)
{
    // A fresh processor reports no reference to the assistant.
    EXPECT_FALSE (processor.getAssistantContext().hasReference);

    testing_support::TemporaryFolder folder;
    // A 2 s mono 500 Hz sine at amplitude 0.3.
    const auto file = testing_support::writeAudioFileIn (folder, "ref.wav", rate, 1, (int) rate * 2, [] (int, juce::int64 i)
                                       { return 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 500.0 * (double) i / rate); });
    ASSERT_TRUE (processor.loadReference (file));
    ASSERT_TRUE (testing_support::waitForReference (processor));

    const auto context = processor.getAssistantContext();
    EXPECT_TRUE (context.hasReference);
    // The context carries the same curve and loudness that the processor's own getters return.
    EXPECT_EQ (context.referenceCurve, processor.getMatchReferenceCurve());
    EXPECT_EQ (context.referenceLufs, processor.getReferenceLufs());
}
} // namespace match_learning_test
