/*
 * Draws the meter column and keeps its repaints small. The constructor binds the gain knobs and
 * clears any stale peaks. The reset button only raises a request flag in the shared meter state.
 * tick drains the published peaks, steps the ballistics and eases the correlation, then compares
 * shownNow with the last state and repaints only the bars, the readings or the correlation strip
 * that differ. paint lays the cached fixed layer under the moving parts, which are drawn fresh
 * each time. resized sets every area, so it must run before tick or paint give sensible positions.
 */
#include "ui/widgets/MeterPanel.h"
#include "processor/GermanText.h"

#include "processor/MeterReadings.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/PaintBeneath.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/Palette.h"

namespace ui
{
namespace
{
    namespace texts
    {
        const char* const input = "Eingang";
        const char* const inputTip = "Pegel vor der Kette";
        const char* const output = "Ausgang";
        const char* const outputTip = "Pegel nach der Kette (vor Dither)";
        const char* const reset = "Zurücksetzen";
        const char* const resetTip = "Integrierte Lautheit, Lautheitsbereich und True-Peak-Maximum neu beginnen";
        const char* const levels = "PEGEL";
        const char* const loudness = "LAUTHEIT";
        const char* const integrated = "LUFS integriert";
        const char* const momentary = "Momentan";
        const char* const shortTerm = "Kurzzeit";
        const char* const range = "Bereich (LRA)";
        const char* const truePeak = "True Peak max";
        const char* const correlation = "KORRELATION";
    } // namespace texts

