/*
 * Maps a module number to its panel. The four multiband modules share one panel class, and the
 * spec that makeMultibandSpec builds from the number is what sets them apart.
 */
#include "ui/panels/ModulePanels.h"

#include "assistant/ModuleTable.h"
#include "ui/panels/BalancePanel.h"
#include "ui/panels/BassPanel.h"
#include "ui/panels/EqPanel.h"
#include "ui/panels/MatchPanel.h"
#include "ui/panels/MaximizerPanel.h"
#include "ui/panels/MultibandPanel.h"

std::unique_ptr<ModulePanel> createModulePanel (int module, const ProcessorFaces& faces, ui::AnalyzerData& analyser)
{
    // One case per panel, in chain order.
    switch (module)
    {
        case Modules::eq: return std::make_unique<EqPanel> (faces, analyser);
        case Modules::match: return std::make_unique<MatchPanel> (faces, analyser);
        case Modules::bal: return std::make_unique<BalancePanel> (faces, analyser);
        case Modules::dyn:
        case Modules::imp:
        case Modules::exc:
        case Modules::img: return std::make_unique<MultibandPanel> (faces, analyser, makeMultibandSpec (module));
        case Modules::bass: return std::make_unique<BassPanel> (faces, analyser);
        case Modules::max: return std::make_unique<MaximizerPanel> (faces, analyser);
        // Any other number yields nullptr, so the caller must test the result before placing a
        // panel.
        default: return nullptr;
    }
}
