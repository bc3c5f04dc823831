/*
 * Runs the Match-EQ panel. The top is a plot with the reference and learned source curves, plus
 * the correction line once both exist; while either is missing, the instruction lines are placed
 * around the curves instead. Below the plot, a card holds the three buttons, the two knobs and the
 * value rows. The buttons only call into faces.match, and the panel reads the resulting state back
 * from there. refresh gathers everything paint reads into a key and repaints only when the key
 * changes; it also keeps the learn button and the reference row's tooltip current. resized sets
 * the plot, card and control bounds that paint lays its rows against, from top to bottom:
 * reference row, failure lines, source row, then the tip.
 */
#include "ui/panels/MatchPanel.h"
#include "processor/GermanText.h"

#include "processor/MatchControl.h"
#include "ui/panels/CurvePlot.h"
#include "ui/panels/MatchHintPlacement.h"
#include "ui/panels/MatchTexts.h"
#include "ui/panels/PanelHelpers.h"
#include "ui/widgets/FileDialogs.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/TextBacking.h"

#include <cmath>
#include <vector>

using namespace ui;

namespace
{
    namespace matchPanelTexts
    {
        // Plain char literals; every use passes them through utf8 before it reaches a component or
        // drawText.
        const char* const loadButton = "Referenz laden …";
        const char* const loadTip = "Einen fertig gemasterten Song als Klangvorbild laden (WAV, AIFF, FLAC, MP3 oder OGG)";
        const char* const learnTip = "Spiele deinen Song ab: Glanzwerk lernt sein Klangbild. Nochmal klicken zum Beenden.";
        const char* const resetButton = "Zurücksetzen";
        const char* const amountLabel = "Stärke";
        const char* const amountTip = "Wie stark der Klang an die Referenz angeglichen wird";
        const char* const smoothLabel = "Glättung";
        const char* const smoothTip = "Breite der Glaettung: gross = nur grobe Klangfarbe, klein = feine Details";
        const char* const dialogTitle = "Referenz laden";
        // The two instruction lines that paintInstructions places on the plot while the correction
        // line is absent.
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

    // The value block of the card.
    constexpr float valuesLeft = 240.0f, valuesTop = 34.0f, valuesWidth = 330.0f; // from the card's corner
    // Height of each value row and of referenceTip; the tip below the rows is drawn only when at
    // least this much is left.
    constexpr float matchRowHeight = 22.0f;
    // Labels start at a row's left edge, and values start 78 px in; valueArea trims exactly this.
    constexpr float valueIndent = 78.0f;       // where a row's value starts
    constexpr float failureGap = 4.0f;         // below a failed analysis' message
    constexpr float valuesBottomInset = 12.0f; // from the card's bottom

