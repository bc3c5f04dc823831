#pragma once

#include "WaitUntil.h"
#include "processor/GlanzwerkProcessor.h"

/** What only tests look at of the Match-EQ reference analysis. */
struct ReferenceAnalysisTestAccess
{
    /** Whether an analysis worker still holds the record it shares with the processor: false
        once every worker that was started has ended (a stuck one too, after its read returned). */
    static bool workersRunning (const GlanzwerkProcessor& processor) { return processor.referenceLoader.use_count() > 1; }
};

namespace testing_support
{
    /** Waits until the reference analysis that loadReference started has ended (with a curve or an
        error). The analysis runs on its own thread and needs no message loop. Returns false only
        when the watchdog time ran out first. */
    inline bool waitForReference (const GlanzwerkProcessor& processor, int watchdogMs = 60000)
    {
        return waitUntil ([&] { return ! processor.referenceLoading.load(); }, watchdogMs, 5);
    }
} // namespace testing_support
