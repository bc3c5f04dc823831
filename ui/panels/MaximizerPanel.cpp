/*
 * Runs the Maximizer panel. The plot shows a scrolling history of gain reduction and momentary
 * loudness, with a reduction readout and a −14 LUFS reference line. The card below holds five
 * knobs, an optional mode selector, the true-peak button and the dither choice, all bound to
 * faces.apvts. refresh takes the published reduction and the output loudness into the history and
 * eases the readout. It repaints the plot only when a drawn position or the readout text changes.
 * paint draws the fixed parts through drawFixedPicture and the moving traces on top of them.
 */
#include "ui/panels/MaximizerPanel.h"
#include "processor/GermanText.h"

#include "processor/MeterReadings.h"
#include "ui/panels/PanelHelpers.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/TextBacking.h"

using namespace ui;

namespace
{
    namespace maximizerTexts
    {
        // Label and tip pairs, in the order of the knobs in the constructor and of knobIds.
        const char* const knobs[][2] = {
            { "Gain", "Wie stark das Signal in den Limiter gefahren wird" },
            { "Decke", "Hoechster Ausgangspegel" },
            { "Charakter", "Rueckstellzeit: klein = schnell und laut, gross = langsam und sauber" },
            { "Transienten", "Betont Anschlaege vor dem Limiter" },
            { "Stereo-Link", "100 %: beide Seiten gleich, weniger: unabhaengiger" },
        };
        // One tip per mode button; any extra buttons get none.
        const char* const modeTips[] = {
            "Sauber und unauffaellig, langsame Rueckstellung",
            "Ausgewogen: leichtes Soft-Clipping vor dem Limiter",
            "Druckvoll: schnell und dicht, mehr Soft-Clipping",
            "Clipper: sehr schnell, fast nur Soft-Clipping",
        };
        const char* const ditherLabel = "Dither";
        const char* const ditherTip = "Rauschen beim Verringern der Wortbreite (am Ende der Kette)";
        const char* const truePeak = "True Peak";
        const char* const truePeakTip = "Begrenzt auch Spitzen zwischen den Samples (wichtig für Streaming und MP3/AAC)";
        const char* const referenceLine = "-14 LUFS (Streaming)";
        const char* const reduction = "Gain-Reduktion ";
        const char* const loudness = "Momentan-Lautheit";
        const char* const moduleOff = "Maximizer ist aus";
        const char* const limiterTitle = "LIMITER";
        const char* const curveTitle = "KENNLINIE";
    } // namespace texts

    // Must keep the same order as the knob list the constructor walks.
    const char* const knobIds[] = { "max_gain", "max_ceiling", "max_char", "max_trans", "max_link" };
} // namespace

MaximizerPanel::MaximizerPanel (const ProcessorFaces& p, AnalyzerData& a)
    : ModulePanel (p, a),
      gainKnob (utf8 (maximizerTexts::knobs[0][0]), utf8 (maximizerTexts::knobs[0][1])),
      ceilingKnob (utf8 (maximizerTexts::knobs[1][0]), utf8 (maximizerTexts::knobs[1][1])),
      characterKnob (utf8 (maximizerTexts::knobs[2][0]), utf8 (maximizerTexts::knobs[2][1])),
      transientKnob (utf8 (maximizerTexts::knobs[3][0]), utf8 (maximizerTexts::knobs[3][1])),
      linkKnob (utf8 (maximizerTexts::knobs[4][0]), utf8 (maximizerTexts::knobs[4][1])),
      ditherChoice (utf8 (maximizerTexts::ditherLabel), utf8 (maximizerTexts::ditherTip))
{
    // Advances alongside the knob list, pairing each knob with its ID.
    int i = 0;
    for (auto* knob : { &gainKnob, &ceilingKnob, &characterKnob, &transientKnob, &linkKnob })
    {
        knob->attach (faces.apvts, knobIds[i++]);
        addAndMakeVisible (*knob);
    }

    // The selector exists only if the parameter does; resized checks for null accordingly.
    if (auto* mode = faces.apvts.getParameter ("max_mode"))
    {
        modeSelector = std::make_unique<Segmented> (*mode, juce::StringArray());
        for (size_t b = 0; b < modeSelector->buttons.size() && b < std::size (maximizerTexts::modeTips); ++b)
            modeSelector->buttons[b]->setTooltip (utf8 (maximizerTexts::modeTips[b]));
        addAndMakeVisible (*modeSelector);
    }

    truePeakButton.setButtonText (utf8 (maximizerTexts::truePeak));
    truePeakButton.setClickingTogglesState (true);
    truePeakButton.setTooltip (utf8 (maximizerTexts::truePeakTip));
    // The attachment exists only if the parameter does; the button then stays unbound.
    if (auto* truePeak = faces.apvts.getParameter ("max_tp"))
        truePeakAttachment = std::make_unique<juce::ButtonParameterAttachment> (*truePeak, truePeakButton);
    addAndMakeVisible (truePeakButton);

    ditherChoice.labelWidth = 60;
    ditherChoice.attach (faces.apvts, "dither");
    addAndMakeVisible (ditherChoice);
}

