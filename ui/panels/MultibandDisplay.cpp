/*
 * Draws a multiband module's plot and lets the mouse move its crossovers. Each paint reads the
 * crossovers through splits(), which passes the raw parameters through the crossover's own
 * clampSplits. It then draws a cached backdrop, both spectra, one tinted area per band handed to
 * painter, and one line with a handle and a label per crossover. A drag starts in mouseDown when
 * crossoverAt finds a line, and each mouseDrag sets the parameter through dragTarget. endDrag ends
 * the host gesture and is called by both mouseUp and the destructor.
 */
#include "ui/panels/MultibandDisplay.h"

#include "ui/widgets/AnalyzerData.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/PaintBeneath.h"
#include "ui/widgets/Palette.h"

using namespace ui;

namespace
{
    const char* const dragTip = "Senkrechte Linien ziehen: Trennfrequenzen";

    // The spectra's scale: the plot's top edge and the range it spans, in dB.
    constexpr float displayTopDb = 6.0f, displayRangeDb = 100.0f;
} // namespace

MultibandDisplay::MultibandDisplay (const ProcessorFaces& p, AnalyzerData& a, const juce::String& modulePrefix)
    : faces (p), analyser (a), prefix (modulePrefix)
{
    setTooltip (juce::String::fromUTF8 (dragTip));
}

MultibandDisplay::~MultibandDisplay()
{
    // A drag cut short by closing the editor still ends its gesture.
    endDrag();
}

int MultibandDisplay::bandCount() const
{
    return splits().bandCount;
}

float MultibandDisplay::crossoverFrequency (int index) const
{
    // The index is clamped, so −1 reads crossover 0 and any index past the end reads the last one
    // instead of leaving the array.
    return splits().hz[juce::jlimit (0, multiband::maxSplits - 1, index)];
}

multiband::Splits MultibandDisplay::splits() const
{
    auto value = [this] (const juce::String& id)
    {
        const auto* raw = faces.apvts.getRawParameterValue (id);
        // A missing parameter reads as 0 rather than failing; clampBandCount turns a 0 band count
        // into one band.
        return raw != nullptr ? raw->load() : 0.0f;
    };

    float requested[multiband::maxSplits];
    for (int i = 0; i < multiband::maxSplits; ++i)
        requested[i] = value (prefix + "_x" + juce::String (i + 1));

    // The host's rate is passed as it stands; when it is not positive, effectiveSplits uses 48 kHz
    // instead.
    return multiband::effectiveSplits (value (prefix + "_bands"), requested, faces.apvts.processor.getSampleRate());
}

int MultibandDisplay::crossoverAt (float x) const
{
    return multiband::crossoverAt (plotArea(), splits(), x);
}

PlotArea MultibandDisplay::plotArea() const
{
    return multiband::displayPlot (getWidth(), getHeight());
}

SpectrumLines MultibandDisplay::spectrumLines() const
{
    return ui::spectrumLines (plotArea(), analyser, displayTopDb, displayRangeDb);
}

void MultibandDisplay::repaintMovedSpectra()
{
    // spectrumRepaints compares the current lines with those recorded by painted() in the last
    // paint and returns only the areas that changed.
    for (const auto& area : spectrumRepaints.next (spectrumLines(), getLocalBounds()))
        repaint (area);
}

juce::RangedAudioParameter* MultibandDisplay::crossoverParameter (int index) const
{
    return faces.apvts.getParameter (prefix + "_x" + juce::String (index + 1));
}

void MultibandDisplay::mouseMove (const juce::MouseEvent& e)
{
    // Only lines the current band count shows are found, so a hidden crossover never shows the
    // resize cursor.
    setMouseCursor (crossoverAt (e.position.x) >= 0 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void MultibandDisplay::mouseDown (const juce::MouseEvent& e)
{
    // The result is −1 when the press misses every line; mouseDrag and endDrag then do nothing.
    draggedCrossover = crossoverAt (e.position.x);

    // Paired with endChangeGesture in endDrag, so the host records the whole drag as one
    // automation gesture.
    if (auto* parameter = draggedCrossover >= 0 ? crossoverParameter (draggedCrossover) : nullptr)
        parameter->beginChangeGesture();
}

void MultibandDisplay::mouseDrag (const juce::MouseEvent& e)
{
    auto* parameter = draggedCrossover >= 0 ? crossoverParameter (draggedCrossover) : nullptr;

    if (parameter == nullptr)
        return;

    const float wanted = multiband::xToFrequency (plotArea(), e.position.x);
    // dragTarget keeps the pointer's frequency a fixed ratio away from the neighbouring crossovers
    // or the plot ends, so lines never cross.
    const float hz = multiband::dragTarget (splits(), draggedCrossover, wanted);
    const auto& range = parameter->getNormalisableRange();
    // setValueNotifyingHost takes 0 … 1, so the frequency is snapped to a legal value and then
    // normalised.
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (hz)));
    // The whole display is repainted because the line, its label and both neighbouring band areas
    // move.
    repaint();
}

