/*
 * Shows the tonal balance module: a curve plot with the target curve dashed, the current
 * per-octave deviation as bars and the correction as a line, and a card of controls below.
 * shownBalanceTarget combines the assistant's target levels with the bal_tilt parameter and is
 * used by both refresh and paint, so both see the same curve. refresh collects everything the plot
 * shows into a key and repaints only the plot area when the key changes. paint draws the
 * background, grids and card through drawFixedPicture and the live parts on every call. The
 * controls attach to the balance parameters in the processor's value tree; the curves button only
 * forwards to onOpenCurves.
 */
#include "ui/panels/BalancePanel.h"
#include "processor/GermanText.h"

#include "processor/AssistantControl.h"
#include "processor/MeterReadings.h"
#include "ui/panels/CurvePlot.h"
#include "ui/panels/PanelHelpers.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/TextBacking.h"

using namespace ui;

namespace
{
    namespace balanceTexts
    {
        const char* const targetLabel = "Ziel";
        const char* const targetTip = "Klangziel, an dem sich die Tonbalance ausrichtet";
        const char* const speedLabel = "Tempo";
        const char* const speedTip = "Wie schnell die Tonbalance nachregelt";
        const char* const curvesButton = "Eigene Zielkurven …";
        const char* const curvesTip = "Das Klangziel aus deinen Lieblings-Masters lernen";
        const char* const amountLabel = "Stärke";
        const char* const amountTip = "Wie weit die Abweichung zum Ziel ausgeglichen wird";
        const char* const tiltLabel = "Neigung";
        const char* const tiltTip = "Zielkurve heller (positiv) oder dunkler (negativ)";
        const char* const clarityLabel = "Klarheit";
        const char* const clarityTip = "Hebt verdeckte Mitten und Hoehen zusaetzlich an";
        const char* const moduleOff = "Tonbalance ist aus: Punkt in der Modulkette einschalten";
        const char* const legendTarget = "- - Ziel";
        const char* const legendBars = "Balken: Balance jetzt";
        const char* const legendLine = "Linie: Korrektur";
        const char* const title = "TONBALANCE";
        const char* const hint = "Die Tonbalance vergleicht laufend zehn Oktavbänder mit der Zielkurve und gleicht Abweichungen "
                                 "sanft aus – wie ein Toningenieur, der den Mix über den ganzen Song im Gleichgewicht hält.";
    } // namespace texts

    constexpr int bandCount = TonalBalanceModule::bandCount;
} // namespace

std::array<float, TonalBalanceModule::bandCount> shownBalanceTarget (const ProcessorFaces& faces)
{
    const auto levels = faces.assistant.getTonalBalanceTarget();
    // tonalBalanceTargetShape works on plain arrays, so the levels are copied into one and the
    // result copied back into a std::array.
    float raw[bandCount] {};
    std::copy (levels.begin(), levels.end(), raw);

    // Without a bal_tilt parameter the target is shaped with a tilt of 0.
    const auto* tilt = faces.apvts.getRawParameterValue ("bal_tilt");
    float shape[bandCount] {};
    tonalBalanceTargetShape (raw, tilt != nullptr ? tilt->load() : 0.0f, shape);

    std::array<float, bandCount> result {};
    std::copy (shape, shape + bandCount, result.begin());
    return result;
}

BalancePanel::BalancePanel (const ProcessorFaces& p, AnalyzerData& a)
    : ModulePanel (p, a),
      targetChoice (utf8 (balanceTexts::targetLabel), utf8 (balanceTexts::targetTip)),
      speedChoice (utf8 (balanceTexts::speedLabel), utf8 (balanceTexts::speedTip)),
      amountKnob (utf8 (balanceTexts::amountLabel), utf8 (balanceTexts::amountTip)),
      tiltKnob (utf8 (balanceTexts::tiltLabel), utf8 (balanceTexts::tiltTip)),
      clarityKnob (utf8 (balanceTexts::clarityLabel), utf8 (balanceTexts::clarityTip))
{
    targetChoice.attach (faces.apvts, "bal_target");
    speedChoice.attach (faces.apvts, "bal_speed");
    amountKnob.attach (faces.apvts, "bal_amount");
    tiltKnob.attach (faces.apvts, "bal_tilt");
    clarityKnob.attach (faces.apvts, "bal_clarity");

    for (auto* c : std::initializer_list<juce::Component*> { &targetChoice, &speedChoice, &amountKnob, &tiltKnob, &clarityKnob })
        addAndMakeVisible (*c);

    curvesButton.setButtonText (utf8 (balanceTexts::curvesButton));
    curvesButton.setTooltip (utf8 (balanceTexts::curvesTip));
    // The callback may be unset, so a click then does nothing.
    curvesButton.onClick = [this]
    {
        if (onOpenCurves)
            onOpenCurves();
    };
    addAndMakeVisible (curvesButton);
}

BalancePanel::~BalancePanel() = default;

void BalancePanel::resized()
{
    // The plot takes the top 330 px and the card starts 10 px below it, filling the rest of the
    // height.
    plotBounds = juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), 330.0f);
    cardBounds = { 0, 340, getWidth(), getHeight() - 340 };
    const auto card = cardBounds;

    // Written in absolute numbers, yet the same as card x + 14 and card y + 34, since the card
    // starts at x 0 and y 340.
    targetChoice.setBounds (14, 374, 300, 28);
    speedChoice.setBounds (card.getX() + 14, card.getY() + 72, 300, 28);
    curvesButton.setBounds (card.getX() + 14, card.getY() + 110, 300, 28);

    int i = 0;
    // The three knobs stand 130 px apart, at card x 360, 490 and 620, each 116 px wide.
    for (auto* knob : { &amountKnob, &tiltKnob, &clarityKnob })
        knob->setBounds (card.getX() + 360 + 130 * i++, card.getY() + 34, 116, 124);
}

