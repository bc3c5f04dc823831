/*
 * Paints the equaliser plot from the current parameters and meter readings on each paint: a cached
 * backdrop of background and grid, the pre and post spectra, each used band's filled curve, the
 * summed response, and the handles with their info box. computeCurves samples the plot at evenly
 * spaced x positions and evaluates each band through designBand, once with its live dynamic gain
 * and once without, and paintCurves and paintHandle both draw from that one result.
 * repaintIfChanged compares a key of everything drawn with the previous one and otherwise repaints
 * just where the spectra moved, using what paintSpectra recorded.
 */
#include "ui/panels/EqDisplay.h"

#include "dsp/FilterCore.h"
#include "processor/MeterReadings.h"
#include "processor/ParameterControl.h"
#include "ui/panels/EqTexts.h"
#include "ui/panels/PanelHelpers.h"
#include "ui/widgets/AnalyzerData.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/PaintBeneath.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/TextBacking.h"

#include <cmath>

namespace
{
    constexpr juce::uint32 bandColours[ui::eq::bandCount] = { 0xffffcf3f, 0xffff7a2a, 0xffff6b8a, 0xffe08ad8,
                                                               0xff7f8cff, 0xff2aa7ff, 0xff3fd0c0, 0xff9be36b };

    // The spectra's scale: the plot's top edge and the range it spans, in dB.
    constexpr float spectrumTopDb = 6.0f, spectrumRangeDb = 96.0f;

    juce::Colour alpha (juce::Colour c, float fraction) { return ui::colours::withAlphaFraction (c, fraction); }

    float magnitudeDb (const FilterCascade& cascade, double f, double fs)
    {
        // The floor keeps a null of the response at −180 dB instead of −inf, so no path receives
        // an infinite value.
        return (float) (20.0 * std::log10 (std::max (std::abs (cascade.response (f, fs)), 1.0e-9)));
    }
} // namespace

// faces is copied into the member; analyzer is kept by reference, so it must outlive the display.
EqDisplay::EqDisplay (const ProcessorFaces& p, ui::AnalyzerData& a) : faces (p), analyzer (a) {}

