#include "ui/panels/ModulePanels.h"

#include "processor/ModuleTable.h"
#include "ui/panels/EqPanel.h"
#include "ui/panels/MultibandPanel.h"

std::unique_ptr<ModulePanel> createModulePanel (int module, GlanzwerkProcessor& processor, ui::AnalyzerData& analyser)
{
    // One case per panel, in chain order.
    switch (module)
    {
        case Modules::eq: return std::make_unique<EqPanel> (processor, analyser);
        case Modules::dyn:
        case Modules::imp:
        case Modules::exc:
        case Modules::img: return std::make_unique<MultibandPanel> (processor, analyser, makeMultibandSpec (module));
        default: return nullptr;
    }
}
