#include "processor/GlanzwerkProcessor.h"

#include "processor/ReferenceAnalysis.h"

#include <mutex>
#include <thread>

bool GlanzwerkProcessor::loadReference (const juce::File& file)
{
    // A new request supersedes one still running: the user's latest choice counts, and a worker
    // stuck in a read on a share that stopped answering must not keep every later one out.
    juce::uint64 request = 0;

    {
        const std::lock_guard<std::mutex> guard (referenceLoader->mutex);
        request = ++referenceLoader->latestRequest;
        referenceLoading.store (true);

        const juce::ScopedLock lock (referenceLock);
        referenceError.clear();
    }

    try
    {
        std::thread ([shared = referenceLoader, file, request] {
            juce::ScopedNoDenormals noDenormals;
            auto* loader = shared.get(); // lives as long as shared
            const auto superseded = [loader, request] { return ! loader->alive.load() || loader->latestRequest.load() != request; };
            juce::String error;
            const auto analysis = analyseReferenceAudio (file, superseded, &error);

            const std::lock_guard<std::mutex> guard (shared->mutex);

            if (auto* processor = shared->processor; processor != nullptr && shared->latestRequest.load() == request)
            {
                processor->storeReferenceAnalysis (analysis, error);
                processor->referenceLoading.store (false);
            }
        }).detach();
    }
    catch (const std::exception&)
    {
        const std::lock_guard<std::mutex> guard (referenceLoader->mutex);

        if (referenceLoader->latestRequest.load() == request)
        {
            const juce::ScopedLock lock (referenceLock);
            referenceError = juce::String::fromUTF8 ("Analyse fehlgeschlagen: ") + file.getFileName();
            referenceLoading.store (false);
        }

        return false;
    }

    return true;
}

void GlanzwerkProcessor::storeReferenceAnalysis (const std::optional<ReferenceAnalysis>& analysis, const juce::String& error)
{
    // An unreadable, empty or implausible file changes nothing but the error; a stopped analysis
    // (the processor going away, or a newer request) never reaches here.
    if (! analysis.has_value())
    {
        const juce::ScopedLock lock (referenceLock);
        referenceError = juce::String::fromUTF8 ("Analyse fehlgeschlagen: ") + error;
        return;
    }

    {
        const juce::ScopedLock lock (referenceLock);
        referenceCurveDb = analysis->curveDb;
        referenceLufs = analysis->lufs;
        referenceName = analysis->name;
        referenceValid = true;
    }

    matchStateDirty.store (true);
    matchTargetDirty.store (true);
}

void GlanzwerkProcessor::detachReferenceLoader()
{
    // A worker holding the mutex is storing its result (a few copies); one stuck in a read holds nothing.
    referenceLoader->alive.store (false);
    const std::lock_guard<std::mutex> guard (referenceLoader->mutex);
    referenceLoader->processor = nullptr;
}

void GlanzwerkProcessor::supersedeReferenceAnalysis()
{
    // Counted up under the mutex the worker stores under: a result of an earlier request, even
    // one whose read returns only now, is thrown away.
    const std::lock_guard<std::mutex> guard (referenceLoader->mutex);
    ++referenceLoader->latestRequest;
    referenceLoading.store (false);
}

void GlanzwerkProcessor::clearReference()
{
    supersedeReferenceAnalysis();

    {
        const juce::ScopedLock lock (referenceLock);
        referenceValid = false;
        referenceName.clear();
        referenceError.clear();
    }

    matchStateDirty.store (true);
    matchTargetDirty.store (true);
}

BandCurve GlanzwerkProcessor::getMatchReferenceCurve() const
{
    const juce::ScopedLock lock (referenceLock);
    return referenceCurveDb;
}

BandCurve GlanzwerkProcessor::getMatchSourceCurve() const
{
    const juce::ScopedLock lock (referenceLock);
    return sourceCurveDb;
}

float GlanzwerkProcessor::getReferenceLufs() const
{
    const juce::ScopedLock lock (referenceLock);
    return referenceLufs;
}

juce::String GlanzwerkProcessor::getReferenceError() const
{
    const juce::ScopedLock lock (referenceLock);
    return referenceError;
}

juce::String GlanzwerkProcessor::getReferenceName() const
{
    const juce::ScopedLock lock (referenceLock);
    return referenceName;
}

bool GlanzwerkProcessor::isReferenceValid() const
{
    const juce::ScopedLock lock (referenceLock);
    return referenceValid;
}

bool GlanzwerkProcessor::isSourceValid() const
{
    const juce::ScopedLock lock (referenceLock);
    return sourceValid;
}