    /** The reference or source curve: a line through the bands that hold energy. */
    void paintBandCurve (juce::Graphics& g, const std::vector<juce::Point<float>>& points, juce::Colour colour)
    {
        // Fewer than two points give no segment to stroke, so nothing is drawn.
        if (points.size() < 2)
            return;

        g.setColour (colour);
        g.strokePath (polylineThrough (points), juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    /** The two instruction lines, where the curves leave them room, or over backings where none do. */
    void paintInstructions (juce::Graphics& g, const PlotArea& plot, const std::vector<std::vector<juce::Point<float>>>& curves)
    {
        // The steps line is larger and bold, the explanation smaller and plain; both sizes feed
        // the block's width and height below.
        const auto stepsFont = makeFont (15.0f, bold), explanationFont = makeFont (12.0f, plain);
        const auto steps = utf8 (matchPanelTexts::steps), explanation = utf8 (matchPanelTexts::explanation);

        // Their usual place: the steps stand on 45 % of the plot's height, the explanation from
        // 48 % down, 20 px high, both centred.
        const float stepsTop = 0.45f * plot.h - stepsFont.getHeight(), explanationTop = 0.48f * plot.h, explanationHeight = 20.0f;
        // Both lines share one block as wide as the wider of them, so centring each inside it
        // centres them on each other.
        const float blockWidth = juce::jmax (stepsFont.getStringWidthFloat (steps), explanationFont.getStringWidthFloat (explanation));
        // Centred across the plot; it spans from the top of the steps line to the explanation's
        // bottom. With plot.h 300 and a steps font 18 px high: stepsTop 117, explanationTop 144,
        // height 144 + 20 − 117 = 47.
        const juce::Rectangle<float> preferred (plot.x + 0.5f * (plot.w - blockWidth), plot.y + stepsTop, blockWidth,
                                                explanationTop + explanationHeight - stepsTop);

        // Either a block clear of the curves, possibly moved, or the preferred block marked not
        // clear.
        const auto place = match::placeInstructions (plot, preferred, curves);
        const auto& block = place.block;
        // A little wider than the text, so no rounding of its width ever ends it in an ellipsis.
        const auto across = block.expanded (4.0f, 0.0f);
        // The steps line sits at the block's top, whatever position the placement chose.
        const juce::Rectangle<float> stepsLine (across.getX(), block.getY(), across.getWidth(), stepsFont.getHeight());
        // The explanation keeps its offset of explanationTop − stepsTop below the steps line, so
        // the pair moves as one.
        const juce::Rectangle<float> explanationLine (across.getX(), block.getY() + explanationTop - stepsTop, across.getWidth(), explanationHeight);
        // 0xd9 of 255 is about 85 % opacity.
        const auto stepsColour = colours::text.withAlpha ((juce::uint8) 0xd9);

        // With room to spare, both lines are drawn plainly; drawText's last argument allows an
        // ellipsis only if a line is still too wide.
        if (place.clear)
        {
            g.setColour (stepsColour);
            g.setFont (stepsFont);
            g.drawText (steps, stepsLine, juce::Justification::centred, true);
            g.setColour (colours::muted);
            g.setFont (explanationFont);
            g.drawText (explanation, explanationLine, juce::Justification::centred, true);
            return;
        }

        // No free place exists, so each line gets a backing to stay readable over the curves.
        drawTextWithBacking (g, steps, stepsFont, stepsColour, stepsLine, juce::Justification::centred);
        drawTextWithBacking (g, explanation, explanationFont, colours::muted, explanationLine, juce::Justification::centred);
    }
} // namespace

MatchPanel::MatchPanel (const ProcessorFaces& p, AnalyzerData& a)
    : ModulePanel (p, a),
      amountKnob (utf8 (matchPanelTexts::amountLabel), utf8 (matchPanelTexts::amountTip)),
      smoothKnob (utf8 (matchPanelTexts::smoothLabel), utf8 (matchPanelTexts::smoothTip))
{
    loadButton.setButtonText (utf8 (matchPanelTexts::loadButton));
    loadButton.setTooltip (utf8 (matchPanelTexts::loadTip));
    // The buttons and their lambdas are members, so no callback outlives the panel it captures.
    loadButton.onClick = [this] { chooseReferenceFile(); };

    // Named at once rather than at the first refresh, so the button never shows up blank.
    learnButton.setButtonText (match::learnButtonText (faces.match.matchLearning.load()));
    // The learn button's text changes in refresh; only its tooltip is fixed here.
    learnButton.setTooltip (utf8 (matchPanelTexts::learnTip));
    learnButton.onClick = [this] { toggleLearning(); };

    resetButton.setButtonText (utf8 (matchPanelTexts::resetButton));
    resetButton.onClick = [this] { resetMatch(); };

    // Knobs bound by parameter ID to faces.apvts.
    amountKnob.attach (faces.apvts, "match_amount");
    smoothKnob.attach (faces.apvts, "match_smooth");

    // referenceTip paints nothing; it only covers the reference row so its tooltip can show there.
    for (auto* c : std::initializer_list<juce::Component*> { &loadButton, &learnButton, &resetButton, &amountKnob, &smoothKnob, &referenceTip })
        addAndMakeVisible (*c);
}

// The chooser goes with the panel; an open dialog closes with it and never calls back.
MatchPanel::~MatchPanel() = default;

// referenceStartFolder queries the file system, so it is handed over rather than called here; the
// dialog opens only once the folder arrives.
void MatchPanel::chooseReferenceFile()
{
    ui::whenStartFolderFound (*this, match::referenceStartFolder, [this] (const juce::File& startFolder) {
        // The chooser lives in fileChooser; its answer comes back through onReferenceChosen.
        ui::chooseFilesAsync (fileChooser, utf8 (matchPanelTexts::dialogTitle), startFolder, match::referenceFilePatterns(), false,
                              ui::dialogParent (*this), [this] (const juce::Array<juce::File>& files) { onReferenceChosen (files); });
    });
}

void MatchPanel::onReferenceChosen (const juce::Array<juce::File>& results)
{
    // Only the first file counts, and only its path being non-empty is checked here; whether it
    // still exists is left to the analysis.
    if (! results.isEmpty() && match::isChosenReference (results.getFirst()))
        faces.match.loadReference (results.getFirst());
}

void MatchPanel::toggleLearning()
{
    // Decides from the processor's flag rather than the button's toggle state, which refresh sets
    // and a click may have changed.
    if (faces.match.matchLearning.load())
        faces.match.stopMatchLearning();
    else
        faces.match.startMatchLearning();
}

void MatchPanel::resetMatch()
{
    // Only the reference is cleared; refresh then sees the changed validity and repaints.
    faces.match.clearReference();
}

void MatchPanel::refresh()
{
    const bool learning = faces.match.matchLearning.load();
    const auto text = match::learnButtonText (learning);

    // Setting the text only when it differs spares the button a repaint on every call.
    if (learnButton.getButtonText() != text)
        learnButton.setButtonText (text);

    // "Referenz laden …" stays available while an analysis runs: a new choice supersedes it,
    // also one stuck on a share that stopped answering.
    learnButton.setToggleState (learning, juce::dontSendNotification);

    // Curves and rows change only when a reference loads or the learning moves on.
    auto key = shownKey (false);
    // Adds the raw bytes of a band curve's floats, so any change in any band changes the key.
    const auto addCurve = [&key] (const BandCurve& curve) { key.add (curve.data(), curve.size() * sizeof (float)); };
    addCurve (faces.match.getMatchReferenceCurve());
    addCurve (faces.match.getMatchSourceCurve());

    // Every band gain goes in, because the correction line is drawn from them.
    for (auto& gain : faces.match.matchGainsDb)
        key.add (gain.load());

    // The four flags decide which curves, rows and lines paint draws.
    key.add (faces.match.isReferenceValid()).add (faces.match.isSourceValid()).add (faces.match.referenceLoading.load()).add (learning);
    key.add (faces.match.getReferenceLufs());
    // Name and error go in as one byte run; a new error alone, with the same name, still changes
    // the key.
    const auto name = faces.match.getReferenceName() + "|" + faces.match.getReferenceError();
    key.add (name.toRawUTF8(), name.getNumBytesAsUTF8());
    // The key covers what paint draws from faces.match, so the whole panel is handed over as the
    // area to repaint.
    repaintIfChanged (key, getLocalBounds());

    // The whole row of a reference in use, however much of it the card can show.
    const bool inUse = faces.match.isReferenceValid() && ! faces.match.referenceLoading.load();
    // The tip gets the full, unshortened row text; while loading or without a reference it is
    // empty, so no tooltip shows.
    const auto tip = inUse ? match::referenceRow (false, true, faces.match.getReferenceName(), faces.match.getReferenceLufs()).text : juce::String();

    if (referenceTip.getTooltip() != tip)
        referenceTip.setTooltip (tip);
}

void MatchPanel::resized()
{
    // The plot takes the top 330 px; the card starts 10 px below it and fills the rest.
    plotBounds = juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), 330.0f);
    cardBounds = { 0, 340, getWidth(), getHeight() - 340 };

