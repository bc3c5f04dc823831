/*
 * Draws a vectorscope. refresh pulls the latest left and right windows, keys on where their dots
 * would be drawn, and repaints only when they moved. paint draws the backdrop (diagonals toward L
 * and R, a vertical mid axis) and then every second sample as a dot. vectorscopeScale and
 * vectorscopeDot serve both paths, so the key matches what is drawn. The scale follows the loudest
 * sample down to vectorscopePeakFloor, so quieter material still spreads out.
 */
#include "ui/panels/Vectorscope.h"

#include "processor/AnalyserFeeds.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/PaintBeneath.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/Palette.h"

#include <cmath>

namespace ui
{
float vectorscopeScale (const std::vector<float>& left, const std::vector<float>& right, float radius)
{
    // The floor keeps the scale finite in silence and stops tiny noise from being blown up to full
    // size.
    float peak = vectorscopePeakFloor;

    for (const auto* window : { &left, &right })
        for (float sample : *window)
            peak = juce::jmax (peak, std::abs (sample));

    // Mid and side are sums of two channels: full-scale mono (l = r = peak) reaches 2 · peak.
    return radius / (2.0f * peak);
}

juce::Point<float> vectorscopeDot (float left, float right, juce::Point<float> centre, float scale)
{
    // x comes from the side signal (l − r) and y from the mid (l + r), with up as positive. Left
    // alone at 1 goes up and left, toward the "L" corner; right alone goes toward "R"; mono goes
    // straight up to "M".
    return { centre.x - (left - right) * scale, centre.y - (left + right) * scale };
}
} // namespace ui

using namespace ui;

Vectorscope::Vectorscope (const ProcessorFaces& p)
    : faces (p), left ((size_t) windowLength, 0.0f), right ((size_t) windowLength, 0.0f)
{
    // The component takes no mouse clicks, so presses reach what lies beneath it.
    setInterceptsMouseClicks (false, false);
}

void Vectorscope::refresh()
{
    // The windows are sized to windowLength in the constructor and refilled by each pull.
    faces.feeds.vectorscopeFifo.pull (left, right);

    // Keyed on where the dots are drawn: the output's dither in silence jitters them by far less
    // than a sixteenth of a unit.
    const auto width = (float) getWidth(), height = (float) getHeight();
    const juce::Point<float> centre (width * 0.5f, height * 0.5f);
    const float scale = vectorscopeScale (left, right, 0.45f * juce::jmin (width, height));
    ui::ShownKey key;
    key.add (getWidth()).add (getHeight());

    // This uses the same stride of two as paint, so the key covers exactly the dots that get
    // drawn.
    for (size_t i = 0; i < left.size() && i < right.size(); i += 2)
    {
        const auto dot = vectorscopeDot (left[i], right[i], centre, scale);
        key.addDrawnPosition (dot.x).addDrawnPosition (dot.y);
    }

    if (shown.changed (key))
        repaint();
}

void Vectorscope::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const float r = 0.45f * juce::jmin (width, height);
    const juce::Point<float> centre (width * 0.5f, height * 0.5f);

    // The grid and the labels, which do not change with the signal, go through drawOverBeneath
    // with backdrop; the dots are drawn directly on every paint.
    drawOverBeneath (backdrop, *this, g, [&] (juce::Graphics& pg)
    {
        drawPlotBackground (pg, { 0.0f, 0.0f, width, height });

        const float cx = centre.x, cy = centre.y;
        pg.setColour (colours::border);
        pg.drawLine (cx - r, cy - r, cx + r, cy + r, 1.0f);
        pg.drawLine (cx - r, cy + r, cx + r, cy - r, 1.0f);
        pg.drawLine (cx, cy - r, cx, cy + r, 1.0f);

        pg.setColour (colours::muted);
        pg.setFont (makeFont (10.0f, bold));
        pg.drawText ("L", juce::Rectangle<float> (cx - r - 2.0f, cy - r - 2.0f, 14.0f, 12.0f), juce::Justification::centred, false);
        pg.drawText ("R", juce::Rectangle<float> (cx + r - 12.0f, cy - r - 2.0f, 14.0f, 12.0f), juce::Justification::centred, false);
        pg.drawText ("M", juce::Rectangle<float> (cx - 7.0f, 2.0f, 14.0f, 12.0f), juce::Justification::centred, false);
    });

    const float scale = vectorscopeScale (left, right, r);
    g.setColour (colours::titleBlue.withAlpha ((juce::uint8) 0x59));

    for (size_t i = 0; i < left.size() && i < right.size(); i += 2)
    {
        const auto dot = vectorscopeDot (left[i], right[i], centre, scale);
        g.fillRect (dot.x, dot.y, 1.5f, 1.5f);
    }

    g.setColour (colours::border);
    // The outline is inset half a pixel so the 1 px stroke falls on whole pixels, and jmax keeps
    // an empty component from producing negative sizes.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (width - 1.0f, 0.0f), juce::jmax (height - 1.0f, 0.0f), 12.0f, 1.0f);
}
