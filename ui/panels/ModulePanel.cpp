/*
 * Holds what every module panel shares. refresh builds a key from every parameter, the sample
 * rate, the panel's size and both spectra, and repaints only when that key differs from the
 * previous tick's. drawFixedPicture passes the panel's cached picture to ui::drawOverBeneath.
 */
#include "ui/panels/ModulePanel.h"

#include "ui/widgets/AnalyzerData.h"

ModulePanel::ModulePanel (const ProcessorFaces& p, ui::AnalyzerData& a) : faces (p), analyser (a) {}

ModulePanel::~ModulePanel() = default;

void ModulePanel::refresh()
{
    repaintIfChanged (shownKey (true), getLocalBounds());
}

ui::ShownKey ModulePanel::shownKey (bool drawsSpectra) const
{
    ui::ShownKey key;
    key.addParameters (faces.apvts.processor).add (faces.apvts.processor.getSampleRate()).add (getWidth()).add (getHeight());

    if (drawsSpectra)
        key.add (analyser.preSpectrum).add (analyser.postSpectrum);

    return key;
}

void ModulePanel::repaintIfChanged (const ui::ShownKey& key, juce::Rectangle<int> area)
{
    if (shown.changed (key))
        repaint (area);
}

void ModulePanel::drawFixedPicture (juce::Graphics& g, const std::function<void (juce::Graphics&)>& paintFixed)
{
    ui::drawOverBeneath (fixedPicture, *this, g, paintFixed);
}