    // 374 is the card's top (340) plus valuesTop (34), so the first button lines up with the first
    // value row; the buttons are stacked at a 38 px pitch.
    loadButton.setBounds (14, 374, 200, 28);
    learnButton.setBounds (14, 412, 200, 28);
    resetButton.setBounds (14, 450, 200, 28);
    // Both knobs are 116 px wide, set 260 and 132 px from the card's right: 12 px between them and
    // 16 px to the edge.
    amountKnob.setBounds (cardBounds.getRight() - 260, 374, 116, 124);
    smoothKnob.setBounds (cardBounds.getRight() - 132, 374, 116, 124);
    // Exactly the first row that paint takes from the value block: 330 × 22 px at card + (240,
    // 34).
    referenceTip.setBounds (juce::Rectangle<float> (cardBounds.getX() + valuesLeft, cardBounds.getY() + valuesTop, valuesWidth, matchRowHeight)
                                .toNearestInt());
}

void MatchPanel::paint (juce::Graphics& g)
{
    // One consistent copy of what the loader thread publishes under the lock.
    const bool referenceValid = faces.match.isReferenceValid();
    // Validity and both curves are read once here, so every decision below uses the same state.
    const bool sourceValid = faces.match.isSourceValid();
    const auto referenceCurve = faces.match.getMatchReferenceCurve();
    const auto sourceCurve = faces.match.getMatchSourceCurve();

    drawPlotBackground (g, plotBounds);

    // The curves, grid and instruction placement all use this inner plot area.
    const auto plot = curvePlotArea (plotBounds);
    const juce::Rectangle<float> plotRect (plot.x, plot.y, plot.w, plot.h);
    drawFrequencyGrid (g, plot);
    drawGainGrid (g, plotRect, curvePlotRangeDb, 3.0f);

    // Collects the polylines drawn, so the instruction lines can avoid them.
    std::vector<std::vector<juce::Point<float>>> curves;

    if (referenceValid)
    {
        curves.push_back (bandCurvePoints (plot, referenceCurve));
        // 0xb2 of 255 is about 70 % opacity.
        paintBandCurve (g, curves.back(), colours::accent.withAlpha ((juce::uint8) 0xb2));
    }

    if (sourceValid)
    {
        curves.push_back (bandCurvePoints (plot, sourceCurve));
        paintBandCurve (g, curves.back(), colours::titleBlue.withAlpha ((juce::uint8) 0xb2));
    }

    // The correction line needs both curves; otherwise at most one curve exists and the
    // instructions take the plot.
    if (referenceValid && sourceValid)
    {
        const double sampleRate = displaySampleRate (faces.apvts.processor.getSampleRate());
        const auto points = bellCurvePoints (plot, match::correctionBells (faces.match.matchGainsDb, sampleRate), 2.15, sampleRate, 1.0f);
        strokeCorrectionLine (g, plot, points, colours::warning.withAlpha ((juce::uint8) 0x40));
    }
    else
    {
        paintInstructions (g, plot, curves);
    }

    // The legend uses the same three colours as the reference curve, source curve and correction
    // line.
    drawCurveLegendAndBorder (g, plot, plotBounds, { { utf8 (matchPanelTexts::legendReference), colours::accent, 12.0f, 80.0f },
                                                     { utf8 (matchPanelTexts::legendSource), colours::titleBlue, 80.0f, 80.0f },
                                                     { utf8 (matchPanelTexts::legendCorrection), colours::warning, 136.0f, 100.0f } });

    const auto card = cardBounds.toFloat();
    drawCard (g, card, 12.0f);
    // The title width is clamped at zero, so a very narrow card gives an empty rectangle, not a
    // negative one.
    drawSectionTitle (g, utf8 (matchPanelTexts::title), { card.getX() + 14.0f, card.getY() + 8.0f, juce::jmax (card.getWidth() - 28.0f, 0.0f), 16.0f },
                      juce::Justification::centredLeft);

    // The value block runs down to the card's bottom, so that a failed analysis has room for its
    // whole message under the reference row; the tip takes what is left below the rows.
    auto values = juce::Rectangle<float> (card.getX() + valuesLeft, card.getY() + valuesTop, valuesWidth,
                                          juce::jmax (card.getBottom() - valuesBottomInset - (card.getY() + valuesTop), 0.0f));
    const auto valueFont = makeFont (12.5f, plain);
    g.setFont (valueFont);

    // A 330 px line gives a 252 px value area starting 78 px in; widths below 78 give zero.
    const auto valueArea = [] (juce::Rectangle<float> line)
    { return line.withTrimmedLeft (valueIndent).withWidth (juce::jmax (line.getWidth() - valueIndent, 0.0f)); };
    const auto paintLabel = [&] (const char* label)
    {
        // Each row takes 22 px, or whatever is left, so rows never leave the value block.
        const auto line = values.removeFromTop (juce::jmin (values.getHeight(), matchRowHeight));
        g.setColour (colours::muted);
        g.drawText (utf8 (label), line, juce::Justification::centredLeft, true);
        return valueArea (line);
    };
    const auto paintRow = [&] (const char* label, const match::Row& row)
    {
        // The label is always muted; the value is white or muted according to row.bright.
        const auto value = paintLabel (label);
        g.setColour (row.bright ? colours::white : colours::muted);
        g.drawText (row.text, value, juce::Justification::centredLeft, true);
    };

    const bool loading = faces.match.referenceLoading.load();
    const auto name = faces.match.getReferenceName();

    // A reference in use is drawn in coloured pieces; in every other state it is drawn as a single
    // row.
    if (referenceValid && ! loading)
    {
        // Shortened so that a cut-off note and the loudness stay; the tip over the row has it all.
        auto value = paintLabel (matchPanelTexts::referenceRow);
        // Measured with the same font the pieces are drawn in, so the fitted width matches what
        // appears.
        const auto parts = match::fitReferenceRow (match::referenceRowParts (name, faces.match.getReferenceLufs()), value.getWidth(),
                                                   [&valueFont] (const juce::String& text) { return valueFont.getStringWidthFloat (text); });

        // Name and loudness are white; a cut-off note is in the warning colour.
        for (const auto& [text, colour] : { std::pair (parts.name, colours::white), std::pair (parts.note, colours::warning),
                                            std::pair (parts.loudness, colours::white) })
        {
            // Each piece takes its measured width, clipped to what is left. It is drawn 1 px wider
            // without an ellipsis, so rounding neither drops a glyph nor adds a second "…".
            const auto piece = value.removeFromLeft (juce::jmin (value.getWidth(), valueFont.getStringWidthFloat (text)));
            g.setColour (colour);
            g.drawText (text, piece.withWidth (piece.getWidth() + 1.0f), juce::Justification::centredLeft, false);
        }
    }
    else
    {
        // While loading or without a reference, referenceRow supplies a single text.
        paintRow (matchPanelTexts::referenceRow, match::referenceRow (loading, referenceValid, name, faces.match.getReferenceLufs()));
    }

    // Empty while loading and when no error exists; in that case the block is skipped and the
    // source row follows at once.
    if (const auto failure = match::referenceFailure (loading, referenceValid, name, faces.match.getReferenceError()); failure.isNotEmpty())
    {
        // Every line of it, leaving room for the source row; only a message longer than the card
        // could ever hold ends in an ellipsis.
        const float lineHeight = std::ceil (valueFont.getHeight());
        // Lines that fit above the source row and the gap, never fewer than one. Example: 132 px
        // left and 15 px lines give (132 − 22 − 4) / 15 = 7.
        const int room = juce::jmax (1, (int) ((values.getHeight() - matchRowHeight - failureGap) / lineHeight));
        auto lines = wrapLines (failure, valueFont, valueArea (values).getWidth());

        if (lines.size() > room)
        {
            // The last line that fits takes all the remaining lines joined together, so drawText
            // ends it in an ellipsis.
            lines.set (room - 1, lines.joinIntoString (" ", room - 1));
            lines.removeRange (room, lines.size());
        }

        g.setColour (colours::warning);

        for (const auto& line : lines)
            g.drawText (line, valueArea (values.removeFromTop (juce::jmin (values.getHeight(), lineHeight))),
                        juce::Justification::centredLeft, true);

        // The gap keeps the source row off the last failure line.
        values.removeFromTop (juce::jmin (values.getHeight(), failureGap));
    }

    // The source row follows whatever the failure took; the tip then gets only the height still
    // left.
    paintRow (matchPanelTexts::sourceRow, match::sourceRow (faces.match.matchLearning.load(), sourceValid));

    // The tip gives way to a message that needs its room.
    if (values.getHeight() - 6.0f >= matchRowHeight)
        drawHint (g, utf8 (matchPanelTexts::tip), { values.getX(), values.getY() + 6.0f, values.getWidth(), values.getHeight() - 6.0f });
}
