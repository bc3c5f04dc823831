/*
 * Checks that the processor's audio callback neither allocates heap memory nor takes a pthread
 * mutex once prepareToPlay has run. Counting is switched on for the calling thread only around
 * each processBlock or processBlockBypassed call, so construction, parameter changes, file writing
 * and loading stay outside the count. The first test steps through feature states cumulatively
 * with one shared lambda, and the second starts crossfades and a reset while audio runs. The first
 * test checks the allocation counter and the lock counter against zero, and the second checks only
 * the growth of the allocation counter.
 */
#include "helpers/AllocationCounter.h"
#include "helpers/ProcessorRunner.h"
#include "helpers/ReferenceFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <pthread.h>

// This test executable counts every heap allocation (helpers/AllocationCounter.cpp) and every mutex
// taken on a thread while that thread asks for it: the audio path must neither allocate nor lock
// once prepared.
namespace
{
    namespace allocations = testing_support::allocations;
    // Incremented by the interposed pthread_mutex_lock below only while counting is on for the
    // locking thread, so locks taken by loader or other threads are ignored; atomic because any
    // thread may pass through the hook.
    std::atomic<int> locksSeen { 0 };
} // namespace

// Defined with C linkage in the test executable, so calls to pthread_mutex_lock resolve here ahead
// of the system library; the real function is reached through RTLD_NEXT, the next definition after
// this object in lookup order.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFunction = int (*) (pthread_mutex_t*);
    // A function-local static, so dlsym runs once, on the first lock taken in the process, and
    // later calls reuse the pointer.
    static const auto realLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

    // Counted before the real lock is taken, so a lock is recorded even if it would block.
    if (allocations::countedOnThisThread())
        locksSeen.fetch_add (1);

    // Every call is forwarded, so locking behaves exactly as without the hook.
    return realLock (mutex);
}

TEST (AudioPath, AllocatesAndLocksNothingOncePrepared)
{
    GlanzwerkProcessor processor;
    // The block size matches the 2048-sample buffer that run fills, so no block is longer than
    // what was prepared.
    processor.prepareToPlay (48000.0, 2048);

    // Every path of the callback: all modules on, comparison, sidechain reference, analysers,
    // display analysis, dither, assistant listening and fine-tune measuring.
    for (int m = 0; m < Modules::count; ++m)
        processor.setParameterValue (juce::String (moduleKeys[m]) + "_on", 1.0f);
    // Every EQ band is switched on with non-zero gain and range values.
    for (int band = 0; band < Modules::eqBandCount; ++band)
    {
        processor.setParameterValue (makeEqBandParamId (band, "used"), 1.0f);
        processor.setParameterValue (makeEqBandParamId (band, "gain"), 3.0f);
        processor.setParameterValue (makeEqBandParamId (band, "range"), -6.0f);
    }
    for (int k = 0; k < Modules::maxModuleBands; ++k)
    {
        processor.setParameterValue (makeModuleBandParamId ("exc", k, "drive"), 60.0f);
        processor.setParameterValue (makeModuleBandParamId ("imp", k, "punch"), 50.0f);
        processor.setParameterValue (makeModuleBandParamId ("img", k, "stereoize"), 50.0f);
        // Match gains are stored straight into the atomic array at every seventh index, not
        // through a parameter.
        processor.matchGainsDb[k * 7].store (3.0f);
    }
    for (auto* bands : { "dyn_bands", "imp_bands", "exc_bands", "img_bands" })
        processor.setParameterValue (bands, 4.0f);
    processor.setParameterValue ("max_gain", 12.0f);
    processor.setParameterValue ("dither", 3.0f);
    processor.setParameterValue ("compare", 1.0f);
    processor.setParameterValue ("ref_source", 1.0f);
    processor.displayAnalysisEnabled.store (true);

    // 0.5 s at 48 kHz is 24000 samples per channel, enough for the ten 2048-sample slices (20480
    // samples) that run cycles through with block % 10.
    const auto signal = testing_support::makeMusicLikeSignal (48000.0, 0.5);
    juce::AudioBuffer<float> buffer (2, 2048);
    juce::MidiBuffer midi;

    auto run = [&] (int blocks, bool bypassed = false)
    {
        for (int block = 0; block < blocks; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, (ch == 0 ? signal.left : signal.right).data() + (block % 10) * 2048, 2048);

            // Only the processing call is counted; the copy into the already sized buffer and the
            // loop itself stay outside.
            allocations::countOnThisThread (true);

            if (bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);

            allocations::countOnThisThread (false);
        }
    };

    // Each stage builds on the previous one without resetting: plain processing, assistant
    // listening, fine-tune measuring with a new generation, then reference listening with match
    // learning.
    run (10);
    processor.assistantState.store (GlanzwerkProcessor::assistantListening);
    run (5);
    processor.assistantState.store (GlanzwerkProcessor::assistantFineTune);
    processor.fineTuneGeneration.store (1);
    run (5);
    processor.setParameterValue ("ref_listen", 1.0f);
    processor.matchLearning.store (true);
    run (5);

    // The host's bypass: fading out of the chain, bypassed, and fading back in.
    run (3, true);
    run (3);

    // The file reference: a loaded song rendered with a pending seek, a loop region and the host lock.
    testing_support::TemporaryFolder folder;
    const auto song = folder.file ("Referenz.wav");
    // The file is written, loaded and waited for outside the counted region, so any allocations by
    // the loader do not count.
    ASSERT_TRUE (testing_support::writeAudioFile (song, 48000.0, 2, 48000, testing_support::sine (48000.0, 440.0, 0.5f)));
    processor.referencePlayer.load (song);
    ASSERT_TRUE (testing_support::waitForLoads (processor.referencePlayer));
    ASSERT_EQ (processor.referencePlayer.numTracks(), 1);
    processor.setParameterValue ("ref_source", 0.0f);
    processor.setParameterValue ("ref_loop", 1.0f);
    // The seek and the loop region are set before the next run, so the first counted block meets a
    // pending seek.
    processor.referencePlayer.seekSeconds.store (0.5);
    processor.referencePlayer.loopStart.store (0.2);
    processor.referencePlayer.loopEnd.store (0.8);
    run (5);
    // Five blocks run without the host lock and five with it, so both paths are covered.
    processor.setParameterValue ("ref_lock", 1.0f);
    run (5);

    // counted() is cumulative over the whole test, so one allocation in any counted block fails
    // it.
    EXPECT_EQ (allocations::counted(), 0);
    EXPECT_EQ (locksSeen.load(), 0);
}

