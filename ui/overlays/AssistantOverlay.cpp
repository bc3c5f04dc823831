/*
 * Draws and drives the assistant's card over the editor: a loudness and a tone list, an intensity
 * slider, and buttons to start, finish listening early, cancel, open the curves or close. The
 * constructor binds the controls to parameters and the buttons to the assistant or to the owner's
 * callbacks. refresh reads assistantState and assistantProgress, lets lookFor decide which
 * controls show or dim, and repaints either the whole card, when the state changed, or only the
 * progress bar. paint draws the backdrop and, for areas inside the card, the title, the heading
 * and a body that depends on the state.
 */
#include "ui/overlays/AssistantOverlay.h"

#include "processor/AssistantControl.h"
#include "ui/overlays/AssistantOverlayLook.h"
#include "ui/overlays/OverlayBackdrop.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/Palette.h"

namespace look = ui::assistant_overlay;
namespace colours = ui::colours;

namespace
{
    constexpr float cardWidth = 640.0f, cardHeight = 500.0f;
    // The backdrop is drawn at 0xb8 of 255, about 72 % opacity, over whatever lies beneath the
    // overlay.
    constexpr float backdropAlpha = 0xb8 / 255.0f;

    /** Takes a row of the given height (or what is left) off the top of the column. */
    juce::Rectangle<float> takeRow (juce::Rectangle<float>& column, float height)
    {
        // jmin keeps every row inside the column; once the column is used up, rows come back with
        // zero height, which paintBody uses to stop listing log lines.
        return column.removeFromTop (juce::jmin (height, column.getHeight()));
    }
} // namespace

AssistantOverlay::AssistantOverlay (const ProcessorFaces& p)
    : faces (p),
      loudChoice (look::texts::loudness(), look::texts::loudnessTip()),
      toneChoice (look::texts::tone(), look::texts::toneTip()),
      evaluateArming (look::evaluateArmingMs)
{
    // Both lists get the same label width so that their boxes line up.
    loudChoice.labelWidth = 100;
    toneChoice.labelWidth = 100;
    loudChoice.attach (faces.apvts, "ast_loud");
    toneChoice.attach (faces.apvts, "ast_tone");

    intensityLabel.setText (look::texts::intensity(), juce::dontSendNotification);
    intensitySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    intensitySlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);
    intensitySlider.setTooltip (look::texts::intensityTip());

    // Without an ast_intensity parameter the slider stays unattached.
    if (auto* intensity = faces.apvts.getParameter ("ast_intensity"))
        intensityAttachment = std::make_unique<juce::SliderParameterAttachment> (*intensity, intensitySlider);

    startButton.setButtonText (look::texts::start());
    startButton.setColour (juce::TextButton::buttonColourId, colours::warning);
    startButton.setColour (juce::TextButton::textColourOffId, colours::white);
    startButton.onClick = [this]
    {
        // refresh runs right after the call so that the buttons change without waiting for the
        // next refresh from outside.
        faces.assistant.startAssistant();
        refresh();
    };

    evaluateButton.setButtonText (look::texts::evaluate());
    evaluateButton.setTooltip (look::texts::evaluateTip());
    evaluateButton.onClick = [this] { evaluateClicked(); };

    cancelButton.setButtonText (look::texts::cancel());
    cancelButton.onClick = [this]
    {
        faces.assistant.cancelAssistant();
        refresh();
    };

    // Closing is left to the owner through onClose; while it is unset, the button does nothing.
    closeButton.onClick = [this]
    {
        if (onClose != nullptr)
            onClose();
    };

    curvesButton.setButtonText (look::texts::curves());
    curvesButton.setTooltip (look::texts::curvesTip());
    curvesButton.onClick = [this]
    {
        if (onOpenCurves != nullptr)
            onOpenCurves();
    };

    for (auto* child : std::initializer_list<juce::Component*> { &loudChoice, &toneChoice, &intensityLabel, &intensitySlider, &startButton,
                                                                &evaluateButton, &cancelButton, &closeButton, &curvesButton })
        addAndMakeVisible (child);

    // Visible in the constructor as every child is; refresh hides what the state does not show.
    // Until then "Jetzt auswerten" counts as just appeared.
    evaluateArming.restart (clock());
    refresh();
}

