/*
 * Tests the assistant overlay at two levels. lookFor, progressText and progressFillWidth are
 * checked as pure functions mapping a state or progress value to flags, texts and a bar width. The
 * fixture then drives the real overlay inside an editor: it stores state and progress in the
 * processor's atomics and runs one editor tick, after which the overlay must show the matching
 * controls. A replaceable clock lets the double-click guard be tested with exact times, and
 * rendered screenshots are probed at fixed pixels for the bar and the report dots.
 */
#include "ui/EditorHarness.h"
#include "processor/GermanText.h"
#include "ui/editor/EditorLayout.h"
#include "ui/overlays/AssistantOverlay.h"
#include "ui/overlays/AssistantOverlayLook.h"
#include "ui/widgets/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace look = ui::assistant_overlay;

namespace
{
}

// Each case lists a state with its expected busy flag, which buttons show and the four texts; an
// empty hint means none.
TEST (AssistantOverlayLook, EachStateShowsItsButtonsTextsAndHeading)
{
    struct Case
    {
        int state;
        bool busy, start, evaluate, cancel;
        const char* startText;
        const char* closeText;
        const char* heading;
        const char* hint;
    };

    // States 2 and 3 share this hint.
    const char* const settingHint = "Die Module sind eingestellt. Lass den Song weiterlaufen, damit die Lautheit am Ausgang stimmt.";
    const Case cases[] = {
        { 0, false, true, false, false, "Zuhören starten", "Schließen", "Lass Glanzwerk zuhören", "" },
        { 1, true, false, true, true, "Zuhören starten", "Ausblenden", "Ich höre zu …",
          "Spiel den Song ab (Refrain oder lautester Teil). Stille wird übersprungen." },
        { 2, true, false, false, true, "Zuhören starten", "Ausblenden", "Werte aus …", settingHint },
        { 3, true, false, false, true, "Zuhören starten", "Ausblenden", "Feinabstimmung der Lautheit …", settingHint },
        { 4, false, true, false, false, "Nochmal zuhören", "Fertig", "Fertig – dein Master steht", "" },
        { 7, false, true, false, false, "Zuhören starten", "Schließen", "Lass Glanzwerk zuhören", "" }, // unknown: as idle
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state);
        const auto shown = look::lookFor (c.state);
        EXPECT_EQ (shown.busy, c.busy);
        EXPECT_EQ (shown.startVisible, c.start);
        EXPECT_EQ (shown.evaluateVisible, c.evaluate);
        EXPECT_EQ (shown.cancelVisible, c.cancel);
        EXPECT_EQ (shown.startText, utf8 (c.startText));
        EXPECT_EQ (shown.closeText, utf8 (c.closeText));
        EXPECT_EQ (shown.heading, utf8 (c.heading));
        EXPECT_EQ (shown.hint, utf8 (c.hint));
        // Start and Jetzt auswerten take the same place in the layout (both at x 258, y 526), so
        // no state may show both.
        EXPECT_FALSE (shown.startVisible && shown.evaluateVisible) << "the two share one place";
    }
}