EqDisplay::~EqDisplay()
{
    // Cleared first so nothing run during teardown can reach the owner through it.
    onBandSelected = nullptr;

    // A drag cut short by closing the editor still ends its gestures.
    endDrag();

    // An open band menu draws with the editor's look-and-feel and calls back into this display:
    // it must not outlive the editor.
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

juce::Colour EqDisplay::bandColour (int band)
{
    // The mask keeps any int inside the eight-entry table, so band 8 would reuse band 0's colour.
    return juce::Colour (bandColours[band & 7]);
}

//==============================================================================
juce::Rectangle<float> EqDisplay::plotBounds() const
{
    return ui::eq::plotBoundsFor ((float) getWidth(), (float) getHeight());
}

float EqDisplay::gainRange() const
{
    const auto* scale = faces.apvts.getRawParameterValue ("eq_scale");
    // A missing "eq_scale" parameter counts as index 1, ±12 dB; the stored float is truncated to
    // an index.
    return ui::eq::gainRangeForScale (scale != nullptr ? (int) scale->load() : 1);
}

ui::eq::PlotMapping EqDisplay::mapping() const
{
    const auto plot = plotBounds();
    // Built afresh on each call, so every conversion follows the current size and scale with no
    // cached state.
    return { plot.getWidth(), plot.getHeight(), gainRange() };
}

juce::Point<float> EqDisplay::handlePosition (int band) const
{
    const auto s = faces.parameters.getEqBandSettings (band);
    return mapping().handlePosition (s.type, s.freqHz, s.gainDb);
}

juce::String EqDisplay::describeBand (int band) const
{
    return ui::eq::describeBand (band, faces.parameters.getEqBandSettings (band));
}

juce::Path EqDisplay::responsePath (const std::vector<float>& values) const
{
    juce::Path path;
    const auto map = mapping();
    const auto plot = plotBounds();
    const size_t n = values.size();

    for (size_t j = 0; j < n; ++j)
    {
        // Points are spaced evenly in x, at the same positions computeCurves sampled, so no
        // frequency conversion is needed here; a single value sits at x 1.
        const float x = 1.0f + (n > 1 ? (float) j * map.plotW / (float) (n - 1) : 0.0f);
        const float y = juce::jlimit (plot.getY() - 4.0f, plot.getBottom() + 4.0f, map.gainToY (values[j]));

        if (j == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }

    return path;
}

double EqDisplay::sampleRate() const
{
    const double fs = faces.apvts.processor.getSampleRate();
    // Before the processor reports a rate it is 0; filter design then uses 48 kHz.
    return fs > 0.0 ? fs : 48000.0;
}

EqDisplay::Curves EqDisplay::computeCurves() const
{
    const double fs = sampleRate();
    const auto map = mapping();
    // One point per 2 px: plotW 458 gives 229; at least 2 so n − 1 below is never zero.
    const int n = juce::jmax (2, (int) (map.plotW * 0.5f));

    Curves curves;
    curves.frequencies.resize ((size_t) n);
    curves.totalDynamic.assign ((size_t) n, 0.0f);
    curves.totalStatic.assign ((size_t) n, 0.0f);

    for (int j = 0; j < n; ++j)
        curves.frequencies[(size_t) j] = map.xToFrequency (1.0f + (float) j * map.plotW / (float) (n - 1));

    for (int band = 0; band < ui::eq::bandCount; ++band)
    {
        const auto s = faces.parameters.getEqBandSettings (band);
        // Types without gain get 0 dB, and the value is stored even for unused bands; paintHandle
        // reads it for the ring.
        const float dyn = ui::eq::hasGain (s.type) ? faces.meters.eqDynamicGainDb[band].load() : 0.0f;
        curves.dynamicGainDb[(size_t) band] = dyn;

        if (! isBandUsed (band))
            continue;

        curves.anyUsed = true;
        // Only an active band with more than 0.05 dB of dynamic gain makes paint add the dashed
        // static total.
        curves.anyDynamic = curves.anyDynamic || (s.active && std::abs (dyn) > 0.05f);

        // The band's own curve shows the dynamic design; the static design feeds only the dashed
        // total. A bypassed band still gets a curve but stays out of both totals.
        const auto dynamic = designBand (s, s.gainDb + dyn, fs);
        const auto fixed = designBand (s, s.gainDb, fs);
        auto& values = curves.bandDb[(size_t) band];
        values.resize ((size_t) n);

        for (size_t j = 0; j < (size_t) n; ++j)
        {
            values[j] = magnitudeDb (dynamic, curves.frequencies[j], fs);

            if (s.active)
            {
                // Summing dB values multiplies the bands' magnitudes.
                curves.totalDynamic[j] += values[j];
                curves.totalStatic[j] += magnitudeDb (fixed, curves.frequencies[j], fs);
            }
        }
    }

    return curves;
}

//==============================================================================
juce::Colour EqDisplay::drawnColour (int band) const
{
    return faces.parameters.getEqBandSettings (band).active ? bandColour (band) : ui::colours::muted;
}

void EqDisplay::repaintIfChanged()
{
    ui::ShownKey key;
    key.addParameters (faces.apvts.processor).add (sampleRate());

    for (auto& gain : faces.meters.eqDynamicGainDb)
        key.add (gain.load());

    // Besides every parameter, the sample rate and each dynamic gain, the interaction state is in
    // the key, so hover, selection, drag or an open menu cause a full repaint.
    key.add (selectedBand).add (hoverBand).add (dragBand).add (dragDynamics).add (menuOpen).add (getWidth()).add (getHeight());

    if (shown.changed (key))
        repaint();

    // Spectra are handled apart from the key: only the areas where their lines changed since
    // paintSpectra last recorded them are repainted.
    for (const auto& area : spectrumRepaints.next (spectrumLines(), getLocalBounds()))
        repaint (area);
}

ui::SpectrumLines EqDisplay::spectrumLines() const
{
    return ui::spectrumLines (frequencyPlot(), analyzer, spectrumTopDb, spectrumRangeDb);
}

void EqDisplay::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto map = mapping();

    juce::Path roundedClip;
    roundedClip.addRoundedRectangle (bounds, 12.0f);

    // Background and grid change only with the size and the gain scale; drawn afresh they are the
    // dearest part of a paint that runs on every editor tick.
    ui::drawOverBeneath (backdrop, *this, g, [&] (juce::Graphics& pg)
    {
        ui::drawPlotBackground (pg, bounds);
        juce::Graphics::ScopedSaveState clippedGrid (pg);
        pg.reduceClipRegion (roundedClip);
        paintGrid (pg, map);
    }, ui::ShownKey().add (map.range).value());

    {
        juce::Graphics::ScopedSaveState clipped (g);
        ui::clipToRoundedRectangle (g, bounds, 12.0f);
        paintSpectra (g);
    }

    {
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (roundedClip);

        const auto curves = computeCurves();
        paintCurves (g, curves);

        // The selected band is skipped here and painted last so its handle lies on top of the
        // others.
        for (int band = 0; band < ui::eq::bandCount; ++band)
            if (band != selectedBand && isBandUsed (band))
                paintHandle (g, band, curves);

        if (selectedBand >= 0 && isBandUsed (selectedBand))
            paintHandle (g, selectedBand, curves);

        paintInfoBox (g);

        // With no band in use the plot shows the hint instead.
        if (! curves.anyUsed)
            paintEmptyHint (g);
    }

    g.setColour (ui::colours::border);
    // Inset by half a pixel so the 1 px stroke lies on pixel centres; jmax avoids negative sizes
    // on a tiny component.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, bounds.getWidth() - 1.0f), juce::jmax (0.0f, bounds.getHeight() - 1.0f), 12.0f, 1.0f);
}

void EqDisplay::paintGrid (juce::Graphics& g, const ui::eq::PlotMapping& map) const
{
    const auto plot = plotBounds();

    ui::drawFrequencyGrid (g, frequencyPlot());
    g.setFont (ui::makeFont (10.5f, ui::plain));

    for (const float u : ui::gainGridSteps (map.range, ui::eq::gainGridStep (map.range)))
    {
        const float y = map.gainToY (u);
        // The 0 dB line is found by value with a tolerance, since the steps are floats, and is
        // drawn brighter and thicker.
        const bool zero = std::abs (u) < 0.01f;

        g.setColour (zero ? ui::colours::outline : alpha (ui::colours::border, 0.55f));
        g.fillRect (plot.getX(), y, plot.getWidth(), zero ? 1.2f : 1.0f);

        g.setColour (zero ? ui::colours::titleBlue : alpha (ui::colours::muted, 0.75f));
        // Labels sit in the right margin, 2 px past the plot and 34 px wide, vertically centred on
        // their line.
        g.drawText (ui::gainGridLabel (u), juce::Rectangle<float> (plot.getX() + plot.getWidth() + 2.0f, y - 7.0f, 34.0f, 14.0f),
                    juce::Justification::centredLeft, false);
    }
}

ui::PlotArea EqDisplay::frequencyPlot() const
{
    const auto plot = plotBounds();
    return { plot.getX(), plot.getY(), plot.getWidth(), plot.getHeight(), ui::eq::minFrequency, ui::eq::maxFrequency };
}

void EqDisplay::paintSpectra (juce::Graphics& g)
{
    const auto area = frequencyPlot();
    const auto lines = spectrumLines();
    // Recording the lines about to be drawn lets repaintIfChanged repaint only where later lines
    // differ, so it must get exactly the lines painted here.
    spectrumRepaints.painted (lines);

    ui::drawSpectrum (g, area, lines.pre, juce::Colour (0x30a9bbd6u), juce::Colour (0x40a9bbd6u));
    ui::drawSpectrum (g, area, lines.post, alpha (ui::colours::blue, 0.32f), alpha (ui::colours::titleBlue, 0.55f));
}

void EqDisplay::paintCurves (juce::Graphics& g, const Curves& curves) const
{
    const auto map = mapping();
    const auto plot = plotBounds();
    const float zeroY = map.gainToY (0.0f);
    const size_t n = curves.frequencies.size();

    for (int band = 0; band < ui::eq::bandCount; ++band)
    {
        const auto& values = curves.bandDb[(size_t) band];

        if (values.empty())
            continue;

        juce::Path path;
        // Each path starts and ends on the 0 dB line at the plot's edges and is closed, so the
        // fill covers the area between the band's curve and 0 dB.
        path.startNewSubPath (plot.getX(), zeroY);

        for (size_t j = 0; j < n; ++j)
        {
            // Same x spacing as computeCurves; n is at least 2 whenever values is non-empty.
            const float x = 1.0f + (float) j * map.plotW / (float) (n - 1);
            path.lineTo (x, juce::jlimit (plot.getY() - 4.0f, plot.getBottom() + 4.0f, map.gainToY (values[j])));
        }

        path.lineTo (plot.getX() + map.plotW, zeroY);
        path.closeSubPath();

        const bool selected = band == selectedBand;
        const auto c = drawnColour (band);
        g.setColour (alpha (c, selected ? 0.22f : 0.09f));
        g.fillPath (path);
        g.setColour (alpha (c, selected ? 0.9f : 0.35f));
        g.strokePath (path, juce::PathStrokeType (selected ? 1.5f : 1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // Drawn only while dynamics act, showing the response without dynamic gain beneath the live
    // total.
    if (curves.anyDynamic)
    {
        juce::Path dashed;
        const float dashes[] = { 4.0f, 4.0f };
        juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke (dashed, responsePath (curves.totalStatic), dashes, 2);
        g.setColour (alpha (ui::colours::white, 0.35f));
        g.fillPath (dashed);
    }

    const auto total = responsePath (curves.totalDynamic);
    // A wide translucent stroke under the 2.2 px gradient stroke gives the total a glow.
    g.setColour (alpha (ui::colours::accent, 0.25f));
    g.strokePath (total, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setGradientFill (juce::ColourGradient (ui::colours::accent, plot.getX(), 0.0f, ui::colours::warning, plot.getRight(), 0.0f, false));
    g.strokePath (total, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void EqDisplay::paintHandle (juce::Graphics& g, int band, const Curves& curves) const
{
    const auto s = faces.parameters.getEqBandSettings (band);
    const auto map = mapping();
    const auto plot = plotBounds();
    const auto h = map.handlePosition (s.type, s.freqHz, s.gainDb);
    const auto c = drawnColour (band);

    // The range indicator appears only for types with gain and a range of more than 0.05 dB either
    // way.
    if (ui::eq::hasGain (s.type) && std::abs (s.rangeDb) > 0.05f)
    {
        // A bar from the handle to gain plus range with a 14 px tick at its end; the range end is
        // kept inside the plot.
        const float yr = juce::jlimit (plot.getY(), plot.getBottom(), map.gainToY (s.gainDb + s.rangeDb));
        g.setColour (alpha (c, 0.35f));
        g.fillRoundedRectangle (h.x - 3.0f, juce::jmin (yr, h.y), 6.0f, std::abs (yr - h.y), 3.0f);
        g.setColour (c);
        g.fillRect (h.x - 7.0f, yr - 1.0f, 14.0f, 2.0f);

        // The ring marks the gain the band applies now, static gain plus the dynamic gain read in
        // computeCurves, also kept inside the plot.
        const float yd = juce::jlimit (plot.getY(), plot.getBottom(), map.gainToY (s.gainDb + curves.dynamicGainDb[(size_t) band]));
        g.drawEllipse (h.x - 6.0f, yd - 6.0f, 12.0f, 12.0f, 2.0f);
    }

    const bool selected = band == selectedBand;
    const float r = selected ? 10.5f : 9.0f;

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) juce::roundToInt (0.45f * 255.0f)));
    // A shadow disc offset 1.5 px down, 45 % black.
    g.fillEllipse (h.x - r, h.y - r + 1.5f, 2.0f * r, 2.0f * r);

    g.setColour (s.active ? c : alpha (c, 0.45f));
    g.fillEllipse (h.x - r, h.y - r, 2.0f * r, 2.0f * r);

    if (selected)
    {
        g.setColour (ui::colours::white);
        g.drawEllipse (h.x - r, h.y - r, 2.0f * r, 2.0f * r, 2.0f);
    }
    else
    {
        // Hover gets the text colour; otherwise each colour channel is scaled to two-thirds, so
        // 255 becomes 170.
        const auto outline = band == hoverBand ? ui::colours::text
                                               : juce::Colour ((juce::uint8) (c.getRed() * 2 / 3), (juce::uint8) (c.getGreen() * 2 / 3),
                                                               (juce::uint8) (c.getBlue() * 2 / 3), c.getAlpha());
        g.setColour (outline);
        g.drawEllipse (h.x - r, h.y - r, 2.0f * r, 2.0f * r, 1.2f);
    }

    g.setColour (ui::colours::background);
    g.setFont (ui::makeFont (11.5f, ui::bold));
    // Shown numbers run 1 to 8 for bands 0 to 7.
    g.drawText (juce::String (band + 1), juce::Rectangle<float> (h.x - r, h.y - r, 2.0f * r, 2.0f * r), juce::Justification::centred, false);
}

void EqDisplay::paintInfoBox (juce::Graphics& g) const
{
    // A dragged band's box takes precedence over the hovered one.
    const int band = dragBand >= 0 ? dragBand : hoverBand;

    if (band < 0 || band >= ui::eq::bandCount || ! isBandUsed (band))
        return;

    const auto text = describeBand (band);
    const auto font = ui::makeFont (12.0f, ui::bold);
    const float width = font.getStringWidthFloat (text) + 20.0f;
    const auto h = handlePosition (band);
    const auto plot = plotBounds();

    // The box sits 37 px above the handle centre, its 22 px height ending 15 px above it; when
    // that would cross the plot's top it moves 16 px below instead.
    float y = h.y - 37.0f;

    if (y < plot.getY() + 2.0f)
        y = h.y + 16.0f;

    // Then kept 4 px inside the plot on every side.
    const auto box = juce::Rectangle<float> (h.x - width * 0.5f, y, width, 22.0f).constrainedWithin (plot.reduced (4.0f));

    g.setColour (alpha (ui::colours::background, 0.9f));
    g.fillRoundedRectangle (box, 11.0f);
    g.setColour (alpha (bandColour (band), 0.9f));
    g.drawRoundedRectangle (box.reduced (0.5f), 11.0f, 1.0f);
    g.setColour (ui::colours::white);
    g.setFont (font);
    g.drawText (text, box, juce::Justification::centred, false);
}

void EqDisplay::paintEmptyHint (juce::Graphics& g) const
{
    const auto plot = plotBounds();

    // The music's spectrum reaches up through both lines: each stands on a backing.
    ui::drawTextWithBacking (g, ui::eq::emptyTitle(), ui::makeFont (15.0f, ui::bold), alpha (ui::colours::text, 0.85f),
                             juce::Rectangle<float> (plot.getX(), plot.getY(), plot.getWidth(), juce::jmax (0.0f, 0.42f * plot.getHeight())),
                             juce::Justification::centredBottom);
    // The title fills the top 42 % of the plot, bottom-aligned; the hint starts at 44 %.
    ui::drawTextWithBacking (g, ui::eq::emptyHint(), ui::makeFont (12.0f, ui::plain), ui::colours::muted,
                             juce::Rectangle<float> (plot.getX(), plot.getY() + 0.44f * plot.getHeight(), plot.getWidth(), 20.0f),
                             juce::Justification::centred);
}