AssistantOverlay::~AssistantOverlay() = default;

void AssistantOverlay::evaluateClicked()
{
    // Clicks that come within evaluateArmingMs of the button appearing are dropped. The evaluate
    // button sits where the start button was, so without this the second half of the double-click
    // that started a run would end the listening at once.
    if (! evaluateArming.isArmed (clock()))
        return;

    faces.assistant.finishListeningEarly();
}

void AssistantOverlay::refresh()
{
    const int state = faces.assistant.assistantState.load();
    const auto shown = look::lookFor (state);

    // The intensity's label dims with its slider, as the two lists' labels do with theirs.
    for (auto* target : std::initializer_list<juce::Component*> { &loudChoice, &toneChoice, &intensityLabel, &intensitySlider, &curvesButton })
        ui::setEnabledDimmed (*target, ! shown.busy);

    startButton.setVisible (shown.startVisible);

    if (startButton.getButtonText() != shown.startText)
        startButton.setButtonText (shown.startText);

    // The clock restarts only on the edge from hidden to shown; restarting it on every refresh
    // would keep the button disarmed for as long as it is visible.
    if (shown.evaluateVisible && ! evaluateButton.isVisible())
        evaluateArming.restart (clock());

    evaluateButton.setVisible (shown.evaluateVisible);
    cancelButton.setVisible (shown.cancelVisible);

    if (closeButton.getButtonText() != shown.closeText)
        closeButton.setButtonText (shown.closeText);

    const float progress = faces.assistant.assistantProgress.load();

    // When the state is unchanged, at most the progress bar has changed, so only its track,
    // widened by one pixel for the anti-aliased edge, is repainted instead of the whole card.
    if (state == lastState)
    {
        // While busy only the progress bar moves.
        if (shown.busy && progress != lastProgress)
            repaint (progressTrack().expanded (1.0f).getSmallestIntegerContainer());

        lastProgress = progress;
        return;
    }

    lastState = state;
    lastProgress = progress;
    // A new state can change the heading, the body and the set of visible buttons, so the whole
    // card area is repainted.
    repaint (ui::overlay::cardArea (card));
}

// The 116 offset is 22 of top padding plus rows of 16, 34, 4 and 40; paintBody asserts that its
// track matches this one.
juce::Rectangle<float> AssistantOverlay::progressTrack() const
{
    // Beneath the title (16), the heading (34), a gap (4) and the hint (40).
    return { card.getX() + 28.0f, card.getY() + 116.0f, card.getWidth() - 56.0f, 18.0f };
}

void AssistantOverlay::resized()
{
    // The card is centred in the overlay, so on an overlay smaller than 640 × 500 its origin goes
    // negative.
    card = { ((float) getWidth() - cardWidth) / 2.0f, ((float) getHeight() - cardHeight) / 2.0f, cardWidth, cardHeight };
    const int x0 = (int) card.getX();
    const int bottom = (int) card.getBottom();

    // Rows are placed upwards from the card's bottom. The start and evaluate buttons share one
    // spot, so the visibility that refresh takes from lookFor decides which of them is seen.
    loudChoice.setBounds (x0 + 28, bottom - 176, 584, 28);
    toneChoice.setBounds (x0 + 28, bottom - 138, 434, 28);
    curvesButton.setBounds (x0 + 472, bottom - 138, 140, 28);
    intensityLabel.setBounds (x0 + 28, bottom - 100, 100, 28);
    intensitySlider.setBounds (x0 + 128, bottom - 100, 484, 28);
    startButton.setBounds (x0 + 28, bottom - 52, 200, 32);
    evaluateButton.setBounds (x0 + 28, bottom - 52, 160, 32);
    cancelButton.setBounds (x0 + 198, bottom - 52, 130, 32);
    closeButton.setBounds (x0 + 472, bottom - 52, 140, 32);
}

