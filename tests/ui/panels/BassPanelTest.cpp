/*
 * Drives a built BassPanel through the panel fixture against a live processor. refresh is checked
 * to consume the processor's published bass deviation and ease the shown activity; mouse drags on
 * the plot to move one border inside a single host gesture; a render to tint the band the audio
 * path actually splits while the handles stay on the settings. Gestures are watched by a recorder
 * added as a processor listener and removed at the end of its test, and the screenshot test first
 * runs signal through the processor so the analyser has a spectrum to draw.
 */
#include "PanelFixture.h"

#include "helpers/GestureRecorder.h"
#include "helpers/ProcessorRunner.h"
#include "assistant/ModuleTable.h"
#include "ui/panels/BassPanel.h"
#include "ui/panels/ModulePanels.h"

namespace
{
    using BassPanelTest = PanelFixture<BassPanel>;

    // The recorder names parameters by their host index in its events, so the tests look that
    // index up from the parameter ID.
    int parameterIndex (GlanzwerkProcessor& processor, const juce::String& id)
    {
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.apvts.getParameter (id))->getParameterIndex();
    }
} // namespace

TEST_F (BassPanelTest, ActivityTakesEachPublishedValueOnceAndStaysAtZeroWhileOff)
{
    auto& p = build();

    set ("bass_on", 0.0f);
    processor.bassFocusDeviationDb.store (-3.0f);
    p.refresh();
    EXPECT_EQ (p.activity, 0.0f);
    // refresh takes the published value and zeroes it even while the module is off, yet the shown
    // activity stays at 0.
    EXPECT_EQ (processor.bassFocusDeviationDb.load(), 0.0f) << "taken even while off";

    set ("bass_on", 1.0f);
    processor.bassFocusDeviationDb.store (-3.0f);
    p.refresh();
    EXPECT_FLOAT_EQ (p.activity, -3.0f);
    p.refresh();
    // The second refresh finds nothing new published and eases −3 dB by 0.85 to −2.55 dB, as
    // bass::nextActivity does.
    EXPECT_FLOAT_EQ (p.activity, -2.55f);
}

TEST_F (BassPanelTest, DraggingABorderIsOneGestureAndMayCrossTheOther)
{
    auto& p = build();
    set ("bass_lo", 60.0f);
    set ("bass_hi", 120.0f);

    GestureRecorder recorder;
    processor.addListener (&recorder);
    const auto plot = bass::plotArea (p.plotBounds);
    const int lo = parameterIndex (processor, "bass_lo"), hi = parameterIndex (processor, "bass_hi");

    // The lower border dragged past the upper one: allowed, nothing reorders them.
    ui_test::dragThrough (p, { plot.frequencyToX (60.0) + 3.0f, 150.0f }, { { plot.frequencyToX (100.0), 150.0f }, { plot.frequencyToX (180.0), 150.0f } });
    // The press lay 3 px right of the 60 Hz border, inside the grab radius, and the drag ran past
    // the upper border at 120 Hz to 180 Hz; only bass_lo changed, within 1 Hz of the pointer.
    EXPECT_NEAR (value ("bass_lo"), 180.0f, 1.0f);
    EXPECT_FLOAT_EQ (value ("bass_hi"), 120.0f);
    // At least a begin, one change and an end, with the gesture on bass_lo opening first and
    // closing last.
    ASSERT_GE (recorder.events.size(), 3);
    EXPECT_EQ (recorder.events[0], "begin " + juce::String (lo));
    EXPECT_EQ (recorder.events[recorder.events.size() - 1], "end " + juce::String (lo));
    EXPECT_EQ (recorder.events.joinIntoString (" ").indexOf ("begin " + juce::String (lo)), 0);
    // After the release no border stays grabbed, so the next press picks afresh.
    EXPECT_EQ (p.draggedBorder, bass::none);

    // The upper border beyond its range stops at its end (500 Hz).
    recorder.events.clear();
    // Pressed 2 px left of the upper border and dragged to 1500 Hz; the parameter stops at its
    // end.
    ui_test::dragThrough (p, { plot.frequencyToX (120.0) - 2.0f, 40.0f }, { { plot.frequencyToX (1500.0), 40.0f } });
    EXPECT_FLOAT_EQ (value ("bass_hi"), 500.0f);
    EXPECT_EQ (recorder.events[0], "begin " + juce::String (hi));
    EXPECT_EQ (recorder.events.strings.getLast(), "end " + juce::String (hi));

    // A press outside the plot grabs nothing and the drag changes nothing.
    recorder.events.clear();
    // A press at y = 400 lies outside the plot, so pickBorder finds no border: no gesture events
    // and bass_lo stays where the first drag left it.
    ui_test::dragThrough (p, { plot.frequencyToX (180.0), 400.0f }, { { plot.frequencyToX (40.0), 400.0f } });
    EXPECT_TRUE (recorder.events.isEmpty());
    EXPECT_NEAR (value ("bass_lo"), 180.0f, 1.0f);

    processor.removeListener (&recorder);
}

