#include "processor/GlanzwerkProcessor.h"

#include "processor/BandValues.h"

// The MATCH child of the state tree: the Match-EQ reference and learned source, so that a project
// opens with the curves, name and loudness it was saved with.

void GlanzwerkProcessor::writeMatchState()
{
    // Held across reading the record and writing it: a tick that read the data of the project
    // before a restore must not write it into the restored tree.
    const juce::ScopedLock stateHold (stateLock);
    state::MatchRecord record;

    {
        const juce::ScopedLock lock (referenceLock);
        record.referenceValid = referenceValid;
        record.sourceValid = sourceValid;
        record.referenceCurveDb = referenceCurveDb;
        record.sourceCurveDb = sourceCurveDb;
        record.referenceName = referenceName;
        record.referenceLufs = referenceLufs;
    }

    auto child = apvts.state.getOrCreateChildWithName ("MATCH", nullptr);
    child.setProperty ("refValid", record.referenceValid, nullptr);
    child.setProperty ("srcValid", record.sourceValid, nullptr);
    child.setProperty ("ref", formatBandValues (record.referenceCurveDb.data()), nullptr);
    child.setProperty ("src", formatBandValues (record.sourceCurveDb.data()), nullptr);
    child.setProperty ("refName", record.referenceName, nullptr);
    child.setProperty ("refLufs", (double) record.referenceLufs, nullptr);
}

void GlanzwerkProcessor::readMatchState (const state::MatchRecord& saved)
{
    // The restored reference is the one that counts: an analysis still running (or stuck on a
    // share) for the earlier one must not replace it when it ends.
    supersedeReferenceAnalysis();

    {
        const juce::ScopedLock lock (referenceLock);
        referenceValid = saved.referenceValid;
        sourceValid = saved.sourceValid;
        referenceCurveDb = saved.referenceCurveDb;
        sourceCurveDb = saved.sourceCurveDb;
        referenceName = saved.referenceName;
        referenceLufs = saved.referenceLufs;
    }

    // The child is written again at once, in the form in use (a "ref" of 40 values is saved with
    // 31), so that a save right after the restore already holds what later saves will. The timer
    // refits the gains.
    writeMatchState();
    matchTargetDirty.store (true);
}
