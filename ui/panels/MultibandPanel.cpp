/*
 * The panel of a band-split module. The constructor builds the display, an optional band-count
 * selector, four columns of per-band knobs and choices, the module-wide knobs and an optional
 * vectorscope, and attaches each control to the parameter under the spec's prefix. refresh reads
 * each band's activity (meter values taken and reset, or the drive and width parameters), smooths
 * it with nextReadout into bandValues, and then repaints only what changed. The display calls back
 * into paintBandValue through its painter to draw those values, so bandValues is state that
 * refresh and painting share. resized places everything through the layout functions and stores
 * the column and side rectangles that paint reads.
 */
#include "ui/panels/MultibandPanel.h"
#include "processor/GermanText.h"

#include "assistant/ModuleTable.h"
#include "processor/MeterReadings.h"
#include "ui/panels/PanelHelpers.h"
#include "ui/widgets/BrannvikLookAndFeel.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/Palette.h"

#include <cmath>

using namespace ui;

namespace
{
    // The side column's caption, kept as UTF-8 bytes and converted with utf8 where it is used,
    // because it holds a non-ASCII letter.
    const char* const bandsTitle = "BÄNDER";

} // namespace

// display is constructed before setup, in declaration order, so it reads moduleSpec.prefix before
// the spec is moved into setup.
MultibandPanel::MultibandPanel (const ProcessorFaces& p, AnalyzerData& a, MultibandSpec moduleSpec)
    : ModulePanel (p, a), display (p, a, utf8 (moduleSpec.prefix)), setup (std::move (moduleSpec))
{
    addAndMakeVisible (display);

    const juce::String prefix = utf8 (setup.prefix);

    // The selector exists only when the module has a "<prefix>_bands" parameter, which is why
    // resized checks it for null.
    if (auto* bandCount = faces.apvts.getParameter (prefix + "_bands"))
    {
        // Four segments for one to four bands, matching maxBands.
        bandCountSelector = std::make_unique<Segmented> (*bandCount, juce::StringArray { "1", "2", "3", "4" });
        addAndMakeVisible (*bandCountSelector);
    }

    bandsLabel.setText (utf8 (bandsTitle), juce::dontSendNotification);
    setOwnFont (bandsLabel, makeFont (11.5f, bold).withExtraKerningFactor (0.3f));
    bandsLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (bandsLabel);

    // Every one of the four band columns is built, whatever the current band count, so each band
    // has its controls and attachments; refresh only dims the ones beyond the count.
    for (int band = 0; band < multiband::maxBands; ++band)
    {
        for (const auto& control : setup.bandControls)
        {
            const auto id = makeModuleBandParamId (setup.prefix, band, control.suffix);

            if (control.isChoice)
            {
                auto choice = std::make_unique<Choice> (utf8 (control.label), utf8 (control.tooltip));
                choice->labelWidth = 44;
                choice->attach (faces.apvts, id);
                addAndMakeVisible (*choice);
                bandChoices[(size_t) band].push_back (std::move (choice));
            }
            else
            {
                auto knob = std::make_unique<Knob> (utf8 (control.label), utf8 (control.tooltip));
                knob->attach (faces.apvts, id);
                addAndMakeVisible (*knob);
                bandKnobs[(size_t) band].push_back (std::move (knob));
            }
        }
    }

    for (const auto& control : setup.globalControls)
    {
        auto knob = std::make_unique<Knob> (utf8 (control.label), utf8 (control.tooltip));
        knob->attach (faces.apvts, control.id);
        addAndMakeVisible (*knob);
        globalKnobs.push_back (std::move (knob));
    }

    if (setup.showVectorscope)
    {
        vectorscope = std::make_unique<Vectorscope> (faces);
        addAndMakeVisible (*vectorscope);
    }

    // The display calls this for each band's area when it paints. The lambda captures this, so the
    // destructor clears it first.
    display.painter = [this] (juce::Graphics& g, juce::Rectangle<float> area, int band) { paintBandValue (g, area, band); };
}

MultibandPanel::~MultibandPanel()
{
    // Cleared in the destructor body, before the members (the display among them) are destroyed,
    // so the display holds no callback into a panel that is being torn down.
    display.painter = nullptr;
}

