/*
 * Shows the Bassfokus low end with both spectra, the tinted band, two draggable border handles and
 * the module's current activity, above four knobs bound to "bass_lo", "bass_hi", "bass_contrast"
 * and "bass_gain". refresh takes the published deviation, eases the shown activity towards it and
 * repaints only the plot regions that changed. paint lays the cached fixed picture first, then the
 * spectra, the tint, the handles, the bar and the number. The mouse handlers wrap a border drag in
 * a change gesture on its parameter. draggedBorder is the state that mouseDown, mouseDrag,
 * mouseUp, the destructor and paint share.
 */
#include "ui/panels/BassPanel.h"
#include "processor/GermanText.h"

#include "processor/MeterReadings.h"
#include "ui/panels/PanelHelpers.h"
#include "ui/widgets/AnalyzerData.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/Palette.h"

using namespace ui;

namespace
{
    namespace bassTexts
    {
        const char* const lowLabel = "Von";
        const char* const lowTip = "Untere Grenze des Bassbereichs";
        const char* const highLabel = "Bis";
        const char* const highTip = "Obere Grenze des Bassbereichs";
        const char* const contrastLabel = "Kontrast";
        const char* const contrastTip = "Positiv: knackiger, Anschlag betont. Negativ: runder, gleichmaessiger";
        const char* const gainLabel = "Gain";
        const char* const gainTip = "Bassbereich lauter oder leiser";
        const char* const title = "BASSFOKUS";
        const char* const hint = "Bassfokus bearbeitet nur den markierten Bereich. Kontrast nach rechts macht Kick und Bass knackiger "
                                 "und klarer umrissen, nach links runder und gleichmäßiger. Gain hebt oder senkt den Bereich. "
                                 "Die Grenzen lassen sich auch im Bild ziehen.";
    } // namespace texts

    // Indexed by bass::Border, so lower (0) must stay "bass_lo" and upper (1) "bass_hi".
    const char* const borderIds[] = { "bass_lo", "bass_hi" };

    // The spectra's scale: the plot's top edge and the range it spans, in dB.
    constexpr float topDb = 6.0f, rangeDb = 100.0f;
} // namespace

BassPanel::BassPanel (const ProcessorFaces& p, AnalyzerData& a)
    : ModulePanel (p, a),
      lowKnob (utf8 (bassTexts::lowLabel), utf8 (bassTexts::lowTip)),
      highKnob (utf8 (bassTexts::highLabel), utf8 (bassTexts::highTip)),
      contrastKnob (utf8 (bassTexts::contrastLabel), utf8 (bassTexts::contrastTip)),
      gainKnob (utf8 (bassTexts::gainLabel), utf8 (bassTexts::gainTip))
{
    lowKnob.attach (faces.apvts, "bass_lo");
    highKnob.attach (faces.apvts, "bass_hi");
    contrastKnob.attach (faces.apvts, "bass_contrast");
    gainKnob.attach (faces.apvts, "bass_gain");

    for (auto* knob : { &lowKnob, &highKnob, &contrastKnob, &gainKnob })
        addAndMakeVisible (*knob);
}

BassPanel::~BassPanel()
{
    // A drag cut short by closing the editor still ends its gesture.
    if (auto* parameter = borderParameter (draggedBorder))
        parameter->endChangeGesture();
}

juce::RangedAudioParameter* BassPanel::borderParameter (int border) const
{
    // none (−1) and any other value yield nullptr, so callers can pass draggedBorder unchecked
    // without indexing outside borderIds.
    return border == bass::lower || border == bass::upper ? faces.apvts.getParameter (borderIds[border]) : nullptr;
}

float BassPanel::borderHz (int border) const
{
    // Indexes borderIds directly, so only lower or upper may be passed; a missing parameter reads
    // as 0 Hz.
    const auto* value = faces.apvts.getRawParameterValue (borderIds[border]);
    return value != nullptr ? value->load() : 0.0f;
}

