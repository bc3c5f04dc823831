#include "PanelFixture.h"

#include "assistant/TargetCurve.h"
#include "assistant/ToneTargets.h"
#include "assistant/ModuleTable.h"
#include "ui/panels/BalancePanel.h"
#include "ui/panels/CurvePlot.h"
#include "ui/panels/ModulePanels.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/TextBacking.h"

namespace
{
    using BalancePanelTest = PanelFixture<BalancePanel>;

    /** How much bluer the pixel is than red: the deviation bars are blue, the plot is dark blue. */
    int blueOverRed (const juce::Image& image, float x, float y)
    {
        const auto c = image.getPixelAt ((int) x, (int) y);
        return (int) c.getBlue() - (int) c.getRed();
    }
} // namespace

TEST_F (BalancePanelTest, TargetFollowsTheChoiceAndTiltAlsoWhileTheModuleIsOff)
{
    set ("bal_on", 0.0f);

    // What the audio thread published last is stale while the module is off: the panel never reads it.
    for (auto& published : processor.tonalBalanceTargetDb)
        published.store (40.0f);

    for (int choice : { 0, 3, 6 })
    {
        for (float tilt : { 0.0f, 1.5f, -3.0f })
        {
            set ("bal_target", (float) choice);
            set ("bal_tilt", tilt);

            // The module's own shaping of the same row, as the audio path would run it.
            TonalBalanceModule module;
            float row[TonalBalanceModule::bandCount] {};
            std::copy (builtinToneCurves[choice], builtinToneCurves[choice] + octaveBandCount, row);
            module.setSettings (50.0f, 0.0f, 1, tilt, row);

            const auto shown = shownBalanceTarget (processor);
            for (int j = 0; j < TonalBalanceModule::bandCount; ++j)
                EXPECT_NEAR (shown[(size_t) j], module.targetDb[j], 1e-4) << "choice " << choice << ", tilt " << tilt << ", band " << j;
        }
    }
}

TEST_F (BalancePanelTest, BarsAndCorrectionOnlyWhileTheModuleIsOn)
{
    auto& p = build();
    const auto plot = ui::curvePlotArea (p.plotBounds);
    const float x1k = plot.frequencyToX (1000.0) + 5.0f; // beside the 1 kHz grid line, inside the bar
    const float x125 = plot.frequencyToX (125.0) + 5.0f;

    for (int j = 0; j < 10; ++j)
    {
        processor.tonalBalanceDeviationDb[j].store (0.0f);
        processor.tonalBalanceCorrectionDb[j].store (0.0f);
    }
    processor.tonalBalanceDeviationDb[5].store (6.0f);    // 1 kHz: a bar up to +6 dB
    processor.tonalBalanceDeviationDb[2].store (-30.0f);  // 125 Hz: a bar cut at the bottom edge
    processor.tonalBalanceCorrectionDb[8].store (-5.0f);  // 8 kHz: the line dips there

    set ("bal_on", 0.0f);
    const auto off = render ("balance-off");
    set ("bal_on", 1.0f);
    const auto on = render ("balance-working");

    const float y3 = ui::curveLevelY (plot, 3.0f, 0.0f), yMinus11 = ui::curveLevelY (plot, -11.5f, 0.0f);
    EXPECT_GT (blueOverRed (on, x1k, y3) - blueOverRed (off, x1k, y3), 40) << "the +6 dB bar covers +3 dB";
    EXPECT_GT (blueOverRed (on, x125, yMinus11) - blueOverRed (off, x125, yMinus11), 40) << "the cut bar reaches the bottom";
    EXPECT_LT (std::abs (blueOverRed (on, x1k, ui::curveLevelY (plot, -3.0f, 0.0f))
                         - blueOverRed (off, x1k, ui::curveLevelY (plot, -3.0f, 0.0f))), 10) << "nothing below a rising bar";

    // The correction line: warm pixels at −5 dB near 8 kHz when on, none when off.
    const juce::Rectangle<int> dip ((int) plot.frequencyToX (8000.0) - 12, (int) ui::curveLevelY (plot, -5.0f, 0.0f) - 4, 24, 8);
    const auto warm = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += c.getRed() > 200 && c.getBlue() < 120 ? 1 : 0;
            }
        return count;
    };
    EXPECT_GT (warm (on, dip), 10);
    EXPECT_EQ (warm (off, dip), 0);

    // The message is drawn only while the module is off: light text in the middle of the plot.
    const juce::Rectangle<int> middle ((int) plot.x + 200, (int) (plot.y + plot.h * 0.5f) - 8, (int) plot.w - 400, 16);
    EXPECT_GT (pixelsNear (off, middle, ui::colours::text, 60), 20);
    EXPECT_EQ (pixelsNear (on, middle, ui::colours::text, 60), 0);
}

