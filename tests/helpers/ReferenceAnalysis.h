#pragma once

#include "WaitUntil.h"
#include "processor/GlanzwerkProcessor.h"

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