void AssistantOverlay::paint (juce::Graphics& g)
{
    // Beside the card only the backdrop is repainted, along its edges only its rim.
    if (ui::overlay::drawBackdropAndRim (g, colours::background.withAlpha (backdropAlpha), card, { colours::outline })
        != ui::overlay::CardReach::inside)
        return;

    // The state is read from the atomic again, not from lastState, so the painting matches the
    // assistant's state at paint time.
    const int state = faces.assistant.assistantState.load();
    auto column = juce::Rectangle<float> (card.getX() + 28.0f, card.getY() + 22.0f, card.getWidth() - 56.0f, 456.0f);

    g.setColour (colours::titleBlue);
    g.setFont (ui::makeFont (11.5f, ui::bold).withExtraKerningFactor (0.3f));
    g.drawText (look::texts::title(), takeRow (column, 16.0f), juce::Justification::centredLeft, true);

    g.setColour (colours::white);
    g.setFont (ui::makeFont (24.0f, ui::bold));
    g.drawText (look::lookFor (state).heading, takeRow (column, 34.0f), juce::Justification::centredLeft, true);

    takeRow (column, 4.0f);
    paintBody (g, column, state);
}

void AssistantOverlay::paintBody (juce::Graphics& g, juce::Rectangle<float> column, int state)
{
    const auto body = ui::makeFont (13.0f, ui::plain);
    const float x = column.getX(), w = column.getWidth();

    // In the finished state each log entry gets one row with a dot, followed by the footer text.
    if (state == AssistantControl::assistantDone)
    {
        g.setFont (body);

        for (const auto& line : faces.assistant.getAssistantLog())
        {
            const auto row = takeRow (column, 20.0f);

            // The loop stops once the column is used up, so a long log is cut off instead of being
            // drawn past the column.
            if (row.getHeight() <= 0.0f)
                break;

            g.setColour (colours::accent);
            g.fillEllipse (x, row.getY() + 7.0f, 6.0f, 6.0f);
            g.setColour (colours::text);
            g.drawText (line, row.withTrimmedLeft (14.0f), juce::Justification::centredLeft, true);
        }

        g.setColour (colours::muted);
        g.setFont (ui::makeFont (12.0f, ui::italic));
        g.drawFittedText (look::texts::reportFooter(), takeRow (column, 40.0f).toNearestInt(), juce::Justification::topLeft, 3, 1.0f);
        return;
    }

    g.setColour (colours::text);
    g.setFont (body);

    // Idle and any state above Done fall back to the introduction; only the states in between show
    // a hint and a progress bar.
    if (state == AssistantControl::assistantIdle || state > AssistantControl::assistantDone)
    {
        g.drawFittedText (look::texts::introduction(), takeRow (column, 78.0f).toNearestInt(), juce::Justification::topLeft, 5, 1.0f);
        return;
    }

    g.drawFittedText (look::lookFor (state).hint, takeRow (column, 40.0f).toNearestInt(), juce::Justification::topLeft, 3, 1.0f);

    const float progress = faces.assistant.assistantProgress.load();
    const auto track = takeRow (column, 18.0f);
    jassert (track == progressTrack()); // where refresh repaints the bar

    g.setColour (colours::background);
    g.fillRoundedRectangle (track, 9.0f);

    g.setGradientFill (juce::ColourGradient (colours::accent, x, 0.0f, colours::warning, x + w, 0.0f, false));
    // The gradient spans the whole column width, so a partly filled bar shows only the accent end
    // of it.
    g.fillRoundedRectangle (track.withWidth (look::progressFillWidth (track.getWidth(), progress)), 9.0f);

    g.setColour (colours::text);
    g.setFont (ui::makeFont (12.0f, ui::bold));
    g.drawText (look::progressText (progress), track, juce::Justification::centred, false);
}