TEST_F (BalancePanelTest, CurvesButtonOpensTheOverlayOnlyWhenTheEditorSetIt)
{
    auto& p = build();
    ASSERT_TRUE (p.curvesButton.onClick != nullptr);
    p.curvesButton.onClick(); // nothing set: nothing happens

    int opened = 0;
    p.onOpenCurves = [&opened] { ++opened; };
    p.curvesButton.onClick();
    EXPECT_EQ (opened, 1);

    EXPECT_EQ (p.targetChoice.getBounds(), juce::Rectangle<int> (14, 374, 300, 28));
    EXPECT_EQ (p.clarityKnob.getBounds(), juce::Rectangle<int> (620, 374, 116, 124));
    EXPECT_NE (dynamic_cast<BalancePanel*> (createModulePanel (Modules::bal, processor, analyser).get()), nullptr);
}

TEST_F (BalancePanelTest, TheOffMessageStandsOnABackingOverAFlatLearnedTarget)
{
    auto& p = build();

    // A learned curve without any tilt: the dashed target runs along 0 dB, through the message.
    targets::Curve flat;
    flat.name = "Flach";
    flat.songCount = 3;
    processor.setOwnTargetCurve (flat);
    set ("bal_target", 8.0f);
    set ("bal_on", 0.0f);

    const auto plot = ui::curvePlotArea (p.plotBounds);
    const auto target = shownBalanceTarget (processor);
    for (float level : target)
        ASSERT_NEAR (level, target[0], 0.01f) << "a flat target";

    const auto image = render ("balance-off-flat-target");
    const int targetY = juce::roundToInt (ui::curveLevelY (plot, target[0], 0.0f));
    const auto message = ui::singleLineBounds (juce::String::fromUTF8 ("Tonbalance ist aus: Punkt in der Modulkette einschalten"),
                                               ui::makeFont (14.0f, ui::bold), { plot.x, plot.y, plot.w, plot.h }, juce::Justification::centred);
    ASSERT_LE (message.getY(), (float) targetY);
    ASSERT_GE (message.getBottom(), (float) targetY) << "the target crosses the message's line";

    // Yellow dashes along the target beside the message, none within it; the letters in between.
    const auto dashes = [&image] (int left, int right, int y)
    {
        int count = 0;
        for (int x = left; x < right; ++x)
            for (int dy = -1; dy <= 1; ++dy)
                if (const auto c = image.getPixelAt (x, y + dy); c.getRed() > 150 && c.getBlue() < 120)
                    ++count;
        return count;
    };

    const auto backing = ui::textBackingBounds (message).toNearestInt();
    EXPECT_GT (dashes ((int) plot.x + 20, backing.getX() - 4, targetY), 20) << "the target left of the message";
    EXPECT_GT (dashes (backing.getRight() + 4, (int) (plot.x + plot.w) - 20, targetY), 20) << "and right of it";
    EXPECT_EQ (dashes (backing.getX() + 1, backing.getRight() - 1, targetY), 0) << "the target runs behind the message";
    EXPECT_GT (pixelsNear (image, message.toNearestInt(), ui::colours::text, 60), 100) << "the message";
}
