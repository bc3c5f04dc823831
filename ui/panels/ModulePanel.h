#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GlanzwerkProcessor;

namespace ui
{
    class AnalyzerData;
}

// What every module panel shares: the processor whose parameters, meters and services it reads and
// writes, and the editor's spectrum data. The editor builds one panel per module, places them all
// on the same rectangle (856 × 574) and shows one at a time; its 33 ms timer calls refresh() of the
// visible one. Both references live as long as the editor.
class ModulePanel : public juce::Component
{
public:
    ModulePanel (GlanzwerkProcessor&, ui::AnalyzerData&);
    ~ModulePanel() override;

    /** Called by the editor timer for the visible panel; the base repaints the whole panel. */
    virtual void refresh();

    GlanzwerkProcessor& processor;
    ui::AnalyzerData& analyser;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulePanel)
};
