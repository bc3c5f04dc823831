#include "ui/panels/ModulePanels.h"

#include "processor/ModuleTable.h"

std::unique_ptr<ModulePanel> createModulePanel (int module, GlanzwerkProcessor& processor, ui::AnalyzerData& analyser)
{
    juce::ignoreUnused (processor, analyser);

    // One case per panel, in chain order.
    switch (module)
    {
        default: return nullptr;
    }
}
