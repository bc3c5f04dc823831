#include "processor/GlanzwerkProcessor.h"

#include "processor/ReferenceAnalysis.h"

namespace
{
    // One reference analysis on the loader pool. The pool asks a running job to stop when the
    // processor goes; the analysis looks at that request between read blocks, so the job always
    // ends on its own well inside the pool's time-out and no thread is ever killed.
    class ReferenceAnalysisJob : public juce::ThreadPoolJob
    {
    public:
        using Body = std::function<void (const std::function<bool()>& shouldStop)>;

        explicit ReferenceAnalysisJob (Body bodyToRun)
            : juce::ThreadPoolJob ("Glanzwerk Match-Referenz"), body (std::move (bodyToRun)) {}

        JobStatus runJob() override
        {
            body ([this] { return shouldExit(); });
            return jobHasFinished;
        }

    private:
        Body body;
    };

    constexpr int loaderStopTimeoutMs = 10000;
} // namespace

bool GlanzwerkProcessor::loadReference (const juce::File& file)
{
    if (referenceLoading.exchange (true))
        return false;

    loaderPool.addJob (new ReferenceAnalysisJob ([this, file] (const std::function<bool()>& shouldStop)
                                                 {
                                                     analyseReferenceFile (file, shouldStop);
                                                     referenceLoading.store (false);
                                                 }),
                       true);
    return true;
}

void GlanzwerkProcessor::analyseReferenceFile (const juce::File& file, const std::function<bool()>& shouldStop)
{
    // An unreadable, empty or implausible file, or an analysis stopped half-way, changes nothing.
    const auto analysis = analyseReferenceAudio (file, shouldStop);

    if (! analysis.has_value())
        return;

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

void GlanzwerkProcessor::stopReferenceLoading()
{
    loaderPool.removeAllJobs (true, loaderStopTimeoutMs);
}

void GlanzwerkProcessor::clearReference()
{
    {
        const juce::ScopedLock lock (referenceLock);
        referenceValid = false;
        referenceName.clear();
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