MaximizerPanel::~MaximizerPanel()
{
    // Reset in the destructor body, so the attachment is gone before any member, the button
    // included, is destroyed.
    truePeakAttachment.reset();
}

void MaximizerPanel::resized()
{
    plotBounds = juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), 330.0f);
    cardBounds = { 0, 340, getWidth(), getHeight() - 340 };
    const auto card = cardBounds;

    int i = 0;
    // 104 px knobs at a 106 px pitch from x 10: 10, 116, 222, 328, 434; the last ends at 538.
    for (auto* knob : { &gainKnob, &ceilingKnob, &characterKnob, &transientKnob, &linkKnob })
        knob->setBounds (10 + 106 * i++, card.getY() + 34, 104, 124);

    // The right column starts at 560, past the knobs, and leaves 14 px at the card's right edge.
    const int c = card.getX() + 560, d = card.getWidth() - 574;
    if (modeSelector != nullptr)
        modeSelector->setBounds (c, card.getY() + 34, d, 28);
    truePeakButton.setBounds (c, card.getY() + 76, 120, 28);
    ditherChoice.setBounds (c, card.getY() + 118, d, 28);
}

void MaximizerPanel::refresh()
{
    // Takes the published reduction and leaves 0 in its place; the next call reads 0 unless a
    // newer value arrives.
    const float published = faces.meters.maximizerGainReductionDb.exchange (0.0f);
    history.push (published, faces.meters.outputMomentaryLufs.load());
    // A deeper reduction shows at once; a lighter one eases toward it.
    shownReduction = maximizer::nextShownReduction (shownReduction, published);

    // The history scrolls, but a steady one draws the same lines: keyed on where its points are
    // drawn, to a sixteenth of a unit (levels below the plot lie on its edge, and a limiter's
    // last release in silence moves them by less). The card below holds only fixed titles and
    // its controls repaint themselves.
    using namespace maximizer;
    const auto area = historyArea (plotBounds);
    auto key = shownKey (false);
    const auto reading = juce::String (shownReduction, 1);
    // The readout enters the key at one decimal, as it is shown, so smaller changes cause no
    // repaint.
    key.add (reading.toRawUTF8(), reading.getNumBytesAsUTF8());

    // Each of the 300 points adds its drawn y for both traces.
    for (int i = 0; i < historyLength; ++i)
        key.addDrawnPosition (reductionY (area, history.reductionAt (i))).addDrawnPosition (levelY (area, history.loudnessAt (i)));

    // Only the plot repaints, grown by 1 px so the strokes on its edge are covered.
    repaintIfChanged (key, plotBounds.getSmallestIntegerContainer().expanded (1));
}