void MultibandPanel::refresh()
{
    const juce::String prefix = utf8 (setup.prefix);
    // The readout kind comes from the prefix. For Readout::none, incoming stays 0 in the loop
    // below.
    const auto readout = multiband::readoutFor (prefix);
    const auto* onSwitch = faces.apvts.getRawParameterValue (prefix + "_on");
    // A module without an "_on" parameter counts as switched on.
    const bool moduleOn = onSwitch == nullptr || onSwitch->load() > 0.5f;

    for (int band = 0; band < multiband::maxBands; ++band)
    {
        float incoming = 0.0f;

        switch (readout)
        {
            case multiband::Readout::gainReduction:
                // exchange takes the value the audio thread published and leaves 0 behind, so each
                // refresh sees only what arrived since the last one. A refresh with no new audio
                // gets 0, and the shown value falls back toward it.
                incoming = faces.meters.dynamicsGainReductionDb[band].exchange (0.0f);
                break;
            case multiband::Readout::impactGain:
                incoming = faces.meters.impactGainDb[band].exchange (0.0f);
                break;
            case multiband::Readout::drive:
            case multiband::Readout::width:
            {
                // Drive and width show the parameter value itself, from the band's "drive" or
                // "width" parameter. A missing parameter reads as 0.
                const auto* value = faces.apvts.getRawParameterValue (
                    makeModuleBandParamId (setup.prefix, band, readout == multiband::Readout::drive ? "drive" : "width"));
                incoming = value != nullptr ? value->load() : 0.0f;
                break;
            }
            case multiband::Readout::none:
                break;
        }

        // The previous shown value is an input here, so this smooths the readout once per refresh,
        // and the refresh rate sets how fast a readout falls back.
        bandValues[(size_t) band] = multiband::nextReadout (readout, bandValues[(size_t) band], incoming, moduleOn);
    }

    const int n = display.bandCount();

    // Enabled states are touched only when the count changes. shownBandCount starts at −1, so the
    // first refresh always applies them.
    if (n != shownBandCount)
    {
        shownBandCount = n;

        for (int band = 0; band < multiband::maxBands; ++band)
        {
            const bool used = band < n;

            // Controls of bands at or above the count stay in place but are disabled and dimmed,
            // so their parameter values are kept.
            for (auto& knob : bandKnobs[(size_t) band])
                setEnabledDimmed (*knob, used);

            for (auto& choice : bandChoices[(size_t) band])
                setEnabledDimmed (*choice, used);
        }
    }

    if (vectorscope != nullptr)
        vectorscope->refresh();

    // The display shows the spectra, the crossovers and the bands' activity: it follows the music,
    // the spectra only where their lines moved and the activity only in the rows its readouts
    // draw. The column headers show only the band ranges, which follow the crossovers.
    auto key = shownKey (false);
    // With the dragged crossover in the key, starting or ending a drag repaints the whole display
    // even when nothing else changed.
    key.add (display.draggedCrossover);
    repaintIfChanged (key, display.getBounds());
    // After the whole-display check, the spectra and then the readouts ask only for the parts that
    // moved.
    display.repaintMovedSpectra();
    repaintChangedReadouts (readout);

    const auto splits = display.splits();
    ShownKey headerKey;
    // The key holds the band count, the raw bytes of all three crossover frequencies and the panel
    // size. A change in any of them alters the range texts or where the headers sit.
    headerKey.add (splits.bandCount).add (splits.hz, sizeof (splits.hz)).add (getWidth()).add (getHeight());
    // The headers occupy y 300 to 340. A shorter panel limits the strip to what is left: a height
    // of 320 gives 20 px, and at 300 or less nothing is repainted.
    const int headerHeight = getHeight() < 340 ? getHeight() - 300 : 40;

    // changed is evaluated before the height test, so the stored key stays current even when
    // nothing can be repainted.
    if (shownHeaders.changed (headerKey) && headerHeight > 0)
        repaint (0, 300, getWidth(), headerHeight);
}

void MultibandPanel::repaintChangedReadouts (multiband::Readout readout)
{
    // For each band whose value moved, both the rows the old value drew and the rows the new value
    // draws are repainted, so the old picture is erased and the new one appears. The rows span the
    // display's full width, are rounded outward to whole pixels and are merged before repainting.
    const auto plot = display.plotArea();
    juce::RectangleList<int> rows;

    for (size_t band = 0; band < bandValues.size(); ++band)
    {
        if (bandValues[band] == shownBandValues[band])
            continue;

        for (const float value : { shownBandValues[band], bandValues[band] })
            for (const auto& r : multiband::readoutRows (readout, plot.y, plot.h, value))
                rows.add (juce::Rectangle<float> (0.0f, r.getStart(), (float) display.getWidth(), r.getLength()).getSmallestIntegerContainer());
    }

    // Stored before the repaints run, so the next call compares against what was just requested.
    shownBandValues = bandValues;
    rows.consolidate();

    for (const auto& area : rows)
        display.repaint (area);
}

