#pragma once

#include "processor/ProcessorFaces.h"
#include "ui/widgets/CachedPicture.h"
#include "ui/widgets/PaintBeneath.h"
#include "ui/widgets/ShownKey.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
    class AnalyzerData;
}

// What every module panel shares: the processor's faces, through which it reads and writes the
// parameters, meters and services, and the editor's spectrum data. The editor builds one panel per module, places them all
// on the same rectangle (856 × 574) and shows one at a time; its 33 ms timer calls refresh() of the
// visible one. Both references live as long as the editor.
class ModulePanel : public juce::Component
{
public:
    ModulePanel (const ProcessorFaces&, ui::AnalyzerData&);
    ~ModulePanel() override;

    /** Called by the editor timer for the visible panel; the base repaints the whole panel when
        a parameter, a spectrum or the sample rate changed. */
    virtual void refresh();

    ProcessorFaces faces;
    ui::AnalyzerData& analyser;

protected:
    /** What every panel's picture may depend on: every parameter, the sample rate and, for a
        panel that draws them, both spectra. A panel adds what else its paint reads (readouts,
        its own state). */
    ui::ShownKey shownKey (bool drawsSpectra) const;

    /** Repaints the area when the key differs from the one of the previous call: a tick in
        which nothing the panel shows changed paints nothing. */
    void repaintIfChanged (const ui::ShownKey&, juce::Rectangle<int> area);

    /** Draws, from a picture kept until the panel's size or place changes, what lies beneath the
        panel and then what `paintFixed` draws that never moves. A panel that draws this first
        covers its whole area and may be opaque (ui::OpaqueOverBeneath): its repaints then never
        paint the canvas behind. */
    void drawFixedPicture (juce::Graphics&, const std::function<void (juce::Graphics&)>& paintFixed);

private:
    ui::CachedPicture fixedPicture;
    ui::ShownState shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulePanel)
};