TEST (AudioPath, CrossfadesAndResetAllocateNothing)
{
    GlanzwerkProcessor processor;
    processor.prepareToPlay (48000.0, 2048);
    for (int m = 0; m < Modules::count; ++m)
        processor.setParameterValue (juce::String (moduleKeys[m]) + "_on", 1.0f);
    processor.setParameterValue (makeEqBandParamId (0, "used"), 1.0f);
    for (int k = 0; k < Modules::maxModuleBands; ++k)
        processor.setParameterValue (makeModuleBandParamId ("exc", k, "drive"), 40.0f);

    const auto signal = testing_support::makeMusicLikeSignal (48000.0, 0.5);
    juce::AudioBuffer<float> buffer (2, 2048);
    juce::MidiBuffer midi;
    // Snapshot of the counter, so only allocations made in this test's counted blocks are
    // compared.
    const int before = allocations::counted();

    // Every kind of crossfade starts while the music plays: band counts, a filter type and slope,
    // gains and module switches, each followed by blocks long enough for the crossfade to end.
    for (int round = 0; round < 6; ++round)
    {
        // Band counts cycle 1, 2, 3, 4, 1, 2 across the six rounds, while type (round % 5) and
        // slope (round % 6) also change every round, so each round starts new crossfades.
        const auto bands = (float) (1 + round % 4);
        for (auto* id : { "dyn_bands", "imp_bands", "exc_bands", "img_bands" })
            processor.setParameterValue (id, bands);
        processor.setParameterValue (makeEqBandParamId (0, "type"), (float) (round % 5));
        processor.setParameterValue (makeEqBandParamId (0, "slope"), (float) (round % 6));
        processor.setParameterValue (makeModuleBandParamId ("dyn", 0, "gain"), round % 2 == 0 ? 6.0f : 0.0f);
        processor.setParameterValue ("bass_gain", round % 2 == 0 ? 6.0f : 0.0f);
        for (int m = 0; m < Modules::count; ++m)
            processor.setParameterValue (juce::String (moduleKeys[m]) + "_on", (m + round) % 3 != 0 ? 1.0f : 0.0f);

        for (int block = 0; block < 3; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, (ch == 0 ? signal.left : signal.right).data() + ((round + block) % 10) * 2048, 2048);

            allocations::countOnThisThread (true);
            processor.processBlock (buffer, midi);
            // reset runs inside the counted region right after the second block of round 3, so
            // reset itself must not allocate and the next block starts from the reset state.
            if (round == 3 && block == 1)
                processor.reset();
            allocations::countOnThisThread (false);
        }
    }

    EXPECT_EQ (allocations::counted() - before, 0);
}
