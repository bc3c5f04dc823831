/*
 * Draws and drives the equaliser's editing panel: the curve display on top, a band card with band
 * buttons and choices, and a card of seven knobs. showBand rebinds the knobs, the three choices
 * and the on button to the parameters of one band, or unbinds them all for −1. refresh runs every
 * tick. It follows the display's selection and builds a key from the selected band's type, on
 * switch and slope and from which bands are used. Only a changed key re-dims the controls and
 * recolours the buttons, accent and status. useBand and deleteSelectedBand write band parameters
 * and then change the selection in the display.
 */
#include "ui/panels/EqPanel.h"
#include "processor/GermanText.h"

#include "assistant/ModuleTable.h"
#include "processor/ParameterControl.h"
#include "ui/panels/EqCurveMath.h"
#include "ui/panels/EqTexts.h"
#include "ui/panels/PanelHelpers.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/Palette.h"

namespace
{

    // One knob's label, its tooltip, and the suffix that makeEqBandParamId combines with a band
    // number to find the knob's parameter.
    struct KnobSpec
    {
        const char* label;
        const char* tooltip;
        const char* suffix;
    };

    // The order must match KnobIndex, because knobs[i] attaches to knobSpecs[i].suffix. resized
    // lays the knobs out left to right in this order, so the first three form the filter section
    // and the last four the dynamics section.
    const KnobSpec knobSpecs[7] = {
        { "Frequenz", "Frequenz des Bands", "freq" },
        { "Gain", "Anhebung oder Absenkung", "gain" },
        { "Q", "G\xc3\xbcte: klein = breit, gro\xc3\x9f = schmal", "q" },
        { "Dynamik", "Zusaetzliche Regelung bei lautem Signal: negativ absenken, positiv anheben. 0 = statisch", "range" },
        { "Schwelle", "Ab diesem Pegel im Band greift die Dynamik", "thresh" },
        { "Attack", "Wie schnell die Dynamik zugreift", "attack" },
        { "Release", "Wie schnell sie wieder loslaesst", "release" },
    };

    // Indices into knobs and knobSpecs, in the same order; refresh uses them to enable whole
    // groups at once.
    enum KnobIndex { frequencyKnob, gainKnob, qKnob, rangeKnob, thresholdKnob, attackKnob, releaseKnob };

    // Item IDs start at 1, so item ID = value index + 1. A missing parameter leaves the list
    // empty.
    void fillWithValueTexts (ui::Choice& choice, juce::RangedAudioParameter* parameter)
    {
        if (parameter != nullptr)
            choice.comboBox.addItemList (parameter->getAllValueStrings(), 1);
    }
} // namespace

//==============================================================================
EqPanel::ScaleSelector::ScaleSelector (juce::RangedAudioParameter& parameter, EqDisplay& d)
    : ui::Segmented (parameter, juce::StringArray()), display (d)
{
}

// Both positions are in the parent's coordinates, so adding this selector's position and
// subtracting the display's position moves the point into the display. Example: the selector is at
// (w−246, 8) and the display at (0, 0), so a press at (10, 5) becomes (w−236, 13).
bool EqPanel::ScaleSelector::hitTest (int x, int y)
{
    // The selector lies over the top of the plot, where handles of loud bands sit too.
    const auto inDisplay = (getPosition() + juce::Point<int> (x, y) - display.getPosition()).toFloat();
    // Returns false over a band handle, so the press goes to the display beneath instead of the
    // selector.
    return display.bandAt (inDisplay) < 0;
}

