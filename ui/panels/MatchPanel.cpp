#include "ui/panels/MatchPanel.h"

#include "processor/MatchControl.h"
#include "ui/panels/CurvePlot.h"
#include "ui/panels/MatchTexts.h"
#include "ui/panels/PanelHelpers.h"
#include "ui/widgets/FileDialogs.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/Palette.h"

using namespace ui;

namespace
{
    namespace texts
    {
        const char* const loadButton = "Referenz laden …";
        const char* const loadTip = "Einen fertig gemasterten Song als Klangvorbild laden (WAV, AIFF, FLAC, MP3)";
        const char* const learnTip = "Spiele deinen Song ab: Glanzwerk lernt sein Klangbild. Nochmal klicken zum Beenden.";
        const char* const resetButton = "Zurücksetzen";
        const char* const amountLabel = "Stärke";
        const char* const amountTip = "Wie stark der Klang an die Referenz angeglichen wird";
        const char* const smoothLabel = "Glättung";
        const char* const smoothTip = "Breite der Glaettung: gross = nur grobe Klangfarbe, klein = feine Details";
        const char* const dialogTitle = "Referenz laden";
        const char* const steps = "1. Referenz laden   2. Quelle lernen (Song abspielen)   3. fertig";
        const char* const explanation = "Der Match-EQ gleicht die Klangfarbe deines Songs an ein Vorbild an.";
        const char* const legendReference = "Referenz";
        const char* const legendSource = "Quelle";
        const char* const legendCorrection = "Angleichung";
        const char* const title = "MATCH-EQ";
        const char* const referenceRow = "Referenz";
        const char* const sourceRow = "Quelle";
        const char* const tip = "Tipp: Die Referenz-Lautheit kann der Mastering-Assistent als Ziel übernehmen.";
    } // namespace texts

    juce::String utf8 (const char* text) { return stringOrEmpty (text); }

    /** The reference or source curve: a line through the bands that hold energy. */
    void paintBandCurve (juce::Graphics& g, const PlotArea& plot, const BandCurve& curve, juce::Colour colour)
    {
        const auto points = bandCurvePoints (plot, curve);

        if (points.size() < 2)
            return;

        g.setColour (colour);
        g.strokePath (polylineThrough (points), juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
} // namespace

MatchPanel::MatchPanel (const ProcessorFaces& p, AnalyzerData& a)
    : ModulePanel (p, a),
      amountKnob (utf8 (texts::amountLabel), utf8 (texts::amountTip)),
      smoothKnob (utf8 (texts::smoothLabel), utf8 (texts::smoothTip))
{
    loadButton.setButtonText (utf8 (texts::loadButton));
    loadButton.setTooltip (utf8 (texts::loadTip));
    loadButton.onClick = [this] { chooseReferenceFile(); };

    // Named at once rather than at the first refresh, so the button never shows up blank.
    learnButton.setButtonText (match::learnButtonText (faces.match.matchLearning.load()));
    learnButton.setTooltip (utf8 (texts::learnTip));
    learnButton.onClick = [this] { toggleLearning(); };

    resetButton.setButtonText (utf8 (texts::resetButton));
    resetButton.onClick = [this] { resetMatch(); };

    amountKnob.attach (faces.apvts, "match_amount");
    smoothKnob.attach (faces.apvts, "match_smooth");

    for (auto* c : std::initializer_list<juce::Component*> { &loadButton, &learnButton, &resetButton, &amountKnob, &smoothKnob })
        addAndMakeVisible (*c);
}

// The chooser goes with the panel; an open dialog closes with it and never calls back.
MatchPanel::~MatchPanel() = default;

void MatchPanel::chooseReferenceFile()
{
    ui::whenStartFolderFound (*this, match::referenceStartFolder, [this] (const juce::File& startFolder) {
        ui::chooseFilesAsync (fileChooser, utf8 (texts::dialogTitle), startFolder, match::referenceFilePatterns(), false,
                              ui::dialogParent (*this), [this] (const juce::Array<juce::File>& files) { onReferenceChosen (files); });
    });
}

void MatchPanel::onReferenceChosen (const juce::Array<juce::File>& results)
{
    if (! results.isEmpty() && match::isChosenReference (results.getFirst()))
        faces.match.loadReference (results.getFirst());
}

void MatchPanel::toggleLearning()
{
    if (faces.match.matchLearning.load())
        faces.match.stopMatchLearning();
    else
        faces.match.startMatchLearning();
}

void MatchPanel::resetMatch()
{
    faces.match.clearReference();
}

void MatchPanel::refresh()
{
    const bool learning = faces.match.matchLearning.load();
    const auto text = match::learnButtonText (learning);

    if (learnButton.getButtonText() != text)
        learnButton.setButtonText (text);

    // "Referenz laden …" stays available while an analysis runs: a new choice supersedes it,
    // also one stuck on a share that stopped answering.
    learnButton.setToggleState (learning, juce::dontSendNotification);

    // Curves and rows change only when a reference loads or the learning moves on.
    auto key = shownKey (false);
    const auto addCurve = [&key] (const BandCurve& curve) { key.add (curve.data(), curve.size() * sizeof (float)); };
    addCurve (faces.match.getMatchReferenceCurve());
    addCurve (faces.match.getMatchSourceCurve());

    for (auto& gain : faces.match.matchGainsDb)
        key.add (gain.load());

    key.add (faces.match.isReferenceValid()).add (faces.match.isSourceValid()).add (faces.match.referenceLoading.load()).add (learning);
    key.add (faces.match.getReferenceLufs());
    const auto name = faces.match.getReferenceName() + "|" + faces.match.getReferenceError();
    key.add (name.toRawUTF8(), name.getNumBytesAsUTF8());
    repaintIfChanged (key, getLocalBounds());
}

void MatchPanel::resized()
{
    plotBounds = juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), 330.0f);
    cardBounds = { 0, 340, getWidth(), getHeight() - 340 };

