/*
 * Tests the free panel helpers: gain-grid steps, labels, positions and drawing; word wrapping of
 * long messages; writing a parameter as one host gesture; and gain-reduction text. Most tests run
 * a table of cases and use SCOPED_TRACE to name the failing row. The gesture test uses a processor
 * in its own ScopedHome and checks both the stored value and the events the host receives.
 */
#include "helpers/GestureRecorder.h"
#include "helpers/ScopedHome.h"
#include "processor/GlanzwerkProcessor.h"
#include "ui/EditorHarness.h"
#include "ui/panels/PanelHelpers.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (GainGrid, StepsAndLabelsRunFromMinusToPlusRange)
{
    struct Case { float range, step; std::vector<float> steps; juce::StringArray labels; };
    // Steps run from -range upward in multiples of step, so a step that does not divide the range
    // leaves out zero: range 10 in steps of 4 gives -10, -6, -2, 2, 6, 10. A zero range, a zero
    // step or a NaN step gives no steps at all.
    const Case cases[] = {
        { 12.0f, 6.0f, { -12.0f, -6.0f, 0.0f, 6.0f, 12.0f }, { "-12", "-6", "0", "+6", "+12" } },
        { 6.0f, 2.0f, { -6.0f, -4.0f, -2.0f, 0.0f, 2.0f, 4.0f, 6.0f }, { "-6", "-4", "-2", "0", "+2", "+4", "+6" } },
        { 3.0f, 1.5f, { -3.0f, -1.5f, 0.0f, 1.5f, 3.0f }, { "-3", "-1", "0", "+1", "+3" } }, // truncated labels
        { 10.0f, 4.0f, { -10.0f, -6.0f, -2.0f, 2.0f, 6.0f, 10.0f }, { "-10", "-6", "-2", "+2", "+6", "+10" } },
        { 0.0f, 6.0f, {}, {} },
        { 12.0f, 0.0f, {}, {} },
        { 12.0f, std::nanf (""), {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.range) + " / " + juce::String (c.step));
        const auto steps = ui::gainGridSteps (c.range, c.step);
        ASSERT_EQ (steps.size(), c.steps.size());

        for (size_t i = 0; i < steps.size(); ++i)
        {
            EXPECT_NEAR (steps[i], c.steps[i], 1e-5f);
            // gainGridLabel prefixes positive values with + and zero with nothing. Fractions are
            // cut toward zero, so 1.5 reads "+1" and -1.5 reads "-1".
            EXPECT_EQ (ui::gainGridLabel (steps[i]), c.labels[(int) i]);
        }
    }
}

TEST (GainGrid, DrawsFiveLinesForTwelveDbInSixDbStepsWithTheZeroLineStronger)
{
    juce::Image image (juce::Image::ARGB, 200, 140, true);
    {
        juce::Graphics g (image);
        g.fillAll (ui::colours::background);
        ui::drawGainGrid (g, { 10.0f, 5.0f, 140.0f, 120.0f }, 12.0f, 6.0f);
    }

    // Lines at y = 5, 35, 65, 95, 125 (the +12 dB line at the top edge); the rows between stay empty.
    const float ys[] = { 5.0f, 35.0f, 65.0f, 95.0f, 125.0f };
    // Faint lines are the border colour blended into the background by 0x8c/255. Only the zero
    // line (i == 2) is drawn in outline.
    const auto faint = ui::colours::background.interpolatedWith (ui::colours::border, 0x8c / 255.0f);

    for (int i = 0; i < 5; ++i)
    {
        // Worked: the area starts at y 5 and is 120 high for ±12 dB, so +12 maps to 5, 0 to 65 and
        // -12 to 125, which is 30 px per 6 dB.
        EXPECT_FLOAT_EQ (ui::gainGridY ({ 10.0f, 5.0f, 140.0f, 120.0f }, 12.0f - 6.0f * (float) i, 12.0f), ys[i]);
        EXPECT_TRUE (ui_test::pixelNear (image, 80, (int) ys[i], i == 2 ? ui::colours::outline : faint, 4));
        // Ten pixels below each line the colour must match the background exactly (tolerance 0),
        // so nothing is filled between the lines.
        EXPECT_TRUE (ui_test::pixelNear (image, 80, (int) ys[i] + 10, ui::colours::background, 0));
    }

    // Labels start 3 px right of the area: something is drawn there at the zero line's height.
    bool labelInk = false;
    // The area's right edge is 10 + 140 = 150, so x from 153 starts 3 px past it. Rows 60 to 70
    // bracket the zero line at 65.
    for (int x = 153; x < 170; ++x)
        for (int y = 60; y < 71; ++y)
            labelInk = labelInk || ui_test::colourDistance (image.getPixelAt (x, y), ui::colours::background) > 60;

    EXPECT_TRUE (labelInk);
}

