#pragma once

#include "ui/panels/ModulePanel.h"

#include <memory>

// The editor builds its panels here, one per module (ModuleId 0 … 8); a module whose panel does
// not exist yet gets none and its slot stays empty.
std::unique_ptr<ModulePanel> createModulePanel (int module, const ProcessorFaces&, ui::AnalyzerData&);