    loadButton.setBounds (14, 374, 200, 28);
    learnButton.setBounds (14, 412, 200, 28);
    resetButton.setBounds (14, 450, 200, 28);
    amountKnob.setBounds (cardBounds.getRight() - 260, 374, 116, 124);
    smoothKnob.setBounds (cardBounds.getRight() - 132, 374, 116, 124);
}

void MatchPanel::paint (juce::Graphics& g)
{
    // One consistent copy of what the loader thread publishes under the lock.
    const bool referenceValid = faces.match.isReferenceValid();
    const bool sourceValid = faces.match.isSourceValid();
    const auto referenceCurve = faces.match.getMatchReferenceCurve();
    const auto sourceCurve = faces.match.getMatchSourceCurve();

    drawPlotBackground (g, plotBounds);

    const auto plot = curvePlotArea (plotBounds);
    const juce::Rectangle<float> plotRect (plot.x, plot.y, plot.w, plot.h);
    drawFrequencyGrid (g, plot);
    drawGainGrid (g, plotRect, curvePlotRangeDb, 3.0f);

    if (referenceValid)
        paintBandCurve (g, plot, referenceCurve, colours::accent.withAlpha ((juce::uint8) 0xb2));

    if (sourceValid)
        paintBandCurve (g, plot, sourceCurve, colours::titleBlue.withAlpha ((juce::uint8) 0xb2));

    if (referenceValid && sourceValid)
    {
        const double sampleRate = displaySampleRate (faces.apvts.processor.getSampleRate());
        const auto points = bellCurvePoints (plot, match::correctionBells (faces.match.matchGainsDb, sampleRate), 2.15, sampleRate, 1.0f);
        strokeCorrectionLine (g, plot, points, colours::warning.withAlpha ((juce::uint8) 0x40));
    }
    else
    {
        g.setColour (colours::text.withAlpha ((juce::uint8) 0xd9));
        g.setFont (makeFont (15.0f, bold));
        g.drawText (utf8 (texts::steps), juce::Rectangle<float> (plot.x, plot.y, plot.w, juce::jmax (0.45f * plot.h, 0.0f)),
                    juce::Justification::centredBottom, true);
        g.setColour (colours::muted);
        g.setFont (makeFont (12.0f, plain));
        g.drawText (utf8 (texts::explanation), juce::Rectangle<float> (plot.x, plot.y + 0.48f * plot.h, plot.w, 20.0f),
                    juce::Justification::centred, true);
    }

    drawCurveLegendAndBorder (g, plot, plotBounds, { { utf8 (texts::legendReference), colours::accent, 12.0f, 80.0f },
                                                     { utf8 (texts::legendSource), colours::titleBlue, 80.0f, 80.0f },
                                                     { utf8 (texts::legendCorrection), colours::warning, 136.0f, 100.0f } });

    const auto card = cardBounds.toFloat();
    drawCard (g, card, 12.0f);
    drawSectionTitle (g, utf8 (texts::title), { card.getX() + 14.0f, card.getY() + 8.0f, juce::jmax (card.getWidth() - 28.0f, 0.0f), 16.0f },
                      juce::Justification::centredLeft);

    auto values = juce::Rectangle<float> (card.getX() + 240.0f, card.getY() + 34.0f, 330.0f, 100.0f);
    g.setFont (makeFont (12.5f, plain));

    const auto paintRow = [&] (const char* label, const match::Row& row)
    {
        const auto line = values.removeFromTop (juce::jmin (values.getHeight(), 22.0f));
        g.setColour (colours::muted);
        g.drawText (utf8 (label), line, juce::Justification::centredLeft, true);
        g.setColour (row.error ? colours::warning : row.bright ? colours::white : colours::muted);
        g.drawText (row.text, line.withTrimmedLeft (78.0f).withWidth (juce::jmax (line.getWidth() - 78.0f, 0.0f)),
                    juce::Justification::centredLeft, true);
    };

    paintRow (texts::referenceRow, match::referenceRow (faces.match.referenceLoading.load(), referenceValid, faces.match.getReferenceName(),
                                                        faces.match.getReferenceLufs(), faces.match.getReferenceError()));
    paintRow (texts::sourceRow, match::sourceRow (faces.match.matchLearning.load(), sourceValid));

    drawHint (g, utf8 (texts::tip), { values.getX(), values.getY() + 6.0f, values.getWidth(), juce::jmax (values.getHeight() - 6.0f, 0.0f) });
}
