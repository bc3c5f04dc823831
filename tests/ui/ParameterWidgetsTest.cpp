/*
 * Tests the knob, choice and segmented widgets bound to the processor's parameter tree: how they
 * read typed text, which edit gestures reach a listener, how rebinding and layout behave, which
 * buttons show as on, and where the knob draws its value arc. The fixture registers a gesture
 * recorder with the processor for its whole life. Each test drives a widget as a user would, then
 * checks both the parameter's value and the recorded begin, set and end events.
 */
#include "helpers/GestureRecorder.h"
#include "helpers/MessagePump.h"
#include "ui/EditorHarness.h"
#include "ui/widgets/BrannvikLookAndFeel.h"
#include "ui/widgets/Choice.h"
#include "ui/widgets/Knob.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/Segmented.h"

#include <gtest/gtest.h>

namespace
{
    struct ParameterWidgets : ::testing::Test
    {
        ScopedHome home;
        GlanzwerkProcessor processor;
        BrannvikLookAndFeel lookAndFeel;
        GestureRecorder gestures;

        // The recorder is registered for the fixture's lifetime, and it is removed in the
        // destructor body, which runs before any member is destroyed, so the processor never calls
        // a destroyed recorder.
        ParameterWidgets() { processor.addListener (&gestures); }
        ~ParameterWidgets() override { processor.removeListener (&gestures); }

        // Reads the parameter's value in its own units, not normalised; the id is expected to
        // exist in the tree.
        float value (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }
        int indexOf (const juce::String& id) { return processor.apvts.getParameter (id)->getParameterIndex(); }

        // The recording that one edit should leave: for a parameter at index 7 it is "begin 7",
        // "set 7", "end 7".
        juce::StringArray oneGesture (const juce::String& id)
        {
            const auto i = juce::String (indexOf (id));
            return { "begin " + i, "set " + i, "end " + i };
        }

