#include "ui/panels/ModulePanel.h"

ModulePanel::ModulePanel (GlanzwerkProcessor& p, ui::AnalyzerData& a) : processor (p), analyser (a) {}

ModulePanel::~ModulePanel() = default;

void ModulePanel::refresh()
{
    repaint();
}
