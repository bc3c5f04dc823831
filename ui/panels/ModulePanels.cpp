#include "ui/panels/ModulePanels.h"

#include "processor/ModuleTable.h"
#include "ui/panels/BalancePanel.h"
#include "ui/panels/BassPanel.h"
#include "ui/panels/MatchPanel.h"
#include "ui/panels/MaximizerPanel.h"

std::unique_ptr<ModulePanel> createModulePanel (int module, GlanzwerkProcessor& processor, ui::AnalyzerData& analyser)
{
    juce::ignoreUnused (processor, analyser);

    // One case per panel, in chain order.
    switch (module)
    {
        case Modules::match: return std::make_unique<MatchPanel> (processor, analyser);
        case Modules::bal: return std::make_unique<BalancePanel> (processor, analyser);
        case Modules::bass: return std::make_unique<BassPanel> (processor, analyser);
        case Modules::max: return std::make_unique<MaximizerPanel> (processor, analyser);
        default: return nullptr;
    }
}