void MaximizerPanel::paint (juce::Graphics& g)
{
    using namespace maximizer;

    const auto area = historyArea (plotBounds);

    // Background, level scale and card, drawn afresh, would be the dearest part of a paint that
    // follows the music.
    drawFixedPicture (g, [&] (juce::Graphics& pg)
    {
        // Everything drawn in this lambda depends on bounds alone, not on readings.
        drawPlotBackground (pg, plotBounds);

        pg.setFont (makeFont (10.5f, plain));
        // Grid lines at −30, −24, −18, −12, −6 and 0 dB.
        for (int v = -30; v <= 0; v += 6)
        {
            const float y = levelY (area, (float) v);
            pg.setColour (colours::border.withAlpha ((juce::uint8) 0x99));
            pg.fillRect (area.getX(), y, area.getWidth(), 1.0f);
            pg.setColour (colours::muted.withAlpha ((juce::uint8) 0xbf));
            // Labels sit 4 px right of the area, in the 40 px it keeps free.
            pg.drawText (juce::String (v), juce::Rectangle<float> (area.getRight() + 4.0f, y - 7.0f, 34.0f, 14.0f), juce::Justification::centredLeft, true);
        }

        const auto card = cardBounds.toFloat();
        drawCard (pg, card, 12.0f);
        drawSectionTitle (pg, utf8 (maximizerTexts::limiterTitle), { card.getX() + 14.0f, card.getY() + 8.0f, juce::jmax (card.getWidth() - 28.0f, 0.0f), 16.0f },
                          juce::Justification::centredLeft);
        drawSectionTitle (pg, utf8 (maximizerTexts::curveTitle), { card.getX() + 560.0f, card.getY() + 8.0f, 200.0f, 16.0f }, juce::Justification::centredLeft);
    });

    juce::Path loudness;
    // Closed along the area's bottom, so the loudness trace fills downward.
    loudness.startNewSubPath (area.getX(), area.getBottom());
    for (int i = 0; i < historyLength; ++i)
        loudness.lineTo (entryX (area, i), levelY (area, history.loudnessAt (i)));
    loudness.lineTo (area.getRight(), area.getBottom());
    loudness.closeSubPath();

    g.setGradientFill (juce::ColourGradient (colours::blue.withAlpha ((juce::uint8) 0x59), 0.0f, area.getY(),
                                             colours::blue.withAlpha ((juce::uint8) 0x08), 0.0f, area.getBottom(), false));
    g.fillPath (loudness);
    g.setColour (colours::titleBlue.withAlpha ((juce::uint8) 0xb2));
    g.strokePath (loudness, juce::PathStrokeType (1.2f));

    juce::Path reduction;
    // Closed along the area's top, so the reduction hangs from it.
    reduction.startNewSubPath (area.getX(), area.getY());
    for (int i = 0; i < historyLength; ++i)
        reduction.lineTo (entryX (area, i), reductionY (area, history.reductionAt (i)));
    reduction.lineTo (area.getRight(), area.getY());
    reduction.closeSubPath();

    g.setColour (colours::danger.withAlpha ((juce::uint8) 0x73));
    g.fillPath (reduction);
    g.setColour (juce::Colour (0xffff8a6au));
    g.strokePath (reduction, juce::PathStrokeType (1.2f));

    // −14 LUFS lies 16/30, about 53 %, of the height above the bottom.
    const float referenceY = levelY (area, referenceLufs);
    const auto lineColour = colours::accent.withAlpha ((juce::uint8) 0x99);
    const float dashes[] = { 4.0f, 4.0f };
    g.setColour (lineColour);
    g.drawDashedLine (juce::Line<float> (area.getX(), referenceY, area.getRight(), referenceY), dashes, 2, 1.0f);

    // Music near −14 LUFS draws its trace right where the label stands: a backing keeps it legible.
    drawTextWithBacking (g, utf8 (maximizerTexts::referenceLine), makeFont (10.5f, plain), lineColour,
                         juce::Rectangle<float> (area.getX() + 6.0f, referenceY - 15.0f, 160.0f, 14.0f), juce::Justification::centredLeft);

    g.setFont (makeFont (13.0f, bold));
    g.setColour (colours::white);
    // Uses the eased value, not the raw reading.
    g.drawText (utf8 (maximizerTexts::reduction) + ui::gainReductionText (shownReduction),
                juce::Rectangle<float> (plotBounds.getX() + 14.0f, plotBounds.getY() + 8.0f, 260.0f, 18.0f), juce::Justification::centredLeft, true);
    g.setColour (colours::titleBlue);
    g.drawText (utf8 (maximizerTexts::loudness), juce::Rectangle<float> (plotBounds.getRight() - 230.0f, plotBounds.getY() + 8.0f, 180.0f, 18.0f),
                juce::Justification::centredRight, true);

    const auto* onSwitch = faces.apvts.getRawParameterValue ("max_on");
    // A missing parameter counts as off; the notice is laid over the traces.
    if (onSwitch == nullptr || onSwitch->load() <= 0.5f)
    {
        g.setColour (colours::text);
        g.setFont (makeFont (14.0f, bold));
        g.drawText (utf8 (maximizerTexts::moduleOff), area, juce::Justification::centred, true);
    }

    g.setColour (colours::border);
    // Drawn last, so the border lies over the traces at the plot's edge.
    g.drawRoundedRectangle (plotBounds.getX() + 0.5f, plotBounds.getY() + 0.5f, juce::jmax (plotBounds.getWidth() - 1.0f, 0.0f),
                            juce::jmax (plotBounds.getHeight() - 1.0f, 0.0f), 12.0f, 1.0f);
}