void MultibandDisplay::mouseUp (const juce::MouseEvent&)
{
    endDrag();
    // Repainted so the released line loses its highlight colours.
    repaint();
}

void MultibandDisplay::endDrag()
{
    if (auto* parameter = draggedCrossover >= 0 ? crossoverParameter (draggedCrossover) : nullptr)
        parameter->endChangeGesture();

    // Resetting to −1 ensures that a second call, after mouseUp and again from the destructor,
    // ends no gesture twice.
    draggedCrossover = -1;
}

void MultibandDisplay::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto plot = plotArea();
    // The splits are read once, so areas, lines and labels in this paint all agree even if a
    // parameter changes meanwhile.
    const auto current = splits();
    const int n = current.bandCount;

    juce::Path outline;
    outline.addRoundedRectangle (0.0f, 0.0f, width, height, 12.0f);

    // Drawn afresh, background and grid are the dearest part of a paint that follows the spectra.
    drawOverBeneath (backdrop, *this, g, [&] (juce::Graphics& pg)
    {
        drawPlotBackground (pg, { 0.0f, 0.0f, width, height });
        juce::Graphics::ScopedSaveState clippedGrid (pg);
        // Only the grid is clipped to the rounded outline; the background is drawn into the full
        // rectangle.
        pg.reduceClipRegion (outline);
        drawFrequencyGrid (pg, plot);
    });

    {
        juce::Graphics::ScopedSaveState clipped (g);
        clipToRoundedRectangle (g, { 0.0f, 0.0f, width, height }, 12.0f);

        const auto lines = spectrumLines();
        // Records what is drawn now, so the next repaintMovedSpectra compares against what is on
        // screen.
        spectrumRepaints.painted (lines);
        drawSpectrum (g, plot, lines.pre, colours::muted.withAlpha ((juce::uint8) 0x30), colours::muted.withAlpha ((juce::uint8) 0x40));
        drawSpectrum (g, plot, lines.post, colours::blue.withAlpha ((juce::uint8) 0x47), colours::titleBlue.withAlpha ((juce::uint8) 0x80));
    }

    {
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (outline);

        // n bands need n + 1 edges. With n = 3, edges[0] is the plot's left end, edges[1] and
        // edges[2] come from hz[0] and hz[1], and edges[3] is the right end.
        float edges[multiband::maxBands + 1];
        edges[0] = plot.x;
        for (int i = 1; i < n; ++i)
            edges[i] = plot.frequencyToX (current.hz[i - 1]);
        edges[n] = plot.x + plot.w;

        for (int i = 0; i < n; ++i)
        {
            const float w = edges[i + 1] - edges[i];
            const juce::Rectangle<float> area (edges[i], plot.y, w, plot.h);
            const auto colour = multibandColour (i);

            g.setColour (colour.withAlpha ((juce::uint8) 0x0f));
            g.fillRect (area);
            g.setColour (colour);
            // The colour strip is inset 2 px on each side, so the strips of neighbouring bands
            // never touch.
            g.fillRect (edges[i] + 2.0f, plot.y, w - 4.0f, 2.5f);

            // painter is called after the tint and before the band number, so the number stays on
            // top of the band's activity.
            if (painter)
                painter (g, area, i);

            g.setColour (colour.withAlpha ((juce::uint8) 0xe6));
            g.setFont (makeFont (12.0f, bold));
            g.drawText (juce::String (i + 1), juce::Rectangle<float> (edges[i], plot.y + 6.0f, w, 18.0f), juce::Justification::centred, false);
        }

        // n bands have n − 1 crossovers; hz entries beyond those are not drawn.
        for (int i = 0; i < n - 1; ++i)
        {
            const float x = edges[i + 1];
            const bool dragged = i == draggedCrossover;
            const float bottom = plot.y + plot.h;

            g.setColour (dragged ? colours::white : colours::text.withAlpha ((juce::uint8) 0xcc));
            g.fillRect (x - 1.0f, plot.y, 2.0f, plot.h);

            const juce::Rectangle<float> handle (x - 7.0f, bottom - 21.0f, 14.0f, 14.0f);
            g.setColour (colours::background);
            g.fillEllipse (handle);
            g.setColour (dragged ? colours::accent : colours::text);
            g.drawEllipse (handle, 1.6f);

            // The label is 64 px wide, centred on the line, and sits above the 14 px handle near
            // the bottom.
            const juce::Rectangle<float> label (x - 32.0f, bottom - 43.0f, 64.0f, 18.0f);
            g.setColour (colours::background.withAlpha ((juce::uint8) 0xd9));
            g.fillRoundedRectangle (label, 9.0f);
            g.setColour (colours::white);
            g.setFont (makeFont (11.0f, bold));
            g.drawText (formatFrequency (current.hz[i]), label, juce::Justification::centred, false);
        }
    }

    g.setColour (colours::border);
    // The border is inset by half a pixel so the 1 px stroke falls on whole pixels; jmax keeps the
    // size non-negative on a tiny component.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (width - 1.0f, 0.0f), juce::jmax (height - 1.0f, 0.0f), 12.0f, 1.0f);
}