TEST (AssistantOverlayLook, ProgressTextAndFillWidth)
{
    // NaN progress must read and fill as 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case { float progress; const char* text; float fill; };
    // The fill works out to 584 × progress, raised to at least 18 and capped at 584: 0.01 gives
    // 5.84 and is raised to 18, 0.504 gives 294.336, 1.5 gives 876 and is capped; the text is not
    // capped and reads 150 %.
    const Case cases[] = {
        { 0.0f, "0 %", 18.0f },     // an 18-unit stub even at the start
        { 0.01f, "1 %", 18.0f },
        { 0.504f, "50 %", 294.336f },
        { 0.5f, "50 %", 292.0f },
        { 1.0f, "100 %", 584.0f },
        { 1.5f, "150 %", 584.0f },  // never wider than its track
        { nan, "0 %", 18.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (look::progressText (c.progress), c.text) << c.progress;
        // Fill widths are compared within 0.001 to allow for float products such as 584 × 0.504.
        EXPECT_NEAR (look::progressFillWidth (584.0f, c.progress), c.fill, 1.0e-3f) << c.progress;
    }
}

namespace
{
    // Mixing in EditorFixture provides the editor() and processor these tests drive.
    struct AssistantOverlayTest : ::testing::Test, ui_test::EditorFixture
    {
        AssistantOverlayTest()
        {
            // The overlay asks this clock for the time, so the tests set now in milliseconds
            // instead of waiting.
            overlay.clock = [this] { return now; };
            editor().showAssistantOverlay (true);
        }

        // Binds to the editor's overlay; the reference form of dynamic_cast throws if it is some
        // other type.
        AssistantOverlay& overlay = dynamic_cast<AssistantOverlay&> (*editor().assistantOverlay);
        double now = 1000.0;

        // Stores both values before the tick, because the overlay only reads the processor during
        // editor().timerCallback().
        void setState (int state, float progress = 0.0f)
        {
            processor.assistantState.store (state);
            processor.assistantProgress.store (progress);
            editor().timerCallback();
        }
    };

    // Usable means enabled and fully opaque; dimmed means disabled at alpha 0.35 within 0.005.
    bool usable (const juce::Component& c) { return c.isEnabled() && c.getAlpha() == 1.0f; }
    bool dimmed (const juce::Component& c) { return ! c.isEnabled() && std::abs (c.getAlpha() - 0.35f) < 0.005f; }
} // namespace

// The card sits at x 230 and is 640 wide; with a 28 px inset its content runs from 258 to 842,
// which gives the 584 px width of the full-width rows, and tone 434 + gap 10 + curves 140 fill the
// same 584.
TEST_F (AssistantOverlayTest, CoversTheAreaBelowTheHeaderWithItsCardCentred)
{
    EXPECT_EQ (overlay.getBounds(), ui::layout::overlay);
    EXPECT_EQ (overlay.card, juce::Rectangle<float> (230.0f, 78.0f, 640.0f, 500.0f));
    EXPECT_EQ (overlay.loudChoice.getBounds(), juce::Rectangle<int> (258, 402, 584, 28));
    EXPECT_EQ (overlay.toneChoice.getBounds(), juce::Rectangle<int> (258, 440, 434, 28));
    EXPECT_EQ (overlay.curvesButton.getBounds(), juce::Rectangle<int> (702, 440, 140, 28));
    EXPECT_EQ (overlay.intensitySlider.getBounds(), juce::Rectangle<int> (358, 478, 484, 28));
    EXPECT_EQ (overlay.startButton.getBounds(), juce::Rectangle<int> (258, 526, 200, 32));
    EXPECT_EQ (overlay.evaluateButton.getBounds(), juce::Rectangle<int> (258, 526, 160, 32));
    EXPECT_EQ (overlay.cancelButton.getBounds(), juce::Rectangle<int> (428, 526, 130, 32));
    EXPECT_EQ (overlay.closeButton.getBounds(), juce::Rectangle<int> (702, 526, 140, 32));
}

// Idle comes last so the run also checks that leaving Fertig makes the targets usable again and
// renames the close button.
TEST_F (AssistantOverlayTest, ControlsFollowTheAssistantState)
{
    struct Case { int state; bool targetsUsable, start, evaluate, cancel; const char* close; };
    const Case cases[] = {
        { 1, false, false, true, true, "Ausblenden" },
        { 2, false, false, false, true, "Ausblenden" },
        { 3, false, false, false, true, "Ausblenden" },
        { 4, true, true, false, false, "Fertig" },
        { 0, true, true, false, false, "Schließen" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state);
        // Every state gets the same progress of 0.3, so only the state decides what changes.
        setState (c.state, 0.3f);

        for (auto* target : std::initializer_list<juce::Component*> { &overlay.loudChoice, &overlay.toneChoice, &overlay.intensityLabel,
                                                                       &overlay.intensitySlider, &overlay.curvesButton })
            EXPECT_TRUE (c.targetsUsable ? usable (*target) : dimmed (*target)) << target->getAlpha();

        EXPECT_EQ (overlay.startButton.isVisible(), c.start);
        EXPECT_EQ (overlay.evaluateButton.isVisible(), c.evaluate);
        EXPECT_EQ (overlay.cancelButton.isVisible(), c.cancel);
        EXPECT_EQ (overlay.closeButton.getButtonText(), utf8 (c.close));
        EXPECT_TRUE (overlay.closeButton.isVisible());
        EXPECT_EQ (overlay.lastState, c.state);
    }
}

TEST_F (AssistantOverlayTest, ADoubleClickOnStartDoesNotCutListeningShort)
{
    // The first click starts listening; "Jetzt auswerten" takes Start's place under the pointer.
    overlay.startButton.onClick();
    ASSERT_EQ (processor.assistantState.load(), GlanzwerkProcessor::assistantListening);
    ASSERT_TRUE (overlay.evaluateButton.isVisible());

    // The second click of the double-click, and any click within half a second, does nothing.
    for (const double later : { 0.0, 250.0, 499.0 })
    {
        // Clicks at 1000, 1250 and 1499 fall within the half second after the start at 1000 and
        // are ignored; 1500 is the first accepted time.
        now = 1000.0 + later;
        overlay.evaluateButton.onClick();
        EXPECT_FALSE (processor.assistantQuickFinish.load()) << later;
    }

    now = 1500.0;
    editor().timerCallback(); // the button stays: no new half second
    overlay.evaluateButton.onClick();
    EXPECT_TRUE (processor.assistantQuickFinish.load());

    // Cancel brings back the start state; a new run arms the button anew.
    overlay.cancelButton.onClick();
    EXPECT_EQ (processor.assistantState.load(), GlanzwerkProcessor::assistantIdle);
    EXPECT_TRUE (overlay.startButton.isVisible());
    EXPECT_FALSE (overlay.evaluateButton.isVisible());
    EXPECT_TRUE (usable (overlay.loudChoice));

    // A new start at 5000 arms a new half second, so the immediate click right after it must be
    // ignored.
    now = 5000.0;
    overlay.startButton.onClick();
    EXPECT_FALSE (processor.assistantQuickFinish.load()); // a start clears the early finish
    overlay.evaluateButton.onClick();
    EXPECT_FALSE (processor.assistantQuickFinish.load());
}

TEST_F (AssistantOverlayTest, CloseAndTargetCurveButtonsCallTheEditor)
{
    overlay.curvesButton.onClick(); // no curve overlay built in this slot yet: nothing breaks
    overlay.closeButton.onClick();
    // Closing hides the overlay.
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (AssistantOverlayTest, ScreenshotsOfIntroductionProgressAndReport)
{
    // Colour of the empty progress track, used to tell filled from unfilled bar pixels.
    const auto backdrop = juce::Colour (0xff061430u);
    const auto idle = ui_test::renderAndSave (overlay, "assistant-overlay-idle");
    // The screenshot has the overlay's full size, 1100 × 656.
    EXPECT_EQ (idle.getWidth(), 1100);
    EXPECT_EQ (idle.getHeight(), 656);
    EXPECT_TRUE (ui_test::pixelNear (idle, 232 + 320, 78 + 2, juce::Colour (0xffff7a2au), 40)); // accent line, middle

    // Listening at 0 %: the stub of the bar in the accent at its left end, its track dark.
    setState (GlanzwerkProcessor::assistantListening, 0.0f);
    const auto listening = ui_test::renderAndSave (overlay, "assistant-overlay-listening-0");
    // The bar's row, counted down from the card's top at 78.
    const int barY = 78 + 22 + 16 + 34 + 4 + 40 + 9;
    // At 0 % the 18-unit stub covers 258…276, so its middle at 267 is accent while 458 further
    // along is still bare track.
    EXPECT_TRUE (ui_test::pixelNear (listening, 258 + 9, barY, ui::colours::accent, 30));
    EXPECT_TRUE (ui_test::pixelNear (listening, 258 + 200, barY, backdrop, 8));

    setState (GlanzwerkProcessor::assistantFineTune, 0.504f);
    const auto fineTune = ui_test::renderAndSave (overlay, "assistant-overlay-finetune-50");
    // At 0.504 the fill is about 294 wide and reaches past x 458, but not x 818.
    EXPECT_FALSE (ui_test::pixelNear (fineTune, 258 + 200, barY, backdrop, 8)); // filled half way
    EXPECT_TRUE (ui_test::pixelNear (fineTune, 258 + 560, barY, backdrop, 8));

    AssistantRecipe recipe;
    recipe.report = { "Gemessen: -18.2 LUFS, Spitze -1.3 dBFS, Crest 9.1 dB", "Equalizer: Low Cut 22 Hz und 3 Glocken zur Klangkorrektur",
                      "Maximizer: +6.2 dB Richtung -11.0 LUFS, Decke -1 dBTP", "Feinabstimmung: Ausgang -11.1 LUFS (Ziel -11.0)" };
    // The report must be in place before the done state is shown, or the render would lack its
    // lines.
    processor.applyAssistantResult (recipe);
    setState (GlanzwerkProcessor::assistantDone, 1.0f);
    const auto done = ui_test::renderAndSave (overlay, "assistant-overlay-done");

    // A dot before each of the four report lines, the first one under the heading.
    const int firstDotY = 78 + 22 + 16 + 34 + 4 + 7 + 3;

    // Report lines are 20 px apart, so each dot lies 20 px below the previous one.
    for (int line = 0; line < 4; ++line)
        EXPECT_TRUE (ui_test::pixelNear (done, 258 + 3, firstDotY + 20 * line, ui::colours::accent, 40)) << line;

    // The report has four lines, so no dot may appear in a fifth row.
    EXPECT_FALSE (ui_test::pixelNear (done, 258 + 3, firstDotY + 20 * 4, ui::colours::accent, 40));
}
