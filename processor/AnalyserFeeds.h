#pragma once

#include "dsp/ScopeFifo.h"

#include <atomic>

// What the editor's analyser and vectorscope are fed: the audio thread pushes samples into the
// rings and the editor's timer takes them out (one writer, one reader each). The editor tells the
// audio thread which module the analyser taps and whether the target-curve view is open.
struct AnalyserFeeds
{
    /** Samples for the editor: the selected module's mono input and output, and the final output. */
    ScopeFifo analyserPreFifo, analyserPostFifo;
    StereoScopeFifo vectorscopeFifo;

    /** The module whose input and output the analyser rings carry (message thread writes). */
    std::atomic<int> selectedModule { 0 };
    /** The target-curve overlay is open: the timer then keeps the display analysis running. */
    std::atomic<bool> curveViewOpen { false };
};
