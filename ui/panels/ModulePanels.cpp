#include "ui/panels/ModulePanels.h"

#include "assistant/ModuleTable.h"
#include "ui/panels/BalancePanel.h"
#include "ui/panels/BassPanel.h"
#include "ui/panels/EqPanel.h"
#include "ui/panels/MatchPanel.h"
#include "ui/panels/MaximizerPanel.h"
#include "ui/panels/MultibandPanel.h"

std::unique_ptr<ModulePanel> createModulePanel (int module, GlanzwerkProcessor& processor, ui::AnalyzerData& analyser)
{
    // One case per panel, in chain order.
    switch (module)
    {
        case Modules::eq: return std::make_unique<EqPanel> (processor, analyser);
        case Modules::match: return std::make_unique<MatchPanel> (processor, analyser);
        case Modules::bal: return std::make_unique<BalancePanel> (processor, analyser);
        case Modules::dyn:
        case Modules::imp:
        case Modules::exc:
        case Modules::img: return std::make_unique<MultibandPanel> (processor, analyser, makeMultibandSpec (module));
        case Modules::bass: return std::make_unique<BassPanel> (processor, analyser);
        case Modules::max: return std::make_unique<MaximizerPanel> (processor, analyser);
        default: return nullptr;
    }
}