TEST (WrapLines, BreaksAtBlanksAndWithinTooLongWordsAndLosesNothing)
{
    const auto font = ui::makeFont (12.5f, ui::plain);
    // At 12.5 plain the 120-character repeated name cannot fit within 252 px. It must be broken
    // inside the word, giving 4 lines for that case.
    const float width = 252.0f;

    struct Case
    {
        const char* name;
        juce::String text;
        int lines;
    };

    const Case cases[] = {
        { "empty", "", 0 },
        { "blanks only", "   ", 0 },
        { "one short line", "Analyse fehlgeschlagen", 1 },
        { "a cut-off message", "Analyse fehlgeschlagen: cut-header.wav: abgeschnitten, keine Audiodaten enthalten", 2 },
        { "a file name longer than a line", "Analyse fehlgeschlagen: " + juce::String::repeatedString ("abcdefghij", 12) + ".wav: kein lesbares Audioformat", 4 },
        { "runs of blanks", "eins  zwei   drei", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto lines = ui::wrapLines (c.text, font, width);
        EXPECT_EQ (lines.size(), c.lines) << lines.joinIntoString ("|");

        for (const auto& line : lines)
            EXPECT_LE (font.getStringWidthFloat (line), width) << line;

        // Every character but the blanks broken at, in order.
        EXPECT_EQ (lines.joinIntoString ("").removeCharacters (" "), c.text.removeCharacters (" "));
    }
}

TEST (ParameterWithGesture, SnapsIntoTheRangeAndReachesTheHostAsOneGesture)
{
    ScopedHome home;
    GlanzwerkProcessor processor;
    GestureRecorder gestures;
    processor.addListener (&gestures);

    struct Case { const char* id; float value, expected; };
    // Out-of-range values snap to the range ends: frequency 1 → 10 and 1e6 → 30000, gain -99 →
    // -30, used 7 → 1, type 40 → 6.
    const Case cases[] = {
        { "eq_b1_freq", 2500.0f, 2500.0f }, { "eq_b1_freq", 1.0f, 10.0f }, { "eq_b1_freq", 1.0e6f, 30000.0f },
        { "eq_b1_gain", -99.0f, -30.0f },  { "eq_b1_gain", 4.5f, 4.5f },    { "eq_b1_used", 7.0f, 1.0f },
        { "eq_b1_type", 4.0f, 4.0f },      { "eq_b1_type", 40.0f, 6.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + juce::String (c.value));
        gestures.events.clear();
        auto* parameter = processor.apvts.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);

        ui::setParameterWithGesture (*parameter, c.value);

        // The tolerance is 1e-3 of the expected value plus 1e-4. For 30000 that allows ±30.0001;
        // for 0 it allows only 1e-4.
        EXPECT_NEAR (processor.apvts.getRawParameterValue (c.id)->load(), c.expected, 1e-3f * std::abs (c.expected) + 1e-4f);
        // Every write, clamped or not, reaches the host as exactly three events, begin, set and
        // end, with nothing outside that one gesture.
        EXPECT_EQ (gestures.events.size(), 3);
        EXPECT_EQ (gestures.firstEventOutsideAOneWriteGesture(), "");
    }

    // Not a number: nothing is written and no gesture is opened.
    gestures.events.clear();
    const float before = processor.apvts.getRawParameterValue ("eq_b1_gain")->load();
    ui::setParameterWithGesture (*processor.apvts.getParameter ("eq_b1_gain"), std::nanf (""));
    EXPECT_EQ (processor.apvts.getRawParameterValue ("eq_b1_gain")->load(), before);
    EXPECT_TRUE (gestures.events.isEmpty());

    processor.removeListener (&gestures);
}

TEST (GainReductionText, AnythingAboveMinusAHalfTenthReadsZeroWithoutASign)
{
    struct Case { float db; const char* text; };
    // Worked: -0.06 rounds to "-0.1 dB", while -0.049, -0.001 and -0.0 all read "0.0 dB" with no
    // minus sign. A positive 0.3 also reads "0.0 dB".
    const Case cases[] = {
        { -3.24f, "-3.2 dB" }, { -12.0f, "-12.0 dB" }, { -0.06f, "-0.1 dB" },
        { -0.049f, "0.0 dB" }, { -0.001f, "0.0 dB" }, { -0.0f, "0.0 dB" }, { 0.0f, "0.0 dB" }, { 0.3f, "0.0 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ui::gainReductionText (c.db), c.text) << c.db;
}