//==============================================================================
EqPanel::EqPanel (const ProcessorFaces& p, ui::AnalyzerData& a)
    : ModulePanel (p, a),
      display (p, a),
      typeChoice ("Typ", "Filtertyp"),
      slopeChoice ("Steilheit", utf8 ("Flankensteilheit f\xc3\xbcr Low Cut und High Cut")),
      channelChoice ("Kanal", "Stereo, links, rechts, Mitte oder Seiten")
{
    // Added first so that the scale selector, added next, lies above the display.
    addAndMakeVisible (display);

    // Without this parameter there is no selector, which is why resized checks for null.
    if (auto* scale = faces.apvts.getParameter ("eq_scale"))
    {
        scaleSelector = std::make_unique<ScaleSelector> (*scale, display);
        addAndMakeVisible (*scaleSelector);
    }

    // Adjacent buttons join their shared edges: button 0 joins only on the right, button 7 only on
    // the left, and the rest on both sides.
    for (int i = 0; i < 8; ++i)
    {
        auto& button = bandButtons[(size_t) i];
        button.setButtonText (juce::String (i + 1));
        button.setConnectedEdges ((i < 7 ? juce::Button::ConnectedOnRight : 0) | (i > 0 ? juce::Button::ConnectedOnLeft : 0));
        button.setTooltip (ui::eq::bandButtonTooltip (i));
        // i is captured by value, so each button keeps its own band number.
        button.onClick = [this, i] { useBand (i); };
        addAndMakeVisible (button);
    }

    activeButton.setButtonText ("Aktiv");
    // The button only toggles here; showBand binds it to the "on" parameter of each band in turn.
    activeButton.setClickingTogglesState (true);
    activeButton.setTooltip (utf8 ("Band ein- oder ausschalten, ohne es zu l\xc3\xb6schen"));
    addAndMakeVisible (activeButton);

    deleteButton.setButtonText (utf8 ("L\xc3\xb6schen"));
    deleteButton.onClick = [this] { deleteSelectedBand(); };
    addAndMakeVisible (deleteButton);

    // The choice texts stay the same for every band: the lists are filled once from band 1.
    fillWithValueTexts (typeChoice, bandParameter (0, "type"));
    fillWithValueTexts (slopeChoice, bandParameter (0, "slope"));
    fillWithValueTexts (channelChoice, bandParameter (0, "place"));

    for (auto* choice : { &typeChoice, &slopeChoice, &channelChoice })
        addAndMakeVisible (*choice);

    // The knobs are created unbound; showBand attaches them to a band.
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i] = std::make_unique<ui::Knob> (utf8 (knobSpecs[i].label), utf8 (knobSpecs[i].tooltip));
        addAndMakeVisible (*knobs[i]);
    }

    // Picking a band in the curve editor rebinds the controls to that band.
    display.onBandSelected = [this] (int band) { showBand (band); };

    // Starts on the lowest used band, or on −1 when none is used. Because shownBand starts at −2,
    // the showBand call below runs even for −1.
    int initial = -1;
    for (int n = 0; n < ui::eq::bandCount && initial < 0; ++n)
        if (isUsed (n))
            initial = n;

    display.selectBand (initial);
    showBand (initial);
}

EqPanel::~EqPanel()
{
    // Stops the display from calling showBand on a panel that is being destroyed.
    display.onBandSelected = nullptr;
    activeAttachment.reset(); // before the button it binds
}

// Returns nullptr when no parameter has that ID; every caller checks for it.
juce::RangedAudioParameter* EqPanel::bandParameter (int band, const char* suffix) const
{
    return faces.apvts.getParameter (makeEqBandParamId (band, suffix));
}

// Whether a band is used is taken from the display, not from the parameters here.
bool EqPanel::isUsed (int band) const
{
    return display.isBandUsed (band);
}

//==============================================================================
void EqPanel::showBand (int band)
{
    if (band == shownBand)
        return;

    shownBand = band;

    for (auto& knob : knobs)
    {
        // Drops the old band's binding before a new one is made, so no knob stays tied to the
        // previous band.
        knob->attachment.reset();

        // A knob without a band shows no number (it would be the slider's bare default).
        knob->slider.textFromValueFunction = [] (double) { return juce::String(); };
        // Redraws the slider text at once, so an unbound knob shows blank text.
        knob->slider.updateText();
    }

    activeAttachment.reset();

    // For −1 everything stays unbound; refresh then dims the controls.
    if (band >= 0)
    {
        for (size_t i = 0; i < knobs.size(); ++i)
            knobs[i]->attach (faces.apvts, makeEqBandParamId (band, knobSpecs[i].suffix));

        if (auto* on = bandParameter (band, "on"))
            activeAttachment = std::make_unique<juce::ButtonParameterAttachment> (*on, activeButton);

        typeChoice.attach (faces.apvts, makeEqBandParamId (band, "type"));
        slopeChoice.attach (faces.apvts, makeEqBandParamId (band, "slope"));
        channelChoice.attach (faces.apvts, makeEqBandParamId (band, "place"));
    }

    // Clearing the key forces refresh to rebuild the enables and colours even when the new key
    // would equal the old one.
    stateKey.clear();
    // If the display's selection is unused, refresh calls showBand(−1) once more, which then
    // settles.
    refresh();
}