void MultibandPanel::resized()
{
    const int width = getWidth();
    const int height = getHeight();

    // The display is fixed at 296 px high at the top; columnBounds starts the columns at 306,
    // leaving a gap below it.
    display.setBounds (0, 0, width, 296);

    for (int band = 0; band < multiband::maxBands; ++band)
    {
        const auto column = multiband::columnBounds (band, width, height);
        // Kept for paint, which draws the column cards and headers from these.
        columns[(size_t) band] = column;

        auto& knobs = bandKnobs[(size_t) band];
        for (size_t j = 0; j < knobs.size(); ++j)
            knobs[j]->setBounds (multiband::bandKnobBounds (column, (int) knobs.size(), (int) j));

        auto& choices = bandChoices[(size_t) band];
        for (size_t j = 0; j < choices.size(); ++j)
            choices[j]->setBounds (multiband::bandChoiceBounds (column, (int) choices.size(), (int) j));
    }

    sideArea = multiband::sideBounds (width, height);
    // Down the side column: the label at 312, the selector at 336, then the module-wide knobs from
    // 370, every 112 px (the second one at 482).
    bandsLabel.setBounds (sideArea.getX() + 8, 312, 134, 20);

    if (bandCountSelector != nullptr)
        bandCountSelector->setBounds (sideArea.getX() + 12, 336, 126, 24);

    for (size_t g = 0; g < globalKnobs.size(); ++g)
        globalKnobs[g]->setBounds (sideArea.getX() + 25, 370 + 112 * (int) g, sideArea.getWidth() - 50, 108);

    // The vectorscope takes the same spot as the first global knob; img, the module that shows it,
    // has no global controls.
    if (vectorscope != nullptr)
        vectorscope->setBounds (sideArea.getX() + 10, 370, 130, 130);
}

void MultibandPanel::paint (juce::Graphics& g)
{
    const auto splits = display.splits();
    const int n = splits.bandCount;

    // Every column is drawn as a card. A used band adds its colour bar, title and range; an unused
    // one gets a translucent wash in the background colour so it reads as inactive.
    for (int band = 0; band < multiband::maxBands; ++band)
    {
        const auto column = columns[(size_t) band].toFloat();
        drawCard (g, column, 12.0f);

        if (band < n)
        {
            g.setColour (multibandColour (band));
            g.fillRoundedRectangle (column.getX() + 12.0f, column.getY() + 1.0f, column.getWidth() - 24.0f, 2.5f, 1.25f);

            drawSectionTitle (g, "BAND " + juce::String (band + 1), { column.getX() + 12.0f, column.getY() + 8.0f, 80.0f, 16.0f },
                              juce::Justification::centredLeft);

            g.setColour (colours::muted);
            g.setFont (makeFont (11.0f, plain));
            // The range text shares the header row with the title, right-aligned.
            g.drawText (multiband::bandRangeText (splits, band),
                        juce::Rectangle<float> (column.getX() + 60.0f, column.getY() + 8.0f, column.getWidth() - 72.0f, 16.0f),
                        juce::Justification::centredRight, true);
        }
        else
        {
            g.setColour (colours::background.withAlpha ((juce::uint8) 0x66));
            g.fillRoundedRectangle (column, 12.0f);
        }
    }

    if (! sideArea.isEmpty())
        drawCard (g, sideArea.toFloat(), 12.0f);

    // The help text appears only where there is no vectorscope. With no global knobs it sits 70 px
    // below the column's top; otherwise it sits in the column's bottom 100 px, below the knobs.
    if (setup.description != nullptr && vectorscope == nullptr)
    {
        const auto side = sideArea.toFloat();
        const auto area = globalKnobs.empty()
                              ? juce::Rectangle<float> (side.getX() + 12.0f, side.getY() + 70.0f, side.getWidth() - 20.0f, 150.0f)
                              : juce::Rectangle<float> (side.getX() + 12.0f, side.getBottom() - 100.0f, side.getWidth() - 20.0f, 94.0f);
        drawHint (g, utf8 (setup.description), area);
    }
}