        // Takes the slider's first Label child as its text box; throwing instead of returning
        // makes a slider without one fail the test at once.
        static juce::Label& textBoxOf (juce::Slider& slider)
        {
            for (auto* child : slider.getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    return *label;

            throw std::runtime_error ("slider without text box");
        }

        /** What typing into the knob's text box and pressing return does. */
        static void type (ui::Knob& knob, const juce::String& text)
        {
            // The notification is synchronous, so the slider has parsed the text and set the
            // parameter before this returns.
            textBoxOf (knob.slider).setText (text, juce::sendNotificationSync);
        }

        // triggerClick delivers its click through the message loop, so the loop is pumped until a
        // stack-local listener sees it; the listener is removed before it goes out of scope.
        static void press (juce::Button& button)
        {
            bool clicked = false;
            struct Watch : juce::Button::Listener
            {
                bool& flag;
                explicit Watch (bool& f) : flag (f) {}
                void buttonClicked (juce::Button*) override { flag = true; }
            } watch (clicked);

            button.addListener (&watch);
            button.triggerClick();
            // Fails the test if the click never arrives, rather than letting later checks run on a
            // stale value.
            EXPECT_TRUE (pumpMessagesUntil ([&] { return clicked; }));
            button.removeListener (&watch);
        }
    };
} // namespace

TEST_F (ParameterWidgets, TypedValuesReadEveryUnitOfTheirOwnTextsAsOneGesture)
{
    // Each case pairs a parameter with typed text and the value it should yield: comma decimals, a
    // "k" suffix, bare numbers, signed values and unit texts.
    struct Case { const char* id; const char* typed; float expected; };
    const Case cases[] = {
        { "eq_b1_freq", "2.5 kHz", 2500.0f }, { "eq_b1_freq", "2,5 kHz", 2500.0f }, { "eq_b1_freq", "1.2k", 1200.0f },
        { "eq_b1_freq", "440 Hz", 440.0f },   { "eq_b1_freq", "80", 80.0f },
        { "eq_b1_gain", "-3,5 dB", -3.5f },   { "eq_b1_gain", "+6.0 dB", 6.0f },
        { "in_gain", "\xe2\x88\x92" "2.4 dB", -2.4f },
        { "eq_b1_q", "0,71", 0.71f },          { "dyn_k1_ratio", "4.0:1", 4.0f },
        { "dyn_k1_attack", "2,5 ms", 2.5f },  { "dyn_mix", "75 %", 75.0f },
        { "bass_contrast", "-20 %", -20.0f }, { "bal_tilt", "+1,5 dB/Okt", 1.5f },
        { "max_char", "7.5", 7.5f },
    };

    for (const auto& c : cases)
    {
        ui::Knob knob ("Test", {});
        knob.setBounds (0, 0, 80, 100);
        knob.attach (processor.apvts, c.id);

        // Start from the far end of the range, so every typed value is a change.
        auto* parameter = processor.apvts.getParameter (c.id);
        // An expected value in the upper half of the normalised range starts from 0, any other
        // from 1, so the typed value always moves the parameter; the setup's own notification is
        // then cleared.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (c.expected) > 0.5f ? 0.0f : 1.0f);
        gestures.events.clear();

        type (knob, juce::String::fromUTF8 (c.typed));

        // The tolerance is 0.011 up to magnitude 100 and grows with the value above that: 2500 Hz
        // allows 0.275, while 440 Hz allows 0.0484.
        EXPECT_NEAR (value (c.id), c.expected, 0.011f * std::max (1.0f, std::abs (c.expected) / 100.0f)) << c.id << " <- " << c.typed;
        EXPECT_EQ (gestures.events, oneGesture (c.id)) << c.id << " <- " << c.typed;
    }
}

TEST_F (ParameterWidgets, UnreadableTextKeepsTheValueAndSendsNothing)
{
    ui::Knob knob ("Frequenz", {});
    knob.setBounds (0, 0, 80, 100);
    knob.attach (processor.apvts, "eq_b1_freq");
    // Sets a known 1 kHz baseline, then clears the events it caused, so only the unreadable texts
    // are judged.
    type (knob, "1 kHz");
    gestures.events.clear();

    // Covers letters, empty text, a unit alone and a stray minus; each must leave 1000 Hz in
    // place.
    for (auto text : { "abc", "", "kHz", " - ", "dB" })
    {
        type (knob, text);
        EXPECT_NEAR (value ("eq_b1_freq"), 1000.0f, 0.5f) << text;
    }

    EXPECT_TRUE (gestures.events.isEmpty());

    // The host's own text path keeps the value the same way.
    auto* frequency = processor.apvts.getParameter ("eq_b1_freq");
    // getValueForText returns the current normalised value for text it cannot read, matching the
    // widget.
    EXPECT_FLOAT_EQ (frequency->getValueForText ("unsinn"), frequency->getValue());
}

TEST_F (ParameterWidgets, KnobDragIsOneGestureFromPressToRelease)
{
    ui::Knob knob ("Eingang", {});
    knob.setBounds (0, 0, 80, 100);
    knob.attach (processor.apvts, "in_gain");

    // The drag starts at the knob's centre and moves straight up in three steps.
    ui_test::dragThrough (knob.slider, { 40.0f, 40.0f }, { { 40.0f, 30.0f }, { 40.0f, 20.0f }, { 40.0f, 10.0f } });

    EXPECT_GT (value ("in_gain"), 0.0f);
    ASSERT_GE (gestures.events.size(), 3);
    const auto i = juce::String (indexOf ("in_gain"));
    EXPECT_EQ (gestures.events[0], "begin " + i);
    EXPECT_EQ (gestures.events[gestures.events.size() - 1], "end " + i);
    // The first and last "begin" in the joined string sit at the same index, so the whole drag
    // holds exactly one begin.
    EXPECT_EQ (gestures.events.joinIntoString (",").indexOf ("begin"), gestures.events.joinIntoString (",").lastIndexOf ("begin"));
}

TEST_F (ParameterWidgets, RebindingMovesAKnobWithoutTouchingTheOldParameter)
{
    processor.setParameterValue ("eq_b1_gain", 3.0f);
    processor.setParameterValue ("eq_b2_gain", -7.5f);

    ui::Knob knob ("Gain", {});
    knob.attach (processor.apvts, "eq_b1_gain");
    // Attaching shows the parameter's current value at once.
    EXPECT_FLOAT_EQ ((float) knob.slider.getValue(), 3.0f);

    knob.attach (processor.apvts, "eq_b2_gain");
    EXPECT_FLOAT_EQ ((float) knob.slider.getValue(), -7.5f);
    // Moving to band 2 must leave band 1's 3 dB untouched.
    EXPECT_FLOAT_EQ (value ("eq_b1_gain"), 3.0f);

    // An id without a parameter leaves the knob unbound: it drives nothing any more.
    knob.attach (processor.apvts, "eq_b9_gain");
    // An unknown id clears the attachment, so the later setValue reaches no parameter and records
    // no gesture.
    EXPECT_EQ (knob.attachment, nullptr);
    gestures.events.clear();
    knob.slider.setValue (1.0);
    EXPECT_TRUE (gestures.events.isEmpty());
    EXPECT_FLOAT_EQ (value ("eq_b2_gain"), -7.5f);
}

TEST_F (ParameterWidgets, ChoiceFillsAnEmptyListAndKeepsItsOwnTexts)
{
    ui::Choice plain ("Dither", {});
    plain.attach (processor.apvts, "dither");
    // With an empty list the choice takes its four items from the parameter.
    EXPECT_EQ (plain.comboBox.getNumItems(), 4);
    EXPECT_EQ (plain.comboBox.getItemText (3), "16 Bit geformt");

    ui::Choice own ("Dither", {});
    // Items added before attaching, with ids starting at 1, are kept instead of the parameter's
    // texts.
    own.comboBox.addItemList ({ "a", "b", "c", "d" }, 1);
    own.attach (processor.apvts, "dither");
    EXPECT_EQ (own.comboBox.getItemText (0), "a");
    EXPECT_EQ (own.comboBox.getNumItems(), 4);

    gestures.events.clear();
    own.comboBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (value ("dither"), 2.0f);
    // The other choice bound to the same parameter follows the change to index 2.
    EXPECT_EQ (plain.comboBox.getSelectedItemIndex(), 2);
    EXPECT_EQ (gestures.events, oneGesture ("dither"));

    ui::Choice unbound ("x", {});
    unbound.attach (processor.apvts, "no_such_choice");
    EXPECT_EQ (unbound.attachment, nullptr);
    EXPECT_EQ (unbound.comboBox.getNumItems(), 0);

    struct Case { int labelWidth, width; juce::Rectangle<int> label, box; };
    // The label takes labelWidth, clamped to the width, and the box the rest: 70 of 200 leaves a
    // 130-wide box, 70 of 50 gives a 50-wide label and a 0-wide box, and labelWidth 0 gives the
    // box all 200 while the label keeps 50.
    for (const auto& c : { Case { 70, 200, { 0, 0, 70, 24 }, { 70, 0, 130, 24 } }, Case { 70, 50, { 0, 0, 50, 24 }, { 50, 0, 0, 24 } },
                           Case { 0, 200, { 0, 0, 50, 24 }, { 0, 0, 200, 24 } } })
    {
        own.labelWidth = c.labelWidth;
        own.setBounds (0, 0, c.width, 24);
        own.resized();
        EXPECT_EQ (own.label.getBounds(), c.label) << c.labelWidth << " / " << c.width;
        EXPECT_EQ (own.comboBox.getBounds(), c.box) << c.labelWidth << " / " << c.width;
    }
}

TEST_F (ParameterWidgets, SegmentedButtonsFollowTheParameterAndClickOnlyOnChange)
{
    auto& analyser = *processor.apvts.getParameter ("analyzer");
    // Normalising 2 selects the third item, "Post", before the widget is built.
    analyser.setValueNotifyingHost (analyser.convertTo0to1 (2.0f));

    ui::Segmented segmented (analyser, {});
    segmented.setBounds (0, 0, 232, 28);
    ASSERT_EQ (segmented.buttons.size(), 4u);

    const char* texts[] = { "Aus", "Pre", "Post", "Beide" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (segmented.buttons[(size_t) i]->getButtonText(), texts[i]);
        EXPECT_EQ (segmented.buttons[(size_t) i]->getToggleState(), i == 2);
        // The 232-wide strip splits evenly: 232 / 4 = 58 per button.
        EXPECT_EQ (segmented.buttons[(size_t) i]->getWidth(), 58);
    }

    gestures.events.clear();
    press (*segmented.buttons[0]);
    EXPECT_FLOAT_EQ (value ("analyzer"), 0.0f);
    EXPECT_EQ (gestures.events, oneGesture ("analyzer"));
    EXPECT_TRUE (segmented.buttons[0]->getToggleState());
    EXPECT_FALSE (segmented.buttons[2]->getToggleState());

    gestures.events.clear();
    // Pressing the button that is already on changes nothing, so no gesture is sent.
    press (*segmented.buttons[0]);
    EXPECT_TRUE (gestures.events.isEmpty());

    // An integer parameter 1 … 4: button i stands for i + 1.
    auto& bands = *processor.apvts.getParameter ("dyn_bands");
    // With explicit texts on an integer parameter from 1 to 4, the third button sets 3.
    ui::Segmented count (bands, { "1", "2", "3", "4" });
    press (*count.buttons[2]);
    EXPECT_FLOAT_EQ (value ("dyn_bands"), 3.0f);
    EXPECT_TRUE (count.buttons[2]->getToggleState());

    // A value outside the items shows no button as on.
    ui::Segmented partial (bands, { "1", "2" });
    for (auto& button : partial.buttons)
        EXPECT_FALSE (button->getToggleState());
}

TEST_F (ParameterWidgets, KnobDrawsItsValueArcFromTheTopForBipolarRanges)
{
    struct Case { const char* id; float value; bool arcLeft, arcRight; const char* shot; };
    const Case cases[] = {
        { "in_gain", 0.0f, false, false, "knob-gain-zero" },
        { "in_gain", 12.0f, false, true, "knob-gain-plus-12" },
        { "in_gain", -12.0f, true, false, "knob-gain-minus-12" },
        { "dyn_mix", 100.0f, true, true, "knob-mix-full" },
    };

    for (const auto& c : cases)
    {
        processor.setParameterValue (c.id, c.value);

        ui::Knob knob ("Eingang", {});
        knob.setLookAndFeel (&lookAndFeel);
        knob.setBounds (0, 0, 90, 110);
        knob.attach (processor.apvts, c.id);

        const auto image = ui_test::renderAndSave (knob, c.shot);

        // Dial area: (0, 16, 90, 76) → r = min(84, 70)/2 = 35, centre (45, 54), track radius 32.5.
        const int cy = 16 + 3 + 35;
        const auto arcColourAt = [&] (float angle) {
            // Angles run clockwise from the top: 1.75π samples about (22, 31), 2.25π about (68,
            // 31), and 1.3π about (19, 73).
            const auto x = juce::roundToInt (45.0f + 32.5f * std::sin (angle)), y = juce::roundToInt ((float) cy - 32.5f * std::cos (angle));
            return image.getPixelAt (x, y);
        };

        // A pixel within distance 24 of the border colour counts as bare track, so the arc is
        // present exactly where isTrack is false.
        const auto isTrack = [] (juce::Colour c2) { return ui_test::colourDistance (c2, ui::colours::border) < 24; };
        const float pi = juce::MathConstants<float>::pi;
        EXPECT_NE (isTrack (arcColourAt (1.75f * pi)), c.arcLeft) << c.shot;  // upper left
        EXPECT_NE (isTrack (arcColourAt (2.25f * pi)), c.arcRight) << c.shot; // upper right
        if (juce::String (c.id) == "in_gain")
        {
            EXPECT_TRUE (isTrack (arcColourAt (1.3f * pi))) << c.shot;        // near the start: bipolar arcs never reach it
        }
        // (45, 86) lies in the opening at the bottom of the dial, drawn neither as track nor as
        // arc.
        EXPECT_FALSE (ui_test::pixelNear (image, 45, 54 + 32, ui::colours::border, 24)) << c.shot; // the open gap at the bottom

        knob.setLookAndFeel (nullptr);
    }
}
