/*
 * Checks that a host never sees a gesture left open when the editor is destroyed in the middle of
 * a drag. Each case selects a module, puts its parameters where the press will find them, then
 * presses and drags on that module's panel without a mouse-up. The test confirms the press began
 * gestures that have not yet ended, destroys the editor, and then requires exactly one end per
 * gesture, after the last value it carried.
 */
#include "helpers/GestureRecorder.h"
#include "assistant/ModuleTable.h"
#include "ui/EditorHarness.h"
#include "ui/panels/BassMapping.h"
#include "ui/panels/BassPanel.h"
#include "ui/panels/EqPanel.h"
#include "ui/panels/MultibandPanel.h"

#include <gtest/gtest.h>

namespace
{
    // Writes the value through its 0-to-1 form, notifying listeners as a host edit would; a
    // missing parameter fails the test and returns before the write.
    void set (GlanzwerkProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The parameter's index as text, the form in which GestureRecorder's events name a parameter
    // after "begin ", "set " or "end ".
    juce::String indexOf (GlanzwerkProcessor& processor, const char* id)
    {
        return juce::String (processor.apvts.getParameter (id)->getParameterIndex());
    }
} // namespace

// A host sees each gesture it was told of begun also ended, even when the editor closes in the
// middle of a drag and the mouse-up never comes.
TEST (EditorClosing, MidDragEndsEveryGestureThePressOpened)
{
    struct Case
    {
        const char* name;
        int module;
        std::vector<const char*> dragged; // the parameters whose gestures the press opens
        std::function<void (GlanzwerkEditor&, GlanzwerkProcessor&)> setUp, pressAndDrag;
    };

    const Case cases[] = {
        { "EQ handle", Modules::eq, { "eq_b1_freq", "eq_b1_gain" },
          [] (GlanzwerkEditor& editor, GlanzwerkProcessor&)
          {
              auto& display = dynamic_cast<EqPanel&> (*editor.panels[(size_t) Modules::eq]).display;
              const auto map = display.mapping();
              // Adds a band at 1 kHz and +3 dB; it must get index 0 so the drag below can grab it
              // through handlePosition (0).
              ASSERT_EQ (display.addBandAt ({ map.frequencyToX (1000.0f), map.gainToY (3.0f) }), 0);
          },
          [] (GlanzwerkEditor& editor, GlanzwerkProcessor&)
          {
              auto& display = dynamic_cast<EqPanel&> (*editor.panels[(size_t) Modules::eq]).display;
              const auto from = display.handlePosition (0);
              display.mouseDown (ui_test::mouseAt (display, from, from, false));
              // The move goes both right and up, so it carries both frequency and gain, which is
              // why both parameters are listed.
              display.mouseDrag (ui_test::mouseAt (display, from.translated (30.0f, -20.0f), from, true));
          } },
        { "Dynamik crossover", Modules::dyn, { "dyn_x1" },
          [] (GlanzwerkEditor&, GlanzwerkProcessor& processor)
          {
              set (processor, "dyn_bands", 3.0f);
              // The press below is aimed at this 120 Hz crossover.
              set (processor, "dyn_x1", 120.0f);
          },
          [] (GlanzwerkEditor& editor, GlanzwerkProcessor&)
          {
              auto& display = dynamic_cast<MultibandPanel&> (*editor.panels[(size_t) Modules::dyn]).display;
              const juce::Point<float> from (display.plotArea().frequencyToX (120.0f), 150.0f);
              display.mouseDown (ui_test::mouseAt (display, from, from, false));
              display.mouseDrag (ui_test::mouseAt (display, from.translated (40.0f, 0.0f), from, true));
          } },
        { "Bass border", Modules::bass, { "bass_lo" },
          [] (GlanzwerkEditor&, GlanzwerkProcessor& processor)
          {
              set (processor, "bass_lo", 60.0f);
              set (processor, "bass_hi", 120.0f);
          },
          [] (GlanzwerkEditor& editor, GlanzwerkProcessor&)
          {
              auto& panel = dynamic_cast<BassPanel&> (*editor.panels[(size_t) Modules::bass]);
              // The press lands 3 units right of the lower border's line at 60 Hz.
              const juce::Point<float> from ((float) bass::plotArea (panel.plotBounds).frequencyToX (60.0) + 3.0f, 150.0f);
              panel.mouseDown (ui_test::mouseAt (panel, from, from, false));
              panel.mouseDrag (ui_test::mouseAt (panel, from.translated (40.0f, 0.0f), from, true));
          } },
    };

    for (const auto& c : cases)
    {
        ui_test::EditorFixture fixture;
        fixture.editor().selectModule (c.module);
        c.setUp (fixture.editor(), fixture.processor);
        // The recorder joins only after setUp, so the setup's own writes are not among the events
        // checked.
        GestureRecorder gestures;
        fixture.processor.addListener (&gestures);

        c.pressAndDrag (fixture.editor(), fixture.processor);

        for (const auto* id : c.dragged)
        {
            EXPECT_TRUE (gestures.events.contains ("begin " + indexOf (fixture.processor, id))) << c.name << ": " << id;
            EXPECT_FALSE (gestures.events.contains ("end " + indexOf (fixture.processor, id))) << c.name << ": " << id;
        }

        // At least one value was written during the drag, so there is a last set for the end to
        // follow.
        EXPECT_GT (gestures.writes(), 0) << c.name;

        // Destroys the editor while the processor lives on; no mouse-up is ever sent.
        fixture.editorPointer.reset();

        // Each opened gesture ended once, after the last value it carried.
        for (const auto* id : c.dragged)
        {
            const auto index = indexOf (fixture.processor, id);
            // ends counts end events; lastSet and end keep the position of the last set and the
            // last end. For begin, set, set, end they finish at 1, 2 and 3, which passes.
            int ends = 0, lastSet = -1, end = -1;
            for (int i = 0; i < gestures.events.size(); ++i)
            {
                ends += gestures.events[i] == "end " + index ? 1 : 0;
                lastSet = gestures.events[i] == "set " + index ? i : lastSet;
                end = gestures.events[i] == "end " + index ? i : end;
            }
            EXPECT_EQ (ends, 1) << c.name << ": " << id;
            EXPECT_GT (end, lastSet) << c.name << ": " << id;
        }

        fixture.processor.removeListener (&gestures);
    }
}
