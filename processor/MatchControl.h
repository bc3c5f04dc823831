#pragma once

#include "dsp/BandCurve.h"
#include "dsp/MatchEqModule.h"

#include <juce_core/juce_core.h>

#include <atomic>

// The Match-EQ's reference and learning, as the Match panel and the AI bridge use them; message
// thread unless said otherwise. The reference is analysed on a worker thread of its own; the
// audio thread learns the source curve and eases the Match-EQ towards the fitted gains.
class MatchControl
{
public:
    /** A reference analysis is running (set by loadReference, cleared when the job ends; any thread reads). */
    std::atomic<bool> referenceLoading { false };
    /** The source curve is being learnt (any thread reads). */
    std::atomic<bool> matchLearning { false };
    /** Fitted Match-EQ bell gains in dB, written by the timer; the Match-EQ eases towards them. */
    std::atomic<float> matchGainsDb[MatchEqModule::bellCount] {};

    /** Starts analysing the file on a worker thread of its own. An analysis still running (or
        stuck in a read) is superseded: it stops, and whatever it finds is thrown away. Returns
        false when the analysis cannot start; getReferenceError then says so. */
    virtual bool loadReference (const juce::File& file) = 0;
    /** Forgets the reference: it no longer counts and loses its name; the timer refits the gains.
        An analysis still running (or stuck in a read) is superseded, as by a new request. */
    virtual void clearReference() = 0;

    /** Begins learning the source curve at the Match position; ignored while learning. */
    virtual void startMatchLearning() = 0;
    /** Asks the audio thread to end learning; the timer completes it (after nine ticks at the latest). */
    virtual void stopMatchLearning() = 0;

    virtual BandCurve getMatchReferenceCurve() const = 0;
    virtual BandCurve getMatchSourceCurve() const = 0;
    virtual float getReferenceLufs() const = 0;
    virtual juce::String getReferenceName() const = 0;
    virtual bool isReferenceValid() const = 0;
    virtual bool isSourceValid() const = 0;

    /** A short German message naming the file whose analysis failed last; empty again when the
        next analysis starts and after clearReference. */
    virtual juce::String getReferenceError() const = 0;

protected:
    ~MatchControl() = default;
};