void EqPanel::useBand (int band)
{
    // Out-of-range numbers are ignored.
    if (band < 0 || band >= ui::eq::bandCount)
        return;

    // A band taken into use starts as an active bell, whatever type or switch it was left with,
    // as the button's tooltip promises and as a double-click in the curve creates it.
    if (! isUsed (band))
    {
        // Sets type, then on, then used, each with a gesture; a missing parameter is skipped. An
        // already used band keeps its settings.
        for (const auto& [suffix, value] : { std::pair<const char*, float> { "type", (float) eqBell }, { "on", 1.0f }, { "used", 1.0f } })
            if (auto* parameter = bandParameter (band, suffix))
                ui::setParameterWithGesture (*parameter, value);
    }

    // No rebinding here: the next refresh sees the new selection differ from shownBand and calls
    // showBand.
    display.selectBand (band);
}

void EqPanel::deleteSelectedBand()
{
    // Reads the band from the display's selection rather than from shownBand.
    const int band = display.selectedBand;

    if (band < 0)
        return;

    // Clears only "used"; the other settings stay, which is why useBand resets the type and switch
    // when the band is used again.
    if (auto* used = bandParameter (band, "used"))
        ui::setParameterWithGesture (*used, 0.0f);

    display.selectBand (-1);
}

//==============================================================================
void EqPanel::refresh()
{
    // The curve editor shows live spectra and reads its bands afresh on every paint (a host may
    // automate them), so it looks at all of that each tick; the cards below change only with the
    // selection or a band's kind.
    display.repaintIfChanged();

    // A selected band that is no longer used, for example after automation, counts as no band.
    int sel = display.selectedBand;

    if (sel < 0 || ! isUsed (sel))
        sel = -1;

    if (sel != shownBand)
        showBand (sel); // comes back here with the key cleared

    // Example: band 2, type t, on, slope index 3, with bands 0 and 2 used, gives "2|t|1|3"
    // followed by "u-u" and one '-' for each further band. With no selection, only the used flags
    // form the key.
    juce::String key;
    EqBandSettings settings;
    // With no band, bell is the type passed to controlEnables.
    settings.type = eqBell;

    if (sel >= 0)
    {
        settings = faces.parameters.getEqBandSettings (sel);
        key << sel << "|" << settings.type << "|" << (settings.active ? 1 : 0) << "|" << settings.slopeIndex;
    }

    for (int n = 0; n < ui::eq::bandCount; ++n)
        key << (isUsed (n) ? "u" : "-");

    // Frequency, gain and other values are not in the key, because the bound knobs show them
    // themselves.
    if (key == stateKey)
        return;

    stateKey = key;

    const auto enables = ui::eq::controlEnables (sel >= 0, settings.type, settings.slopeIndex);
    ui::setEnabledDimmed (activeButton, enables.active);
    ui::setEnabledDimmed (deleteButton, enables.remove);
    ui::setEnabledDimmed (typeChoice, enables.type);
    ui::setEnabledDimmed (channelChoice, enables.channel);
    ui::setEnabledDimmed (*knobs[frequencyKnob], enables.frequency);
    ui::setEnabledDimmed (slopeChoice, enables.slope);

    // Gain and the four dynamics knobs share one enable flag.
    for (auto i : { gainKnob, rangeKnob, thresholdKnob, attackKnob, releaseKnob })
        ui::setEnabledDimmed (*knobs[(size_t) i], enables.gainAndDynamics);

    ui::setEnabledDimmed (*knobs[qKnob], enables.q);

    for (int i = 0; i < 8; ++i)
    {
        auto& button = bandButtons[(size_t) i];
        const bool used = isUsed (i);
        const auto colour = EqDisplay::bandColour (i);
        // A used band shows its colour at alpha 0x59 (89 of 255, about 35 %); an unused band shows
        // faint white.
        button.setColour (juce::TextButton::buttonColourId, used ? colour.withAlpha ((juce::uint8) 0x59) : ui::colours::faintWhite);
        button.setColour (juce::TextButton::buttonOnColourId, colour);
        button.setColour (juce::TextButton::textColourOnId, ui::colours::background);
        button.setColour (juce::TextButton::textColourOffId, used ? ui::colours::white : ui::colours::muted);
        // Only the selected band's button is on. dontSendNotification keeps this from firing
        // onClick.
        button.setToggleState (i == sel, juce::dontSendNotification);
    }

    if (sel < 0)
    {
        // This accent colour is the strip that paint draws along the top of the band card.
        accentColour = ui::colours::border;
        statusText.clear();
    }
    else
    {
        accentColour = EqDisplay::bandColour (sel);
        statusText = ui::eq::statusText (sel, settings.active);
    }

    // Repaints the panel for the new accent strip and status text.
    repaint();
}