void MultibandPanel::paintBandValue (juce::Graphics& g, juce::Rectangle<float> a, int band)
{
    // The readout kind is derived from the prefix again on every paint, and a band index outside 0
    // to 3 draws nothing.
    const auto readout = multiband::readoutFor (utf8 (setup.prefix));

    if (readout == multiband::Readout::none || band < 0 || band >= multiband::maxBands)
        return;

    const float v = bandValues[(size_t) band];
    const auto colour = multibandColour (band);

    switch (readout)
    {
        case multiband::Readout::gainReduction:
        {
            // The bar hangs down from the top. For example, −6 dB in a 200 px area gives min(6/12,
            // 1) · 200 · 0.55 = 55 px.
            const float d = multiband::gainReductionDepth (v, a.getHeight());
            g.setGradientFill (juce::ColourGradient (colours::danger.withAlpha ((juce::uint8) 0x99), 0.0f, a.getY(),
                                                    colours::danger.withAlpha ((juce::uint8) 0x26), 0.0f, a.getY() + d, false));
            g.fillRect (a.getX() + 6.0f, a.getY() + 4.0f, juce::jmax (a.getWidth() - 12.0f, 0.0f), d);
            break;
        }

        case multiband::Readout::impactGain:
        {
            // ±9 dB maps to ±40 % of the height around the middle. +4.5 dB rises 0.2·H above it;
            // negative values extend below, and the jmin picks the top edge for either sign.
            const float e = juce::jlimit (-1.0f, 1.0f, v / 9.0f) * a.getHeight() * 0.4f;
            const float mid = a.getY() + a.getHeight() * 0.5f;
            g.setColour (colour.withAlpha ((juce::uint8) 0x66));
            g.fillRect (a.getCentreX() - 18.0f, juce::jmin (mid - e, mid), 36.0f, std::abs (e));
            g.setColour (colour);
            g.fillRect (a.getCentreX() - 24.0f, mid, 48.0f, 1.5f);
            break;
        }

        case multiband::Readout::drive:
        {
            // The fill rises from the bottom, and 100 % reaches 60 % of the height. For example,
            // 50 % in a 200 px area puts its top 60 px above the bottom.
            const float top = a.getBottom() - v * 0.01f * a.getHeight() * 0.6f;
            g.setGradientFill (juce::ColourGradient (colours::warning.withAlpha ((juce::uint8) 0x0d), 0.0f, top,
                                                    colours::warning.withAlpha ((juce::uint8) 0x73), 0.0f, a.getBottom(), false));
            g.fillRect (a.getX(), top, a.getWidth(), juce::jmax (a.getBottom() - top, 0.0f));
            break;
        }

        case multiband::Readout::width:
        {
            // The pill is (v/100 + 1)/2 · 0.8·W wide and at least 4 px. At 0 it is 0.4·W, which
            // lands exactly on the markers at ±0.2·W; at +100 it is 0.8·W; at −100 it shrinks to
            // the 4 px floor.
            const float pill = juce::jmax ((v * 0.01f + 1.0f) * 0.5f * a.getWidth() * 0.8f, 4.0f);
            const juce::Rectangle<float> shape (a.getCentreX() - pill * 0.5f, a.getCentreY() - 7.0f, pill, 14.0f);
            g.setColour (colour.withAlpha ((juce::uint8) 0x73));
            g.fillRoundedRectangle (shape, 7.0f);
            g.setColour (colour);
            g.drawRoundedRectangle (shape, 7.0f, 1.2f);

            g.setColour (colours::white.withAlpha ((juce::uint8) 0x80));
            g.fillRect (a.getCentreX() - 0.2f * a.getWidth(), a.getCentreY() - 10.0f, 1.0f, 20.0f);
            g.fillRect (a.getCentreX() + 0.2f * a.getWidth(), a.getCentreY() - 10.0f, 1.0f, 20.0f);
            break;
        }

        case multiband::Readout::none:
            break;
    }

    // For every kind, the value's text is drawn 26 px below the area's top, over the picture.
    g.setColour (colours::white);
    g.setFont (makeFont (11.5f, bold));
    g.drawText (multiband::readoutText (readout, v), juce::Rectangle<float> (a.getX(), a.getY() + 26.0f, a.getWidth(), 16.0f),
                juce::Justification::centred, false);
}
