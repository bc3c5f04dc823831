// The tooltip window wakes the program eight times a second while it exists: the editor keeps one
// only while the mouse is over it.
#include "ui/EditorHarness.h"

#include <gtest/gtest.h>

namespace
{
    struct TooltipsWhileInsideTest : ::testing::Test, ui_test::EditorFixture
    {
    };
} // namespace

TEST_F (TooltipsWhileInsideTest, TheMouseCountsAsInsideOverTheEditorAndAnythingWithinIt)
{
    auto& e = editor();
    juce::Component elsewhere;

    struct Case { const char* name; const juce::Component* underMouse; bool inside; };
    const Case cases[] = {
        { "the editor", &e, true },
        { "the canvas", &e.content, true },
        { "a header button", &e.assistantButton, true },
        { "a knob inside the meter panel", &e.meterPanel.inputKnob, true },
        { "an overlay", e.assistantOverlay.get(), true },
        { "another window", &elsewhere, false },
        { "no window at all", nullptr, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TooltipsWhileInside::isWithin (e, c.underMouse), c.inside) << c.name;
}

TEST_F (TooltipsWhileInsideTest, TheWindowIsMadeOnEnteringAndLetGoByTheClockAfterLeaving)
{
    auto& e = editor();
    auto& tips = e.tooltips;
    EXPECT_EQ (tips.window(), nullptr);

    tips.mouseEnter (ui_test::mouseAt (e.assistantButton, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    auto* window = tips.window();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getParentComponent(), &e); // drawn in the editor, with its look

    e.timerCallback();
    EXPECT_EQ (tips.window(), window); // still inside

    // Leaving towards no window of ours: kept until the next tick, never inside the event.
    tips.mouseExit (ui_test::mouseAt (e.assistantButton, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    EXPECT_EQ (tips.window(), window);
    e.timerCallback();
    EXPECT_EQ (tips.window(), nullptr);
}
