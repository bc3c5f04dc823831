/*
 * Tests the chain strip, which lays nine slots across its width. It does this first through the
 * pure geometry and ordering functions, then through the widget itself driven by synthetic mouse
 * events. The fixture joins a strip to a real processor and records each module reported through
 * onSelect and each host gesture through a GestureRecorder. It reads the order back from the
 * processor, so each test checks what a click or drag did to the processor's state.
 */
#include "helpers/GestureRecorder.h"
#include "ui/EditorHarness.h"
#include "ui/widgets/ChainStrip.h"
#include "ui/widgets/Palette.h"

#include <gtest/gtest.h>

using ui::chain::Order;
using ui::chain::StripGeometry;

TEST (ChainStripGeometry, EachSlotOwnsHalfOfTheGapsBesideIt)
{
    // At width 1068 the nine slots are 113.33 wide with gaps of 6: 9 × 113.33 + 8 × 6 = 1068, so
    // the pitch is 119.33 and slot 8 ends at the right edge.
    const StripGeometry g { 1068.0f, 50.0f };
    EXPECT_NEAR (g.slotWidth(), 113.3333f, 1e-3f);
    EXPECT_NEAR (g.pitch(), 119.3333f, 1e-3f);
    EXPECT_NEAR (g.slotBounds (8).getRight(), 1068.0f, 1e-3f);

    // Slot 0's zone ends 3 past its right edge, at 116.33, so x 116 stays in slot 0 and 117 falls
    // to slot 1. Left of the strip gives slot 0 and right of it slot 8. Above or below with x
    // inside the strip gives slot 8, while (-50, -10) gives slot 0.
    struct Case { float x, y; int slot; };
    const Case cases[] = {
        { 0.0f, 25.0f, 0 }, { 116.0f, 25.0f, 0 }, { 117.0f, 25.0f, 1 }, { 1067.0f, 25.0f, 8 }, { 1080.0f, 25.0f, 8 },
        { -1.0f, 25.0f, 0 }, { -50.0f, -10.0f, 0 }, { 300.0f, -1.0f, 8 }, { 20.0f, 60.0f, 8 }, { 300.0f, 49.9f, 2 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (g.slotAt ({ c.x, c.y }), c.slot) << c.x << ", " << c.y;
}

TEST (ChainStripGeometry, DotHitAreaIsTheDotGrownByFive)
{
    const StripGeometry g { 1068.0f, 50.0f };
    // The dot is 16 square, 8 in from its slot's left edge and centred vertically (17 + 8 = 25 of
    // 50).
    EXPECT_EQ (g.dotBounds (1), juce::Rectangle<float> (g.pitch() + 8.0f, 17.0f, 16.0f, 16.0f));

    // Grown by 5 on each side, slot 2's hit area spans left + 3 to left + 29 and y 12 to 38; its
    // right and bottom edges are excluded, so 28.9 hits and 29 misses.
    const float left = g.pitch() * 2.0f;
    EXPECT_TRUE (g.dotHitArea (2).contains (juce::Point<float> (left + 3.0f, 12.0f)));
    EXPECT_TRUE (g.dotHitArea (2).contains (juce::Point<float> (left + 28.9f, 37.9f)));
    EXPECT_FALSE (g.dotHitArea (2).contains (juce::Point<float> (left + 29.0f, 25.0f)));
    EXPECT_FALSE (g.dotHitArea (2).contains (juce::Point<float> (left + 2.9f, 25.0f)));
}

TEST (ChainStripGeometry, MovingASlotClosesUpTheModulesInBetween)
{
    // moveSlot takes the module out of from and inserts it at to, shifting those in between by
    // one; an index outside 0 to 8 leaves the order unchanged.
    const Order identity { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    struct Case { int from, to; Order expected; };
    const Case cases[] = {
        { 2, 6, { 0, 1, 3, 4, 5, 6, 2, 7, 8 } },
        { 6, 2, { 0, 1, 6, 2, 3, 4, 5, 7, 8 } },
        { 0, 8, { 1, 2, 3, 4, 5, 6, 7, 8, 0 } },
        { 8, 0, { 8, 0, 1, 2, 3, 4, 5, 6, 7 } },
        { 4, 4, identity },
        { -1, 3, identity },
        { 3, 9, identity },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ui::chain::moveSlot (identity, c.from, c.to), c.expected) << c.from << " -> " << c.to;
}

TEST (ChainStripGeometry, InsertionBarStandsInTheGapWhereTheModuleLands)
{
    const StripGeometry g { 1068.0f, 50.0f };
    // Moving right, the bar stands in the gap after the target slot; moving left, in the gap
    // before it. 3 is half of the 6-unit gap.
    EXPECT_NEAR (ui::chain::insertionBarX (g, 2, 6), g.slotBounds (6).getRight() + 3.0f, 1e-3f);
    EXPECT_NEAR (ui::chain::insertionBarX (g, 6, 2), g.slotBounds (2).getX() - 3.0f, 1e-3f);

    // No gap before the first or after the last slot: the bar stands inside the strip's edge.
    const float half = ui::chain::insertionBarWidth / 2.0f;
    EXPECT_NEAR (ui::chain::insertionBarX (g, 4, 0), half, 1e-3f);
    EXPECT_NEAR (ui::chain::insertionBarX (g, 4, 8), g.width - half, 1e-3f);
    EXPECT_NEAR (ui::chain::insertionBarX (g, 8, 0), half, 1e-3f);
    EXPECT_NEAR (ui::chain::insertionBarX (g, 0, 8), g.width - half, 1e-3f);
}

namespace
{
    struct ChainStripView : ::testing::Test
    {
        ScopedHome home;
        GlanzwerkProcessor processor;
        ui::ChainStrip strip { processor };
        GestureRecorder gestures;
        std::vector<int> selections;
        StripGeometry g { 1068.0f, 50.0f };

        ChainStripView()
        {
            strip.setBounds (0, 0, 1068, 50);
            strip.onSelect = [this] (int m) { selections.push_back (m); };
            processor.addListener (&gestures);
        }

        ~ChainStripView() override { processor.removeListener (&gestures); }

        juce::Point<float> slotCentre (int slot) const { return g.slotBounds (slot).getCentre().translated (20.0f, 0.0f); }
        juce::Point<float> dotCentre (int slot) const { return g.dotBounds (slot).getCentre(); }

        void setOrder (const Order& order) { processor.applyOrder (order.data()); }
        Order order() const { return processor.getOrder(); }
    };
} // namespace

TEST_F (ChainStripView, ClickSelectsTheModuleOfTheSlotAndSendsNoGesture)
{
    setOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 });
    ui_test::click (strip, slotCentre (2));

    // The click reports the module held in the slot, not the slot index.
    EXPECT_EQ (selections, std::vector<int> { 6 });
    EXPECT_EQ (strip.getSelected(), 6);
    EXPECT_TRUE (gestures.events.isEmpty());

    // A press and release that move less than 6 units stay a click, even across a slot border.
    const auto border = g.slotBounds (3).getX() - 3.0f; // where slot 3's zone begins
    // The press lies 2 inside slot 2's zone and the release 3 inside slot 3's: 5 units of
    // movement, below the threshold of 6.
    ui_test::dragThrough (strip, { border - 2.0f, 25.0f }, { { border + 3.0f, 25.0f } });
    EXPECT_EQ (selections, (std::vector<int> { 6, 6 })); // slot 2 holds module 6
    EXPECT_EQ (order(), (Order { 8, 7, 6, 5, 4, 3, 2, 1, 0 }));
}

TEST_F (ChainStripView, DotSwitchesTheModuleAsOneGestureWithoutSelectingIt)
{
    const auto onIndex = processor.apvts.getParameter ("dyn_on")->getParameterIndex();
    // With the identity order the strip starts with, the dynamics module's dot is slot 3's.
    ASSERT_FALSE (processor.isModuleOn (Modules::dyn));

    // The grown hit area counts, outside the drawn dot too.
    const auto justOutsideDot = g.dotBounds (3).getTopLeft().translated (-4.0f, -4.0f);
    // 4 up and left of the dot's corner still lies within the 5-unit margin.
    ui_test::click (strip, justOutsideDot);
    EXPECT_TRUE (processor.isModuleOn (Modules::dyn));

    ui_test::click (strip, dotCentre (3));
    EXPECT_FALSE (processor.isModuleOn (Modules::dyn));

    // Each click records its own begin, set and end for the on parameter, six events for two
    // clicks.
    const juce::StringArray expected { "begin " + juce::String (onIndex), "set " + juce::String (onIndex), "end " + juce::String (onIndex),
                                       "begin " + juce::String (onIndex), "set " + juce::String (onIndex), "end " + juce::String (onIndex) };
    EXPECT_EQ (gestures.events, expected);
    EXPECT_TRUE (selections.empty());
    EXPECT_EQ (strip.getSelected(), 0);
}

TEST_F (ChainStripView, DragMovesTheModuleIntoTheTargetSlot)
{
    ui_test::dragThrough (strip, slotCentre (2), { slotCentre (4), slotCentre (6) });
    EXPECT_EQ (order(), (Order { 0, 1, 3, 4, 5, 6, 2, 7, 8 }));
    EXPECT_TRUE (selections.empty());

    // Dragging back onto the pressed slot changes nothing.
    ui_test::dragThrough (strip, slotCentre (6), { slotCentre (4), slotCentre (6) });
    EXPECT_EQ (order(), (Order { 0, 1, 3, 4, 5, 6, 2, 7, 8 }));

    // Just above the strip aims at the last slot.
    ui_test::dragThrough (strip, slotCentre (0), { { 300.0f, -10.0f } });
    // Moving module 0 from slot 0 to the last slot removes it and appends it to the current order.
    EXPECT_EQ (order(), (Order { 1, 3, 4, 5, 6, 2, 7, 8, 0 }));
}

TEST_F (ChainStripView, InsertionBarShowsInsideTheStripWhenDraggingToTheFirstOrLastSlot)
{
    strip.setSelected (4); // no selection frame at either end of the strip
    // The still picture is the baseline, so the accent at the bar's pixel must come from the bar
    // and not from the strip itself.
    const auto still = ui_test::renderAndSave (strip, "chain-strip-still");

    struct Case { int target; const char* screenshot; int barX; };
    for (const auto& c : { Case { 0, "chain-strip-drag-to-slot-1", 1 }, Case { 8, "chain-strip-drag-to-slot-9", 1066 } })
    {
        const auto from = slotCentre (4);
        strip.mouseDown (ui_test::mouseAt (strip, from, from, false));
        strip.mouseDrag (ui_test::mouseAt (strip, slotCentre (c.target), from, true));
        const auto image = ui_test::renderAndSave (strip, c.screenshot);
        strip.mouseUp (ui_test::mouseAt (strip, { 500.0f, 300.0f }, from, true)); // far outside: cancelled

        // x 1 and 1066 lie inside the bar at the strip's left and right edges, at its vertical
        // middle.
        EXPECT_TRUE (ui_test::pixelNear (image, c.barX, 25, ui::colours::accent, 30)) << c.screenshot;
        EXPECT_FALSE (ui_test::pixelNear (still, c.barX, 25, ui::colours::accent, 30)) << c.screenshot;
    }

    EXPECT_EQ (order(), (Order { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
}

TEST_F (ChainStripView, TheModuleTakenAtThePressMovesEvenWhenTheOrderChangesDuringTheDrag)
{
    const auto from = slotCentre (1); // module 1
    strip.mouseDown (ui_test::mouseAt (strip, from, from, false));
    strip.mouseDrag (ui_test::mouseAt (strip, slotCentre (3), from, true));

    setOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 }); // the assistant or an AI proposal reorders meanwhile

    strip.mouseDrag (ui_test::mouseAt (strip, slotCentre (5), from, true));
    strip.mouseUp (ui_test::mouseAt (strip, slotCentre (5), from, true));

    // After the reversal module 1 sits in slot 7, so the release at slot 5 moves it from 7 to 5: {
    // 8, 7, 6, 5, 4, 1, 3, 2, 0 }.
    EXPECT_EQ (order(), (Order { 8, 7, 6, 5, 4, 1, 3, 2, 0 }));
}

TEST_F (ChainStripView, AReleaseFarOutsideTheStripCancelsTheDrag)
{
    // Below, far above and right of the strip; unlike the point just above it at y -10, which aims
    // at the last slot, each of these cancels.
    for (auto release : { juce::Point<float> (500.0f, 200.0f), juce::Point<float> (500.0f, -120.0f), juce::Point<float> (1300.0f, 25.0f) })
    {
        ui_test::dragThrough (strip, slotCentre (2), { slotCentre (4), release });
        EXPECT_EQ (order(), (Order { 0, 1, 2, 3, 4, 5, 6, 7, 8 })) << release.toString();
    }

    EXPECT_TRUE (selections.empty());
}