void BassPanel::resized()
{
    plotBounds = juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), 330.0f);
    // The card starts 10 px below the 330 px plot and takes the rest of the height.
    cardBounds = { 0, 340, getWidth(), getHeight() - 340 };

    int i = 0;
    for (auto* knob : { &lowKnob, &highKnob, &contrastKnob, &gainKnob })
        knob->setBounds (14 + 112 * i++, cardBounds.getY() + 34, 108, 124);
}

void BassPanel::refresh()
{
    // exchange clears the published value, so each value is taken once and later refreshes see 0
    // until the audio thread publishes again, which lets the shown value decay.
    const float published = faces.meters.bassFocusDeviationDb.exchange (0.0f);
    const auto* onSwitch = faces.apvts.getRawParameterValue ("bass_on");
    // The old value is kept so the rows of both the old and the new bar get repainted.
    const float shownActivity = activity;
    // A switch above 0.5 counts as on; a missing switch counts as off, which drops the activity to
    // 0.
    activity = bass::nextActivity (activity, published, onSwitch != nullptr && onSwitch->load() > 0.5f);

    // The card below holds only fixed texts; its controls repaint themselves. The spectra need
    // painting only where their lines moved, the activity only in the rows of its bar and text.
    const auto plot = plotBounds.getSmallestIntegerContainer().expanded (1).getIntersection (getLocalBounds());
    auto key = shownKey (false);
    // A drag that starts or ends changes a handle's colour, so the dragged border belongs in the
    // key that triggers a full plot repaint.
    key.add (draggedBorder);
    repaintIfChanged (key, plot);

    // paint reports the lines it drew to spectrumRepaints, and the areas handed out here stay
    // within the plot.
    for (const auto& area : spectrumRepaints.next (spectrumLines(), plot))
        repaint (area);

    // The bar and text rows span the plot's full width, and each is clipped to the plot before
    // repainting.
    if (activity != shownActivity)
        for (const auto& rows : bass::activityRows (bass::plotArea (plotBounds), shownActivity, activity))
            repaint (juce::Rectangle<float> (plotBounds.getX(), rows.getStart(), plotBounds.getWidth(), rows.getLength())
                         .getSmallestIntegerContainer().getIntersection (plot));
}

SpectrumLines BassPanel::spectrumLines() const
{
    return ui::spectrumLines (bass::plotArea (plotBounds), analyser, topDb, rangeDb);
}

void BassPanel::mouseDown (const juce::MouseEvent& e)
{
    // A gesture still open from an earlier press is ended first, so each begin stays paired with
    // one end.
    if (auto* previous = borderParameter (draggedBorder))
        previous->endChangeGesture();

    draggedBorder = bass::pickBorder (plotBounds, bass::plotArea (plotBounds), e.position, borderHz (bass::lower), borderHz (bass::upper));

    // A press away from both borders leaves draggedBorder at none, so mouseDrag ignores the drag
    // and no gesture starts.
    if (auto* parameter = borderParameter (draggedBorder))
        parameter->beginChangeGesture();
}

void BassPanel::mouseDrag (const juce::MouseEvent& e)
{
    auto* parameter = borderParameter (draggedBorder);

    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    // The pointer's x goes through the inverse axis; at the plot's middle it gives about 173 Hz,
    // which is then snapped to a legal value and normalised for the host.
    const auto hz = (float) bass::frequencyAt (bass::plotArea (plotBounds), e.position.x);
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (hz)));
    // The whole panel repaints so the handle, the tint and the bar follow the new border at once.
    repaint();
}

void BassPanel::mouseUp (const juce::MouseEvent&)
{
    if (auto* parameter = borderParameter (draggedBorder))
        parameter->endChangeGesture();

    // Resetting to none turns the handle back to the accent colour and keeps the destructor from
    // ending the gesture again.
    draggedBorder = bass::none;
    repaint();
}