    // The dB marks of the bar scale; each is turned into a linear level and placed by the same
    // levelToY as the bars.
    constexpr int scaleLevels[] = { 0, -6, -12, -18, -24, -36, -48 };
} // namespace

MeterPanel::MeterPanel (const ProcessorFaces& p)
    : faces (p), inputKnob (utf8 (texts::input), utf8 (texts::inputTip)), outputKnob (utf8 (texts::output), utf8 (texts::outputTip))
{
    inputKnob.attach (faces.apvts, "in_gain");
    outputKnob.attach (faces.apvts, "out_gain");
    addAndMakeVisible (inputKnob);
    addAndMakeVisible (outputKnob);

    resetButton.setButtonText (utf8 (texts::reset));
    resetButton.setTooltip (utf8 (texts::resetTip));
    // Only the flag is raised here; the readings change once whatever reads resetLoudnessRequest
    // has done the reset and published new values.
    resetButton.onClick = [this] { faces.meters.resetLoudnessRequest.store (true); };
    addAndMakeVisible (resetButton);

    // Peaks published while no editor was open would show as one stale spike with a held line.
    for (auto* peak : { &faces.meters.inputPeak[0], &faces.meters.inputPeak[1], &faces.meters.outputPeak[0], &faces.meters.outputPeak[1] })
        peak->exchange (0.0f);
}

void MeterPanel::tick()
{
    // Same order as bars: input left, input right, output left, output right.
    std::atomic<float>* peaks[] = { &faces.meters.inputPeak[0], &faces.meters.inputPeak[1], &faces.meters.outputPeak[0], &faces.meters.outputPeak[1] };

    // exchange reads and zeroes each peak, so a tick sees only the peaks published since the last
    // one; with no new audio a bar steps with 0 and falls.
    for (int k = 0; k < 4; ++k)
        bars[k].step (peaks[k]->exchange (0.0f));

    // Moves a fifth of the way each tick: going from 1.0 toward a measured 0.0 it shows 0.8, then
    // 0.64, then 0.512.
    shownCorrelation = meter::easeCorrelation (shownCorrelation, faces.meters.correlation.load());

    // Only the parts whose picture changed: in silence the bars rest at the bottom and nothing
    // here is painted again.
    auto now = shownNow();

    for (int k = 0; k < 4; ++k)
        if (now.bars[(size_t) k] != shown.bars[(size_t) k])
            repaint (barColumn (k).getSmallestIntegerContainer());

    // The readings string holds the texts and the over flag together, so a change of colour alone
    // also repaints the area.
    if (now.readings != shown.readings)
        repaint (loudnessArea.getSmallestIntegerContainer());

    // Expanded by one unit so the smoothed edges of the rounded fill are repainted too.
    if (now.correlationEnd != shown.correlationEnd)
        repaint (correlationArea.expanded (1.0f).getSmallestIntegerContainer());

    // shown becomes the baseline for the next tick's comparison.
    shown = std::move (now);
}

MeterPanel::ReadingValues MeterPanel::readingValues() const
{
    // The order must match ReadingValues and readings: integrated, momentary, short-term, range,
    // true peak.
    return { faces.meters.outputIntegratedLufs.load(), faces.meters.outputMomentaryLufs.load(), faces.meters.outputShortTermLufs.load(),
             faces.meters.outputLoudnessRange.load(), faces.meters.outputTruePeakDb.load() };
}

MeterPanel::Readings MeterPanel::readings (const ReadingValues& v)
{
    // The integrated text carries no unit because paintFixed writes its label. Loudness and true
    // peak become a dash at their floors, so −70 shows as "– LUFS". The range is always printed
    // with one decimal.
    return { meter::formatLoudness (v[0]),
             meter::formatLoudness (v[1]) + " LUFS",
             meter::formatLoudness (v[2]) + " LUFS",
             juce::String (v[3], 1) + " LU",
             meter::formatTruePeak (v[4]) + " dBTP",
             meter::isTruePeakOver (v[4]) };
}

MeterPanel::Shown MeterPanel::shownNow() const
{
    Shown now;

    for (int k = 0; k < 4; ++k)
        now.bars[(size_t) k] = meter::barPicture (bars[k], barsArea.getY(), barsArea.getHeight());

    now.correlationEnd = correlationEnd();
    // A NaN never compares equal, so the texts are built on the first call and again on every call
    // while any published value is NaN.
    now.values = readingValues();

    // The texts are made only when a value moved: in silence they stay as they are for good.
    if (now.values == shown.values)
    {
        now.readings = shown.readings;
        return now;
    }

    const auto r = readings (now.values);
    // The five texts and the flag are joined by "|" into one string, so a single comparison in
    // tick covers them all.
    now.readings << r.integrated << "|" << r.momentary << "|" << r.shortTerm << "|" << r.range << "|" << r.truePeak << "|" << (r.over ? 1 : 0);
    return now;
}

float MeterPanel::correlationEnd() const
{
    // Correlation −1 … +1 maps to the left … right edge: in a 200-wide area +1 ends 100 right of
    // centre and −0.5 ends 50 left of it.
    return correlationArea.getCentreX() + correlationArea.getWidth() * shownCorrelation / 2.0f;
}

juce::Rectangle<float> MeterPanel::barColumn (int bar) const
{
    // The hold line may stand one unit above the area; one more for the edge's smoothing.
    const float m = barsArea.getX() + (barsArea.getWidth() - 124.0f) / 2.0f;
    // Four 18-wide columns at offsets 0, 22, 84 and 106 span 124 and are centred: two input bars,
    // a 44-wide gap holding the scale numbers, then two output bars.
    const float x[] = { m, m + 22.0f, m + 84.0f, m + 106.0f };
    // Two units above and below the area, so a repaint covers the hold line, which is drawn from
    // holdY − 1 to holdY + 1, and its smoothing.
    return { x[bar], barsArea.getY() - 2.0f, 18.0f, barsArea.getHeight() + 4.0f };
}

void MeterPanel::resized()
{
    // The vertical layout is fixed in pixels; only the widths follow the panel, inset 14 on each
    // side.
    const int w = getWidth(), half = w / 2;
    inputKnob.setBounds (8, 30, half - 8, 94);
    outputKnob.setBounds (half, 30, half - 8, 94);
    barsArea = { 14.0f, 136.0f, (float) (w - 28), 196.0f };
    loudnessArea = { 14.0f, 374.0f, (float) (w - 28), 120.0f };
    resetButton.setBounds (14, 498, w - 28, 24);
    correlationArea = { 14.0f, 546.0f, (float) (w - 28), 10.0f };
    // This also makes the next tick compare against positions in the new geometry rather than the
    // old y values.
    shown = shownNow(); // a new size paints everything
}

juce::Rectangle<float> MeterPanel::integratedRow() const
{
    // It starts 16 below the area's top, under the title, and is at most 34 high, never negative
    // when the area is short.
    return { loudnessArea.getX(), loudnessArea.getY() + 16.0f, loudnessArea.getWidth(), juce::jmin (juce::jmax (loudnessArea.getHeight() - 16.0f, 0.0f), 34.0f) };
}

juce::Rectangle<float> MeterPanel::readingRow (int row) const
{
    // Rows of 17 are stacked under the integrated row. With a 120-high area the fourth row starts
    // 50 + 51 = 101 down and keeps its full 17; a row past the bottom gets height 0.
    const float top = integratedRow().getBottom() + 17.0f * (float) row;
    const float height = juce::jlimit (0.0f, 17.0f, loudnessArea.getBottom() - top);
    return { loudnessArea.getX(), top, loudnessArea.getWidth(), height };
}

void MeterPanel::paint (juce::Graphics& g)
{
    // paintFixed is given as the drawing of the fixed layer; bars, readings and correlation are
    // drawn over it on every paint, so nothing that moves may go into paintFixed.
    drawOverBeneath (fixedPicture, *this, g, [this] (juce::Graphics& pg) { paintFixed (pg); });

    paintBars (g);
    paintLoudness (g);
    paintCorrelation (g);
}

void MeterPanel::paintFixed (juce::Graphics& g)
{
    drawCard (g, getLocalBounds().toFloat(), 12.0f);
    drawSectionTitle (g, texts::levels, { 14.0f, 8.0f, 200.0f, 16.0f }, juce::Justification::centredLeft);

    // Bars: the scale, the troughs and their names.
    const float bx = barsArea.getX(), by = barsArea.getY(), bw = barsArea.getWidth(), bh = barsArea.getHeight();
    const float bottom = by + bh;
    const float m = bx + (bw - 124.0f) / 2.0f;

    g.setFont (makeFont (10.0f, plain));

    for (int level : scaleLevels)
    {
        // −6 dB becomes 10^−0.3 ≈ 0.501, and levelToY places it (−6 + 48) / 51 of the height up
        // from the bottom.
        const float y = meter::levelToY (std::pow (10.0f, (float) level / 20.0f), by, bh);
        g.setColour (colours::border.withAlpha ((juce::uint8) 0xcc));
        g.fillRect (m, y, 124.0f, 1.0f);
        g.setColour (colours::muted);
        g.drawText (juce::String (level), juce::Rectangle<float> (m + 46.0f, y - 6.0f, 28.0f, 12.0f), juce::Justification::centred, false);
    }

    for (int k = 0; k < 4; ++k)
    {
        g.setColour (colours::background);
        // Each trough spans the bar area's full height at its column's x, under the fill drawn
        // later.
        g.fillRoundedRectangle (barColumn (k).getX(), by, 18.0f, bh, 3.0f);
    }

    g.setColour (colours::titleBlue);
    g.setFont (makeFont (11.0f, bold));
    g.drawText ("IN", juce::Rectangle<float> (m, bottom + 3.0f, 40.0f, 14.0f), juce::Justification::centred, false);
    g.drawText ("OUT", juce::Rectangle<float> (m + 84.0f, bottom + 3.0f, 40.0f, 14.0f), juce::Justification::centred, false);

    // Loudness: the title and the readings' names.
    drawSectionTitle (g, texts::loudness, { 14.0f, loudnessArea.getY() - 2.0f, 200.0f, 14.0f }, juce::Justification::centredLeft);

    const auto big = integratedRow();
    g.setColour (colours::muted);
    g.setFont (makeFont (11.0f, plain));
    g.drawText (texts::integrated, juce::Rectangle<float> (big.getX() + 86.0f, big.getBottom() - 22.0f, 100.0f, 14.0f), juce::Justification::centredLeft, false);

    const char* const names[] = { texts::momentary, texts::shortTerm, texts::range, texts::truePeak };
    g.setFont (makeFont (12.0f, plain));

    for (int row = 0; row < 4; ++row)
        g.drawText (utf8 (names[row]), readingRow (row), juce::Justification::centredLeft, true);

    // Correlation: the title, the trough with its centre line and the ends' names.
    const float cx0 = correlationArea.getX(), cy0 = correlationArea.getY(), cw = correlationArea.getWidth(), ch = correlationArea.getHeight();
    drawSectionTitle (g, texts::correlation, { 14.0f, cy0 - 17.0f, 200.0f, 14.0f }, juce::Justification::centredLeft);

    g.setColour (colours::background);
    g.fillRoundedRectangle (correlationArea, 4.0f);
    g.setColour (colours::outline);
    g.fillRect (cx0 + cw / 2.0f, cy0, 1.0f, ch);

    g.setColour (colours::muted);
    g.setFont (makeFont (10.0f, plain));
    const juce::Rectangle<float> labels (cx0, cy0 + 13.0f, cw, ch);
    g.drawText ("-1", labels, juce::Justification::centredLeft, false);
    g.drawText ("+1", labels, juce::Justification::centredRight, false);
}

void MeterPanel::paintBars (juce::Graphics& g)
{
    const float by = barsArea.getY(), bh = barsArea.getHeight();
    const float bottom = by + bh;

    // One gradient runs from the bottom up to the y of level 1.3 (about +2.3 dB), with the accent
    // at three quarters. All four bars share it, so equal levels get equal colours.
    juce::ColourGradient heat (colours::blue, 0.0f, bottom, colours::clip, 0.0f, meter::levelToY (1.3f, by, bh), false);
    heat.addColour (0.75, colours::accent);

    for (int k = 0; k < 4; ++k)
    {
        const float x = barColumn (k).getX();
        const auto picture = meter::barPicture (bars[k], by, bh);

        g.setGradientFill (heat);
        // In silence shown is 0 and levelToY gives the bottom, so the fill has zero height.
        g.fillRoundedRectangle (x + 2.0f, picture.top, 14.0f, bottom - picture.top, 2.0f);

        // The hold line turns to the clip colour once the held peak is above 1.0, that is above 0
        // dBFS.
        g.setColour (picture.over ? colours::clip : colours::white);
        g.fillRect (x + 2.0f, picture.holdY - 1.0f, 14.0f, 2.0f);
    }
}

void MeterPanel::paintLoudness (juce::Graphics& g)
{
    // The texts are rebuilt from the published values at paint time rather than taken from shown,
    // so they match what is published when the paint runs.
    const auto shownReadings = readings (readingValues());
    g.setColour (colours::white);
    g.setFont (makeFont (30.0f, bold));
    g.drawText (shownReadings.integrated, integratedRow(), juce::Justification::centredLeft, true);

    const juce::String* values[] = { &shownReadings.momentary, &shownReadings.shortTerm, &shownReadings.range, &shownReadings.truePeak };
    g.setFont (makeFont (12.5f, bold));

    for (int row = 0; row < 4; ++row)
    {
        // Only the true-peak row (index 3) turns to the danger colour, once true peak is above
        // −0.05 dBTP.
        g.setColour (row == 3 && shownReadings.over ? colours::danger : colours::text);
        g.drawText (*values[row], readingRow (row), juce::Justification::centredRight, true);
    }
}

void MeterPanel::paintCorrelation (juce::Graphics& g)
{
    const float cy0 = correlationArea.getY(), cw = correlationArea.getWidth(), ch = correlationArea.getHeight();
    const float c = correlationArea.getX() + cw / 2.0f, e = correlationEnd();
    // The fill runs from the centre to the end, leftward and in the danger colour when negative:
    // −0.3 in a 200-wide area fills 30 left of centre.
    g.setColour (shownCorrelation < 0.0f ? colours::danger : colours::blue);
    g.fillRoundedRectangle (juce::jmin (c, e), cy0 + 2.0f, std::abs (e - c), ch - 4.0f, 2.0f);
}
} // namespace ui