TEST_F (BassPanelTest, TintShowsTheBandTheAudioPathUsesWhileHandlesStayAtTheSettings)
{
    auto& p = build();
    set ("bass_on", 1.0f);
    set ("bass_lo", 100.0f);
    // Equal borders: the audio path's band, as bass::effectiveBand computes it, is 80 … 125 Hz.
    set ("bass_hi", 100.0f); // the audio path widens this to 80 … 125 Hz

    const auto image = render ("bass-touching-borders");
    const auto plot = bass::plotArea (p.plotBounds);
    // A row 4 px below the plot's top, where the tint is seen; a tinted pixel has more red than
    // blue.
    const int y = (int) plot.y + 4;

    struct Case { double hz; bool tinted; };
    // 74 and 135 Hz lie outside 80 … 125 Hz, while 85 and 118 Hz lie inside it though above and
    // below the 100 Hz setting.
    const Case cases[] = { { 74.0, false }, { 85.0, true }, { 118.0, true }, { 135.0, false } };
    for (const auto& c : cases)
    {
        const auto pixel = image.getPixelAt ((int) plot.frequencyToX (c.hz), y);
        EXPECT_EQ (pixel.getRed() > pixel.getBlue(), c.tinted) << c.hz << " Hz: " << pixel.toDisplayString (true);
    }

    // Both handles sit on the one setting, 100 Hz.
    EXPECT_TRUE (ui_test::pixelNear (image, (int) plot.frequencyToX (100.0), (int) (plot.y + plot.h) - 14, ui::colours::accent, 30));
    // The knob row begins at y = 374, below the plot, with 108 × 124 cells.
    EXPECT_EQ (p.lowKnob.getBounds(), juce::Rectangle<int> (14, 374, 108, 124));
    EXPECT_EQ (p.gainKnob.getBounds(), juce::Rectangle<int> (350, 374, 108, 124));
    // The module factory gives a BassPanel for the bass module.
    EXPECT_NE (dynamic_cast<BassPanel*> (createModulePanel (Modules::bass, processor, analyser).get()), nullptr);
}

TEST_F (BassPanelTest, ScreenshotsEmptyAndWorking)
{
    auto& p = build();
    const auto empty = render ("bass-empty");
    // With nothing set, the plot's middle shows the background gradient 60 % of the way from its
    // top colour to its bottom colour.
    EXPECT_TRUE (ui_test::pixelNear (empty, 400, 200, ui::colours::plotTop.interpolatedWith (ui::colours::plotBottom, 0.6f), 20));

    set ("bass_on", 1.0f);
    set ("bass_contrast", 80.0f);
    set ("bass_lo", 40.0f);
    set ("bass_hi", 160.0f);
    processor.selectedModule.store (Modules::bass);
    // One second of music-like signal at 48 kHz in 512-sample blocks with the bass module selected
    // feeds the analyser; the deviation is then overwritten with +4.5 dB so refresh shows a known
    // activity.
    testing_support::process (processor, testing_support::makeMusicLikeSignal (48000.0, 1.0), 512);
    settleAnalyser();
    processor.bassFocusDeviationDb.store (4.5f);
    p.refresh();

    const auto working = render ("bass-working");
    const auto plot = bass::plotArea (p.plotBounds);
    const float mid = plot.y + plot.h * 0.5f;
    // The bar's centre in x is the midpoint of the two border positions, as bass::activityBar
    // places it.
    const float barX = (plot.frequencyToX (40.0) + plot.frequencyToX (160.0)) * 0.5f;

    // The bar stands above the middle, 20 % of the plot high for +4.5 dB.
    EXPECT_TRUE (ui_test::pixelNear (working, (int) barX + 8, (int) (mid - 0.1f * plot.h), working.getPixelAt ((int) barX + 8, (int) (mid - 0.15f * plot.h)), 4));
    // +4.5 dB of the 9 dB span gives 0.4 × 0.5 = 20 % of the plot height above the middle, so
    // pixels 10 % up are inside the bar and red, while 5 % below the middle are outside it.
    EXPECT_GT (working.getPixelAt ((int) barX + 8, (int) (mid - 0.1f * plot.h)).getRed(), 150);
    EXPECT_LT (working.getPixelAt ((int) barX + 8, (int) (mid + 0.05f * plot.h)).getRed(), 150);
    // The activity text is drawn in white near the top of the plot above the bar.
    EXPECT_GT (pixelsNear (working, { (int) barX - 40, (int) plot.y + 10, 80, 16 }, ui::colours::white, 30), 5) << "+4.5 dB";
}