void BassPanel::paint (juce::Graphics& g)
{
    const auto plot = bass::plotArea (plotBounds);
    juce::Path clip;
    clip.addRoundedRectangle (plotBounds, 12.0f);

    // Drawn afresh, background, grid and card are the dearest part of a paint that follows the spectra.
    drawFixedPicture (g, [&] (juce::Graphics& pg)
    {
        drawPlotBackground (pg, plotBounds);

        {
            juce::Graphics::ScopedSaveState clippedGrid (pg);
            // The grid is clipped to the plot's rounded corners.
            pg.reduceClipRegion (clip);
            drawFrequencyGrid (pg, plot);
        }

        const auto card = cardBounds.toFloat();
        drawCard (pg, card, 12.0f);
        drawSectionTitle (pg, utf8 (bassTexts::title), { card.getX() + 14.0f, card.getY() + 8.0f, juce::jmax (card.getWidth() - 28.0f, 0.0f), 16.0f },
                          juce::Justification::centredLeft);
        // The hint starts 470 px in, right of the knob row that ends at 458, and stops 20 px short
        // of the card's right edge.
        drawHint (pg, utf8 (bassTexts::hint), { card.getX() + 470.0f, card.getY() + 40.0f, card.getWidth() - 490.0f, 120.0f });
    });

    {
        juce::Graphics::ScopedSaveState saved (g);
        clipToRoundedRectangle (g, plotBounds, 12.0f);

        const auto lines = spectrumLines();
        // The lines are recorded as painted so that refresh's later repaint areas start from what
        // is on screen.
        spectrumRepaints.painted (lines);
        drawSpectrum (g, plot, lines.pre, juce::Colour (0x30a9bbd6u), juce::Colour (0x40a9bbd6u));
        drawSpectrum (g, plot, lines.post, colours::blue.withAlpha ((juce::uint8) 0x47), colours::titleBlue.withAlpha ((juce::uint8) 0x80));
    }

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clip);

        // The tint shows the band the audio path splits out, which the module widens when the
        // borders come close or cross; the handles stay where the parameters are.
        const float lowHz = borderHz (bass::lower), highHz = borderHz (bass::upper);
        // effectiveBand falls back to 48 kHz while the processor reports no rate.
        const auto band = bass::effectiveBand (lowHz, highHz, faces.apvts.processor.getSampleRate());
        const float bandLowX = plot.frequencyToX (band.getStart()), bandHighX = plot.frequencyToX (band.getEnd());

        g.setGradientFill (juce::ColourGradient (colours::warning.withAlpha ((juce::uint8) 0x40), 0.0f, plot.y,
                                                 colours::accent.withAlpha ((juce::uint8) 0x0d), 0.0f, plot.y + plot.h, false));
        // The tint covers the effective band, which can be wider than the span between the two
        // handles.
        g.fillRect (bandLowX, plot.y, bandHighX - bandLowX, plot.h);

        for (int border : { (int) bass::lower, (int) bass::upper })
        {
            const float x = plot.frequencyToX (borderHz (border));
            g.setColour (border == draggedBorder ? colours::white : colours::accent);
            g.fillRect (x - 1.0f, plot.y, 2.0f, plot.h);
            // Each handle's grab circle sits 8 px above the plot's bottom, and its centre line
            // spans the plot's whole height.
            g.fillEllipse (x - 6.0f, plot.y + plot.h - 20.0f, 12.0f, 12.0f);
        }

        g.setColour (colours::accent.withAlpha ((juce::uint8) 0x8c));
        // The bar is centred in the tinted band, not between the handles.
        g.fillRect (bass::activityBar (plot, bandLowX, bandHighX, activity));

        g.setColour (colours::white);
        g.setFont (makeFont (12.0f, bold));
        // The text box reaches 30 px past each side of the band, so a narrow band still fits the
        // number. Its row at plot.y + 10 is the one activityRows repaints.
        g.drawText (bass::activityText (activity),
                    juce::Rectangle<float> (bandLowX - 30.0f, plot.y + 10.0f, juce::jmax (bandHighX - bandLowX + 60.0f, 0.0f), 16.0f),
                    juce::Justification::centred, true);
    }

    // The frame is drawn last, outside the clips, over the spectra and the tint; the half-pixel
    // offset keeps the 1 px line sharp.
    g.setColour (colours::border);
    g.drawRoundedRectangle (plotBounds.getX() + 0.5f, plotBounds.getY() + 0.5f, juce::jmax (plotBounds.getWidth() - 1.0f, 0.0f),
                            juce::jmax (plotBounds.getHeight() - 1.0f, 0.0f), 12.0f, 1.0f);
}
