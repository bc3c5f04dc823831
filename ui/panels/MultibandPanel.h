#pragma once

#include "ui/panels/ModulePanel.h"
#include "ui/panels/MultibandDisplay.h"
#include "ui/panels/Vectorscope.h"
#include "ui/widgets/Choice.h"
#include "ui/widgets/Knob.h"
#include "ui/widgets/Segmented.h"

#include <array>
#include <memory>
#include <vector>

/** What distinguishes the panels of the four band-split modules: the parameter prefix, the
    controls of each band, the module-wide knobs, a help text and whether a vectorscope is shown.
    The strings are literals (UTF-8) that live as long as the program. */
struct MultibandSpec
{
    struct BandControl
    {
        const char* suffix;  // per-band parameter name: prefix + "_k" + N + "_" + suffix
        const char* label;
        const char* tooltip;
        bool isChoice;       // a drop-down list instead of a knob
    };

    struct GlobalControl
    {
        const char* id;      // the full parameter id
        const char* label;
        const char* tooltip;
    };

    const char* prefix = "";
    std::vector<BandControl> bandControls;
    std::vector<GlobalControl> globalControls;
    const char* description = nullptr; // help text of the side column, or none
    bool showVectorscope = false;
};

/** The setup of module dyn, imp, exc or img (ModuleId 3, 5, 6, 7); an empty setup for any other. */
MultibandSpec makeMultibandSpec (int module);

/** The panel of a band-split module: the multiband display on top, one column of controls per band
    (all four always exist; the band count dims the unused ones) and a side column with the band
    count, the module-wide knobs and the help text or the vectorscope. */
class MultibandPanel : public ModulePanel
{
public:
    MultibandPanel (const ProcessorFaces&, ui::AnalyzerData&, MultibandSpec);
    ~MultibandPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Takes the bands' activity, dims the controls of unused bands, pulls the vectorscope and
        repaints the display and the column headers when what they show changed. */
    void refresh() override;

    /** The display's painter: band's activity drawn into its area of the plot. */
    void paintBandValue (juce::Graphics&, juce::Rectangle<float> area, int band);

    MultibandDisplay display;
    std::array<float, ui::multiband::maxBands> bandValues {};
    MultibandSpec setup;
    std::unique_ptr<ui::Segmented> bandCountSelector;
    juce::Label bandsLabel;
    std::array<std::vector<std::unique_ptr<ui::Knob>>, ui::multiband::maxBands> bandKnobs;
    std::array<std::vector<std::unique_ptr<ui::Choice>>, ui::multiband::maxBands> bandChoices;
    std::vector<std::unique_ptr<ui::Knob>> globalKnobs;
    std::unique_ptr<Vectorscope> vectorscope;
    std::array<juce::Rectangle<int>, ui::multiband::maxBands> columns;
    juce::Rectangle<int> sideArea;
    int shownBandCount = -1;

private:
    /** Repaints, across the display, the rows in which a band's readout changed since the last call. */
    void repaintChangedReadouts (ui::multiband::Readout);

    std::array<float, ui::multiband::maxBands> shownBandValues {}; // the readouts last asked to paint
    ui::ShownState shownHeaders; // the band ranges the column headers last showed
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultibandPanel)
};