void BalancePanel::refresh()
{
    // The card below holds only fixed texts; its controls repaint themselves.
    auto key = shownKey (false);

    // The target, tilt included, is part of the key, so moving the tilt knob repaints the dashed
    // curve.
    for (float level : shownBalanceTarget (faces))
        key.add (level);

    // Both meter arrays for all bands join the key, so any change in a bar or the correction line
    // repaints.
    for (int j = 0; j < bandCount; ++j)
        key.add (faces.meters.tonalBalanceDeviationDb[j].load()).add (faces.meters.tonalBalanceCorrectionDb[j].load());

    // Only the plot, grown by a pixel for the antialiased edges, is repainted; the card's controls
    // repaint on their own.
    repaintIfChanged (key, plotBounds.getSmallestIntegerContainer().expanded (1));
}

void BalancePanel::paint (juce::Graphics& g)
{
    const auto* onSwitch = faces.apvts.getRawParameterValue ("bal_on");
    // A missing switch parameter counts as off.
    const bool moduleOn = onSwitch != nullptr && onSwitch->load() > 0.5f;

    const auto plot = curvePlotArea (plotBounds);
    const juce::Rectangle<float> plotRect (plot.x, plot.y, plot.w, plot.h);

    // Background, grids and card, drawn afresh, would be the dearest part of a paint that follows
    // the music.
    drawFixedPicture (g, [&] (juce::Graphics& pg)
    {
        drawPlotBackground (pg, plotBounds);
        drawFrequencyGrid (pg, plot);
        drawGainGrid (pg, plotRect, curvePlotRangeDb, 3.0f);

        const auto card = cardBounds.toFloat();
        drawCard (pg, card, 12.0f);
        drawSectionTitle (pg, utf8 (balanceTexts::title), { card.getX() + 14.0f, card.getY() + 8.0f, juce::jmax (card.getWidth() - 28.0f, 0.0f), 16.0f },
                          juce::Justification::centredLeft);
        drawHint (pg, utf8 (balanceTexts::hint), { card.getX() + 14.0f, card.getY() + 148.0f, 300.0f, 80.0f });
    });

    const auto target = shownBalanceTarget (faces);
    // The 0 dB line is the baseline every deviation bar grows from.
    const float zeroY = curveLevelY (plot, 0.0f, 0.0f);
    juce::Path targetPath;

    for (int j = 0; j < bandCount; ++j)
    {
        const float x = plot.frequencyToX (TonalBalanceModule::octaveCentresHz[j]);
        const float y = curveLevelY (plot, target[(size_t) j], 0.0f);

        if (j == 0)
            targetPath.startNewSubPath (x, y);
        else
            targetPath.lineTo (x, y);

        if (moduleOn)
        {
            const float deviationY = curveLevelY (plot, faces.meters.tonalBalanceDeviationDb[j].load(), 0.0f);
            g.setColour (colours::blue.withAlpha ((juce::uint8) 0x73));
            // Each bar is 20 px wide, centred on the band; jmin and abs give the same bar from the
            // zero line to the deviation for either sign.
            g.fillRoundedRectangle (x - 10.0f, juce::jmin (deviationY, zeroY), 20.0f, std::abs (deviationY - zeroY), 3.0f);
        }
    }

    juce::Path dashed;
    const float dashes[] = { 5.0f, 4.0f };
    // The target path is stroked 1.6 px wide with 5 px dashes and 4 px gaps, and the resulting
    // outline is filled.
    juce::PathStrokeType (1.6f).createDashedStroke (dashed, targetPath, dashes, 2);
    g.setColour (colours::accent.withAlpha ((juce::uint8) 0xd9));
    g.fillPath (dashed);

    if (moduleOn)
    {
        std::vector<CurveBell> bells;
        // One bell per octave band at its centre frequency, with the correction the meters report
        // for that band.
        for (int j = 0; j < bandCount; ++j)
            bells.push_back ({ TonalBalanceModule::octaveCentresHz[j], faces.meters.tonalBalanceCorrectionDb[j].load() });

        const auto points = bellCurvePoints (plot, bells, 1.0, displaySampleRate (faces.apvts.processor.getSampleRate()), 0.0f);
        strokeCorrectionLine (g, plot, points, colours::accent.withAlpha ((juce::uint8) 0x40));
    }
    else
    {
        // Over a backing: a flat target runs right through the middle of the plot.
        drawTextWithBacking (g, utf8 (balanceTexts::moduleOff), makeFont (14.0f, bold), colours::text.withAlpha ((juce::uint8) 0xcc), plotRect,
                             juce::Justification::centred);
    }

    drawCurveLegendAndBorder (g, plot, plotBounds, { { utf8 (balanceTexts::legendTarget), colours::accent, 12.0f, 90.0f },
                                                     { utf8 (balanceTexts::legendBars), colours::titleBlue, 90.0f, 160.0f },
                                                     { utf8 (balanceTexts::legendLine), colours::warning, 240.0f, 160.0f } });
}