//==============================================================================
void EqPanel::resized()
{
    const int w = getWidth(), h = getHeight();

    // The display takes the top 340 px; the cards start at 350, leaving a 10 px gap.
    display.setBounds (0, 0, w, 340);

    if (scaleSelector != nullptr)
        scaleSelector->setBounds (w - 246, 8, 200, 22);

    bandCard = { 0, 350, 262, h - 350 };
    controlsCard = { 270, 350, w - 270, h - 350 };

    // Eight buttons 29 px wide starting at x 14 end at 14 + 29·8 = 246, inside the 262 px band
    // card.
    for (int i = 0; i < 8; ++i)
        bandButtons[(size_t) i].setBounds (14 + 29 * i, 380, 29, 26);

    activeButton.setBounds (14, 414, 114, 24);
    deleteButton.setBounds (134, 414, 114, 24);
    typeChoice.setBounds (14, 448, 234, 26);
    slopeChoice.setBounds (14, 482, 234, 26);
    channelChoice.setBounds (14, 516, 234, 26);

    // Seven equal columns, with an 8 px margin on each side. Example: w = 970 gives a card 700
    // wide and k = (700 − 16) / 7 = 97.
    const int k = (controlsCard.getWidth() - 16) / 7;

    for (int i = 0; i < 7; ++i)
        knobs[(size_t) i]->setBounds (270 + 8 + k * i, 380, k, 150);

    // Places the dynamics title after the third knob. With k = 97 it sits at 270 + 291 + 18 = 579,
    // and paint draws the divider 10 px to its left.
    dynamicsTitleX = 270 + 3 * k + 18;
}

void EqPanel::paint (juce::Graphics& g)
{
    ui::drawCard (g, bandCard.toFloat(), 12.0f);
    ui::drawCard (g, controlsCard.toFloat(), 12.0f);

    g.setColour (accentColour);
    // A 2.5 px accent strip along the band card's top edge, inset 14 px at both ends.
    g.fillRoundedRectangle ((float) bandCard.getX() + 14.0f, (float) bandCard.getY() + 1.0f, (float) bandCard.getWidth() - 28.0f, 2.5f, 1.25f);

    const auto title = [&g] (const char* text, int x, int y)
    { ui::drawSectionTitle (g, text, juce::Rectangle<float> ((float) x, (float) y, 100.0f, 16.0f), juce::Justification::centredLeft); };

    title ("BAND", bandCard.getX() + 14, bandCard.getY() + 8);
    title ("FILTER", controlsCard.getX() + 14, controlsCard.getY() + 8);
    title ("DYNAMIK", dynamicsTitleX, controlsCard.getY() + 8);

    g.setColour (ui::colours::border);
    // A 1 px vertical line between the filter knobs and the dynamics knobs.
    g.fillRect (dynamicsTitleX - 10, controlsCard.getY() + 14, 1, controlsCard.getHeight() - 44);

    // The status row is at most 28 px high. The jmin and jmax calls keep the box sizes from going
    // negative when the card is small.
    const int statusHeight = juce::jmin (controlsCard.getHeight(), 28);
    const juce::Rectangle<int> statusBox (controlsCard.getX() + 12, controlsCard.getBottom() - statusHeight + 4,
                                          juce::jmax (controlsCard.getWidth() - 24, 0), juce::jmax (statusHeight - 8, 0));

    // refresh leaves statusText empty when no band is shown, so the else branch then draws the
    // hint for no band.
    if (statusText.isNotEmpty())
    {
        g.setColour (ui::colours::text);
        g.setFont (ui::makeFont (11.5f, ui::plain));
        g.drawText (statusText, statusBox, juce::Justification::centred, true);
    }
    else
    {
        g.setColour (ui::colours::muted);
        g.setFont (ui::makeFont (11.5f, ui::italic));
        g.drawText (ui::eq::noBandStatus(), statusBox, juce::Justification::centred, true);
    }
}
