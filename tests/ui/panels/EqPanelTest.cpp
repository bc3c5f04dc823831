/*
 * Tests the EQ panel and its display against a real processor prepared at 48 kHz with 512-sample
 * blocks. The fixture sets band parameters, builds the panel in open(), and then drives the
 * display with synthetic mouse events, wheel moves and menu choices, reading the results back from
 * the parameters. A GestureRecorder listener logs every write, and gesturesBalanced checks that
 * each write falls inside an open gesture on the same parameter. Some tests render the panel over
 * the editor's background colour and check pixels. The last test checks the panel as it sits
 * inside the full editor.
 */
#include "dsp/FilterCore.h"
#include "helpers/GestureRecorder.h"
#include "helpers/MessagePump.h"
#include "helpers/ProcessorRunner.h"
#include "assistant/ModuleTable.h"
#include "ui/EditorHarness.h"
#include "ui/panels/EqPanel.h"
#include "ui/panels/EqTexts.h"
#include "ui/widgets/AnalyzerData.h"
#include "ui/widgets/BrannvikLookAndFeel.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/TextBacking.h"

#include <gtest/gtest.h>

#include <map>

using ui_test::pixelNear;

namespace
{
    /** Every write inside a gesture on the same parameter, and every gesture closed. */
    ::testing::AssertionResult gesturesBalanced (const juce::StringArray& events)
    {
        // Open-gesture count per parameter key; operator[] starts an unseen key at zero, so a
        // "set" on a key that never had a "begin" fails.
        std::map<juce::String, int> open;

        for (int i = 0; i < events.size(); ++i)
        {
            // Each event is split at its first space into a kind and a key, so "begin X" gives
            // kind "begin" and key "X"; kinds other than begin, end and set are ignored.
            const auto kind = events[i].upToFirstOccurrenceOf (" ", false, false);
            const auto index = events[i].fromFirstOccurrenceOf (" ", false, false);

            // An end fails as soon as its count drops below zero, and a set fails unless its own
            // key has at least one open begin.
            if (kind == "begin")
                ++open[index];
            else if (kind == "end" && --open[index] < 0)
                return ::testing::AssertionFailure() << "end without begin at " << i << ": " << events[i];
            else if (kind == "set" && open[index] <= 0)
                return ::testing::AssertionFailure() << "write outside a gesture at " << i << ": " << events[i];
        }

        // Once all events are read, any key with a nonzero count (a begin that was never ended)
        // fails. Negative counts cannot reach this loop because they returned earlier.
        for (const auto& [index, depth] : open)
            if (depth != 0)
                return ::testing::AssertionFailure() << "parameter " << index << " left with " << depth << " open gestures";

        return ::testing::AssertionSuccess();
    }

    // For a drag, the mouse-down position is `down`, so the component sees the whole distance from
    // the press; otherwise the press position is the event position. Both timestamps are the
    // current time, and the event and origin component are both c.
    juce::MouseEvent mouse (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1, bool dragged = false,
                            juce::Point<float> down = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, now,
                                 dragged ? down : at, now, clicks, dragged);
    }

    // Button and key combinations passed as the modifiers of the synthetic events: a plain left
    // press, left with Ctrl, Alt or Shift, and a right press.
    const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    const juce::ModifierKeys leftCtrl { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };
    const juce::ModifierKeys leftAlt { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier };
    const juce::ModifierKeys leftShift { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
    const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };

    /** The editor's canvas colour behind the panel, so its translucent cards look as in the editor. */
    juce::Image renderOnCanvas (juce::Component& panel, const juce::String& name)
    {
        // A local component that paints only the background colour. The panel is moved into it
        // just for the render.
        struct Backdrop : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (ui::colours::background); }
        } backdrop;

        // addAndMakeVisible takes the panel out of its current parent, so the old parent is kept
        // to put it back afterwards.
        auto* oldParent = panel.getParentComponent();
        backdrop.setBounds (panel.getLocalBounds());
        backdrop.addAndMakeVisible (panel);
        auto image = ui_test::renderAndSave (backdrop, name);
        // The panel is detached before the backdrop goes out of scope and is destroyed with its
        // children.
        backdrop.removeChildComponent (&panel);

        if (oldParent != nullptr)
            oldParent->addAndMakeVisible (panel);

        return image;
    }

    // Members are destroyed in reverse order, so ScopedHome, declared first, outlives the
    // processor and everything built on it.
    struct EqPanelFixture : ::testing::Test
    {
        ScopedHome home;
        GlanzwerkProcessor processor;
        BrannvikLookAndFeel lookAndFeel;
        std::unique_ptr<ui::AnalyzerData> analyser;
        std::unique_ptr<EqPanel> panel;
        GestureRecorder gestures;
        std::vector<int> selections;

        // The processor is prepared before the analyser is built, because the analyser takes the
        // processor when it is constructed.
        EqPanelFixture()
        {
            processor.setRateAndBufferSizeDetails (48000.0, 512);
            processor.prepareToPlay (48000.0, 512);
            analyser = std::make_unique<ui::AnalyzerData> (processor);
        }

        // The listener is removed first so teardown writes go unrecorded, and the panel is
        // destroyed before the processor releases its resources.
        ~EqPanelFixture() override
        {
            processor.removeListener (&gestures);
            panel.reset();
            processor.releaseResources();
        }

        // This is kept out of the constructor so a test can set bands before the panel reads them.
        // Parameter writes made before open() go unrecorded, because the listener is added last.
        void open()
        {
            panel = std::make_unique<EqPanel> (processor, *analyser);
            panel->setLookAndFeel (&lookAndFeel);
            panel->setSize (856, 574);
            // The panel's own callback is captured by value and chained after the recording step,
            // so the panel still reacts and every selection is also logged.
            panel->display.onBandSelected = [this, show = panel->display.onBandSelected] (int band)
            {
                selections.push_back (band);
                show (band);
            };
            processor.addListener (&gestures);
        }

        EqDisplay& display() { return panel->display; }

        // Reads the raw atomic value in plain units, not the normalised 0–1 value.
        float value (int band, const char* suffix) { return processor.apvts.getRawParameterValue (makeEqBandParamId (band, suffix))->load(); }

        // Converts the plain value through the parameter's own range and notifies the host, the
        // same path automation takes.
        void set (int band, const char* suffix, float v)
        {
            auto* p = processor.apvts.getParameter (makeEqBandParamId (band, suffix));
            p->setValueNotifyingHost (p->convertTo0to1 (v));
        }

        // Writes the type, shape, on state and, last of all, the used flag, leaving slope, place,
        // range and the dynamics settings at their current values.
        void makeBand (int band, int type, float freq, float gain, float q = 1.0f, bool on = true)
        {
            set (band, "type", (float) type);
            set (band, "freq", freq);
            set (band, "gain", gain);
            set (band, "q", q);
            set (band, "on", on ? 1.0f : 0.0f);
            set (band, "used", 1.0f);
        }

        juce::Point<float> handle (int band) { return display().handlePosition (band); }

        // A left double-click, click count 2, delivered straight to the display's handler.
        void doubleClick (juce::Point<float> at) { display().mouseDoubleClick (mouse (display(), at, left, 2)); }

        // A full press, a single drag step and a release. The release also carries the dragged
        // flag and the press position.
        void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods)
        {
            display().mouseDown (mouse (display(), from, mods));
            display().mouseDrag (mouse (display(), to, mods, 1, true, from));
            display().mouseUp (mouse (display(), to, mods, 1, true, from));
        }

        // Only the vertical wheel delta is set; the horizontal delta stays zero.
        void wheel (juce::Point<float> at, float deltaY, juce::ModifierKeys mods = {})
        {
            juce::MouseWheelDetails w {};
            w.deltaY = deltaY;
            display().mouseWheelMove (mouse (display(), at, mods), w);
        }
    };
} // namespace

//==============================================================================
TEST_F (EqPanelFixture, BandCurvesAreTheDesignedFiltersAndTheSumAddsTheActiveOnes)
{
    // Four bands are used: 0, 2, 4 and 6. Band 6 is switched off, so it gets a curve of its own
    // but stays out of both sums.
    makeBand (0, eqBell, 120.0f, 4.5f, 0.8f);
    makeBand (2, eqLowCut, 45.0f, 9.0f);
    set (2, "slope", 3.0f);
    makeBand (4, eqHighShelf, 6000.0f, -3.0f, 0.7f);
    makeBand (6, eqNotch, 3000.0f, 0.0f, 4.0f, false); // switched off: drawn, not summed
    set (4, "range", -6.0f);
    // Writes a dynamic gain offset directly for band 4, as processing would, so the dynamic and
    // static sums must differ.
    processor.eqDynamicGainDb[4].store (-2.5f);
    open();

    const auto curves = display().computeCurves();
    const auto plot = display().plotBounds();
    // The 856×574 panel gives an 814×318 plot starting 1 px in.
    ASSERT_EQ (plot, juce::Rectangle<float> (1.0f, 1.0f, 814.0f, 318.0f));
    // 407 points cover the 814 px plot, half the pixel width, running from 10 Hz to 30 kHz.
    ASSERT_EQ (curves.frequencies.size(), 407u);
    EXPECT_NEAR (curves.frequencies.front(), 10.0f, 1e-3f);
    EXPECT_NEAR (curves.frequencies.back(), 30000.0f, 0.1f);
    EXPECT_TRUE (curves.anyUsed);
    EXPECT_TRUE (curves.anyDynamic);

    for (int band = 0; band < 8; ++band)
    {
        SCOPED_TRACE (band);
        const bool used = band == 0 || band == 2 || band == 4 || band == 6;
        // Unused bands get empty vectors rather than flat curves.
        ASSERT_EQ (curves.bandDb[(size_t) band].size(), used ? 407u : 0u);

        if (! used)
            continue;

        const auto s = processor.getEqBandSettings (band);
        // Only band 4 carries the injected offset, so the other bands are drawn at their set gain.
        const float dyn = band == 4 ? -2.5f : 0.0f;

        // Each point must match bandMagnitudeDb at 48 kHz within 0.01 dB, with the band's gain
        // plus its dynamic offset.
        for (size_t j = 0; j < curves.frequencies.size(); ++j)
            ASSERT_NEAR (curves.bandDb[(size_t) band][j], bandMagnitudeDb (s, s.gainDb + dyn, curves.frequencies[j], 48000.0), 0.01f)
                << curves.frequencies[j] << " Hz";
    }

    for (size_t j = 0; j < curves.frequencies.size(); ++j)
    {
        const double f = curves.frequencies[j];
        float dynamicSum = 0.0f, staticSum = 0.0f;

        // Band 6 is left out because it is switched off. The dynamic sum adds band 4's −2.5 dB
        // offset and the static sum does not.
        for (int band : { 0, 2, 4 })
        {
            const auto s = processor.getEqBandSettings (band);
            dynamicSum += bandMagnitudeDb (s, s.gainDb + (band == 4 ? -2.5f : 0.0f), f, 48000.0);
            staticSum += bandMagnitudeDb (s, s.gainDb, f, 48000.0);
        }

        ASSERT_NEAR (curves.totalDynamic[j], dynamicSum, 0.03f) << f;
        ASSERT_NEAR (curves.totalStatic[j], staticSum, 0.03f) << f;
    }

    // The Low Cut ignores its gain; the bell peaks at its gain.
    const auto bell = processor.getEqBandSettings (0);
    // At its own centre frequency, bandMagnitudeDb for the bell returns the full 4.5 dB gain.
    EXPECT_NEAR (bandMagnitudeDb (bell, 4.5f, 120.0, 48000.0), 4.5f, 0.01f);
}

TEST_F (EqPanelFixture, NarrowPlotsStillUseTwoPointsAndNoBandGivesAFlatSum)
{
    open();
    // The 856 px panel gave an 814 px plot, so 42 px go to margins; a 44 px display leaves 2 px of
    // plot.
    display().setSize (44, 100); // plotW 2

    const auto curves = display().computeCurves();
    EXPECT_EQ (curves.frequencies.size(), 2u);
    EXPECT_FALSE (curves.anyUsed);

    // With no used band, every summed value is exactly zero, not just close to it.
    for (float v : curves.totalDynamic)
        EXPECT_EQ (v, 0.0f);
}

//==============================================================================
TEST_F (EqPanelFixture, DoubleClickCreatesTheFirstFreeBandWithItsTypeFromTheFrequency)
{
    open();
    const auto map = display().mapping();

    // Each case gives a click position (frequency and gain) and the expected type, gain and Q. A
    // click at 25 Hz gives a Low Cut, 16 kHz a High Cut, and 1 kHz a bell whose 3.33 dB click
    // lands as 3.3 dB. The cuts get gain 0 and Q 0.707.
    struct Case { float f, g; int type; float gain, q; };
    const Case cases[] = { { 25.0f, 6.0f, eqLowCut, 0.0f, 0.707f }, { 16000.0f, -6.0f, eqHighCut, 0.0f, 0.707f }, { 1000.0f, 3.33f, eqBell, 3.3f, 1.0f } };

    for (size_t i = 0; i < 3; ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.f);
        // On, place and range are set to other values first, to show that creating the band resets
        // them to 1, 0 and 0.
        set ((int) i, "on", 0.0f);
        set ((int) i, "place", 3.0f);
        set ((int) i, "range", 7.0f);
        doubleClick ({ map.frequencyToX (c.f), map.gainToY (c.g) });

        EXPECT_EQ (value ((int) i, "used"), 1.0f);
        EXPECT_EQ ((int) value ((int) i, "type"), c.type);
        // A relative tolerance of 0.2% allows for the pixel rounding of the click position.
        EXPECT_NEAR (value ((int) i, "freq"), c.f, c.f * 2e-3f);
        EXPECT_NEAR (value ((int) i, "gain"), c.gain, 1e-4f);
        EXPECT_NEAR (value ((int) i, "q"), c.q, 1e-3f);
        EXPECT_EQ (value ((int) i, "on"), 1.0f);
        EXPECT_EQ (value ((int) i, "place"), 0.0f);
        EXPECT_EQ (value ((int) i, "range"), 0.0f);
        EXPECT_EQ (display().selectedBand, (int) i);
    }

    // The wrapped callback logged each newly created band as selected, in the order they were
    // created.
    EXPECT_EQ (selections, (std::vector<int> { 0, 1, 2 }));

    // Free bands 4 … 8 filled; then nothing more is created.
    for (float f : { 150.0f, 300.0f, 2000.0f, 4000.0f, 8000.0f })
        doubleClick ({ map.frequencyToX (f), map.gainToY (-8.0f) });

    for (int i = 0; i < 8; ++i)
        ASSERT_EQ (value (i, "used"), 1.0f) << i;

    // With no free band left, a further double-click writes nothing and opens no gesture.
    gestures.events.clear();
    doubleClick ({ map.frequencyToX (100.0f), map.gainToY (-6.0f) });
    EXPECT_TRUE (gestures.events.isEmpty());

    // Outside the plot (the label margins) nothing happens either.
    set (5, "used", 0.0f);
    gestures.events.clear();
    doubleClick ({ 840.0f, 100.0f });
    doubleClick ({ 300.0f, 330.0f });
    EXPECT_TRUE (gestures.events.isEmpty());
}

TEST_F (EqPanelFixture, DraggingMovesFrequencyAndGainOrWithTheModifierTheRange)
{
    makeBand (1, eqBell, 1000.0f, 0.0f);
    makeBand (3, eqLowCut, 80.0f, 0.0f);
    open();
    const auto map = display().mapping();
    // Pixels per dB at this mapping. The value is positive because a higher gain sits higher on
    // screen, at a smaller y.
    const float pxPerDb = (map.gainToY (0.0f) - map.gainToY (1.0f));

    // Dragging straight up by four dB-steps raises the gain to 4 dB and leaves the frequency in
    // place.
    drag (handle (1), handle (1) + juce::Point<float> (0.0f, -pxPerDb * 4.0f), left);
    EXPECT_NEAR (value (1, "gain"), 4.0f, 0.02f);
    EXPECT_NEAR (value (1, "freq"), 1000.0f, 1.0f);

    // With Ctrl, dragging down 3 dB moves the range to −3 instead and leaves the gain untouched.
    drag (handle (1), handle (1) + juce::Point<float> (0.0f, pxPerDb * 3.0f), leftCtrl);
    EXPECT_NEAR (value (1, "range"), -3.0f, 0.02f);
    EXPECT_NEAR (value (1, "gain"), 4.0f, 0.02f);

    // Alt also edits the range, and does so relative to its current value: up 1 dB from −3 gives
    // −2.
    drag (handle (1), handle (1) + juce::Point<float> (0.0f, -pxPerDb * 1.0f), leftAlt);
    EXPECT_NEAR (value (1, "range"), -2.0f, 0.02f);

    // Shift: 10 px as far as 2 px.
    const float x0 = handle (1).x;
    drag (handle (1), handle (1) + juce::Point<float> (10.0f, 0.0f), leftShift);
    // With Shift, the frequency moves to the position 2 px from the start, a fifth of the 10 px
    // drag.
    EXPECT_NEAR (value (1, "freq"), map.xToFrequency (x0 + 2.0f), 2.0f);

    // The Low Cut follows horizontally only, and a dynamics drag leaves it alone.
    const auto cut = handle (3);
    // A Low Cut ignores the vertical part of the drag: its frequency follows x and its gain stays
    // 0.
    drag (cut, cut + juce::Point<float> (40.0f, -60.0f), left);
    EXPECT_NEAR (value (3, "freq"), map.xToFrequency (cut.x + 40.0f), 0.5f);
    EXPECT_EQ (value (3, "gain"), 0.0f);

    gestures.events.clear();
    // A Ctrl drag on a Low Cut writes nothing, but any gesture it opens must still be closed.
    drag (handle (3), handle (3) + juce::Point<float> (40.0f, -60.0f), leftCtrl);
    EXPECT_EQ (gestures.writes(), 0);
    EXPECT_TRUE (gesturesBalanced (gestures.events));

    // A press on empty plot starts no drag and keeps the selection.
    display().selectBand (1);
    gestures.events.clear();
    // (400, 250) is on no handle, so neither the press nor the drag writes anything.
    drag ({ 400.0f, 250.0f }, { 500.0f, 200.0f }, left);
    EXPECT_TRUE (gestures.events.isEmpty());
    EXPECT_EQ (display().selectedBand, 1);
}

TEST_F (EqPanelFixture, WheelShapesTheBandUnderThePointerOrTheSelectedOne)
{
    makeBand (2, eqBell, 500.0f, 3.0f, 1.0f);
    makeBand (4, eqLowCut, 40.0f, 0.0f, 0.707f);
    open(); // band 3 (index 2) is the lowest used: selected at start
    ASSERT_EQ (display().selectedBand, 2);

    // The Ctrl wheel on the Low Cut's handle moves its range from 0 to 6 dB, even though dragging
    // leaves a cut's range alone.
    wheel (handle (4), 0.5f, leftCtrl); // range of a Low Cut too
    EXPECT_NEAR (value (4, "range"), 6.0f, 0.01f);

    wheel ({ 600.0f, 250.0f }, 0.5f); // empty space: the selected band
    // Q starts at 1 and becomes exp(0.75) ≈ 2.12, so ln Q rises by 0.75 for a wheel delta of 0.5.
    EXPECT_NEAR (value (2, "q"), std::exp (0.75f), 0.01f);

    // With no band under the pointer and none selected, the wheel writes nothing.
    display().selectBand (-1);
    gestures.events.clear();
    wheel ({ 600.0f, 250.0f }, 0.5f);
    EXPECT_TRUE (gestures.events.isEmpty());

    // A selected band that has gone is not touched either.
    display().selectBand (2);
    // Band 2 is freed while it is still the selected band.
    set (2, "used", 0.0f);
    gestures.events.clear();
    wheel ({ 600.0f, 250.0f }, 0.5f);
    EXPECT_TRUE (gestures.events.isEmpty());
}

TEST_F (EqPanelFixture, DeletingTheSelectedBandClearsTheSelectionAndAnotherKeepsIt)
{
    makeBand (0, eqBell, 200.0f, 2.0f);
    makeBand (5, eqBell, 4000.0f, -2.0f);
    open();
    ASSERT_EQ (display().selectedBand, 0);

    // Deleting a band that is not selected leaves band 0 selected.
    doubleClick (handle (5));
    EXPECT_EQ (value (5, "used"), 0.0f);
    EXPECT_EQ (display().selectedBand, 0);

    // Deleting the selected band clears the selection in the display, in the chained callback and
    // in the panel's shown band.
    doubleClick (handle (0));
    EXPECT_EQ (value (0, "used"), 0.0f);
    EXPECT_EQ (display().selectedBand, -1);
    EXPECT_EQ (selections.back(), -1);
    EXPECT_EQ (panel->shownBand, -1);

    makeBand (3, eqBell, 300.0f, 0.0f);
    display().selectBand (3);
    // Menu entry 41 frees the band; because band 3 was selected, the selection is cleared here
    // too.
    display().applyBandMenuChoice (3, 41);
    EXPECT_EQ (value (3, "used"), 0.0f);
    EXPECT_EQ (display().selectedBand, -1);
}

TEST_F (EqPanelFixture, GesturesStayBalancedAcrossEveryMouseActionAndMenuEntry)
{
    open();
    const auto map = display().mapping();

    // Creates bands 0 and 1, the first two free bands, for the drags and the delete below.
    doubleClick ({ map.frequencyToX (1000.0f), map.gainToY (4.0f) });
    doubleClick ({ map.frequencyToX (20.0f), map.gainToY (0.0f) });

    // A press, a drag of several steps and the release; again with the dynamics key and Shift.
    for (auto mods : { left, leftCtrl, leftAlt, leftShift })
    {
        const auto from = handle (0);
        display().mouseDown (mouse (display(), from, mods));
        for (float d : { 5.0f, 12.0f, 30.0f })
            display().mouseDrag (mouse (display(), from + juce::Point<float> (d, -d), mods, 1, true, from));
        display().mouseUp (mouse (display(), from + juce::Point<float> (30.0f, -30.0f), mods, 1, true, from));
    }

    // A second press without a release in between (a lost mouse-up) still closes the first drag.
    display().mouseDown (mouse (display(), handle (0), left));
    display().mouseDown (mouse (display(), handle (0), leftCtrl));
    display().mouseUp (mouse (display(), handle (0), leftCtrl));

    // A double-click on a handle comes after a press: the drag it opened closes before the delete.
    display().mouseDown (mouse (display(), handle (1), left));
    doubleClick (handle (1));
    EXPECT_EQ (value (1, "used"), 0.0f);

    wheel (handle (0), 0.3f);
    wheel (handle (0), -0.3f, leftCtrl);

    // Every menu id is applied to band 0, including 40 twice, 0 (no choice) and the unknown id 99.
    for (int id : { 1, 2, 3, 4, 5, 6, 7, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 40, 40, 0, 99, 41 })
        display().applyBandMenuChoice (0, id);

    // The second useBand finds the band already used, and the second delete finds no selection.
    panel->useBand (6);
    panel->useBand (6);
    panel->deleteSelectedBand();
    panel->deleteSelectedBand();

    // More than 30 writes ensures the balance check ran over real traffic, not an almost empty
    // log.
    EXPECT_GT (gestures.writes(), 30);
    EXPECT_TRUE (gesturesBalanced (gestures.events));
}

TEST_F (EqPanelFixture, MenuEntriesWriteTheirParameter)
{
    makeBand (2, eqBell, 1000.0f, 3.0f);
    open();

    struct Case { int id; const char* suffix; float expected; };
    // Each case maps a menu id to the parameter it writes: ids 1–7 set the type to id − 1, ids
    // 20–25 set the slope to id − 20, and ids 30–34 set the place to id − 30. Id 40 toggles on,
    // giving 0 and then 1, and 41 frees the band.
    const Case cases[] = { { 4, "type", 3.0f }, { 7, "type", 6.0f }, { 1, "type", 0.0f }, { 20, "slope", 0.0f }, { 25, "slope", 5.0f },
                           { 34, "place", 4.0f }, { 31, "place", 1.0f }, { 40, "on", 0.0f }, { 40, "on", 1.0f }, { 41, "used", 0.0f } };

    for (const auto& c : cases)
    {
        display().applyBandMenuChoice (2, c.id);
        EXPECT_EQ (value (2, c.suffix), c.expected) << c.id;
    }

    gestures.events.clear();
    // Id 0 leaves the band alone and opens no gesture.
    display().applyBandMenuChoice (2, 0);
    EXPECT_TRUE (gestures.events.isEmpty());
}

TEST_F (EqPanelFixture, BandMenuGreysTheSlopeExceptForCutsAndTicksTheCurrentValues)
{
    makeBand (1, eqBell, 1000.0f, 3.0f);
    set (1, "place", 2.0f);
    open();

    // Each of the seven types is checked in turn, with the place fixed at 2.
    for (int type = 0; type < 7; ++type)
    {
        set (1, "type", (float) type);
        const auto menu = display().buildBandMenu (1);
        bool slopeEnabled = false, kanalFound = false, typeTicked = false;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.text == "Steilheit")
                slopeEnabled = item.isEnabled;
            if (item.text == "Kanal")
            {
                kanalFound = true;
                for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                    EXPECT_EQ (sub.getItem().isTicked, sub.getItem().itemID == 32);
            }
            // Type items 1–7 stand for type + 1, so for type 3 only item 4 may count as ticked.
            if (item.itemID >= 1 && item.itemID <= 7)
                typeTicked = typeTicked || (item.isTicked && item.itemID == type + 1);
        }

        EXPECT_EQ (slopeEnabled, type == eqLowCut || type == eqHighCut) << type;
        EXPECT_TRUE (kanalFound);
        EXPECT_TRUE (typeTicked) << type;
    }
}

TEST_F (EqPanelFixture, RightClickSelectsAndOpensTheMenuInTheEditorsLookWhichClosesWithThePanel)
{
    makeBand (0, eqBell, 300.0f, 0.0f);
    makeBand (4, eqBell, 3000.0f, 2.0f);
    open();
    // The panel is made visible so the popup menu has a window to open in.
    panel->setVisible (true);

    // A right press on band 4's handle selects it before the menu shows.
    display().mouseDown (mouse (display(), handle (4), right));
    EXPECT_EQ (display().selectedBand, 4);
    // The menu opens inside the editor's window, in the editor's look.
    const auto menuWindow = [this]() -> juce::Component*
    {
        // The menu is found as the only visible child of the panel that is none of the panel's own
        // controls: not the display, a button, a Choice, a Knob or the scale selector.
        for (auto* c : panel->getChildren())
            if (c != &panel->display && dynamic_cast<juce::Button*> (c) == nullptr && c->isVisible()
                && dynamic_cast<ui::Choice*> (c) == nullptr && dynamic_cast<ui::Knob*> (c) == nullptr
                && c != panel->scaleSelector.get())
                return c;
        return nullptr;
    };

    // The menu opens asynchronously, so the message loop is pumped until it appears.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return menuWindow() != nullptr; }));
    EXPECT_EQ (&menuWindow()->getLookAndFeel(), static_cast<juce::LookAndFeel*> (&lookAndFeel));
    EXPECT_GT (menuWindow()->getHeight(), 200);

    // Closing the editor closes the menu at once, before any timer of the menu could notice.
    juce::Component::SafePointer<juce::Component> window (menuWindow());
    panel.reset();
    EXPECT_TRUE (window == nullptr || ! window->isVisible());
    EXPECT_TRUE (pumpMessagesPostedSoFar());
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()); // none left open
}

//==============================================================================
TEST_F (EqPanelFixture, WithoutBandsEveryBandControlIsDimmedAndTheHintShows)
{
    open();
    EXPECT_EQ (panel->shownBand, -1);
    EXPECT_EQ (panel->statusText, "");

    // With no band shown, all five band controls are disabled and drawn at 0.35 alpha.
    for (juce::Component* c : { (juce::Component*) &panel->activeButton, (juce::Component*) &panel->deleteButton, (juce::Component*) &panel->typeChoice,
                                (juce::Component*) &panel->slopeChoice, (juce::Component*) &panel->channelChoice })
    {
        EXPECT_FALSE (c->isEnabled());
        EXPECT_NEAR (c->getAlpha(), 0.35f, 0.005f);
    }

    for (auto& knob : panel->knobs)
        EXPECT_NEAR (knob->getAlpha(), 0.35f, 0.005f);

    for (auto& button : panel->bandButtons)
    {
        // Unused band buttons use the faint-white fill and muted text, and are not toggled on.
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), ui::colours::faintWhite);
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), ui::colours::muted);
        EXPECT_FALSE (button.getToggleState());
    }

    const auto image = renderOnCanvas (*panel, "eq-panel-no-band");
    const auto map = display().mapping();
    // The flat summed curve runs along the 0 dB line in the accent colour near the left edge.
    EXPECT_TRUE (pixelNear (image, 60, (int) std::round (map.gainToY (0.0f)), ui::colours::accent, 60));
    // Muted italic hint in the status line.
    bool hintInk = false;
    // Scans the status-line strip for any pixel more than 60 away in colour from the background at
    // (400, 547), just above it; one such pixel counts as hint ink.
    for (int x = 400; x < 700 && ! hintInk; ++x)
        for (int y = 552; y < 566; ++y)
            hintInk = hintInk || ui_test::colourDistance (image.getPixelAt (x, y), image.getPixelAt (400, 547)) > 60;
    EXPECT_TRUE (hintInk);
}

TEST_F (EqPanelFixture, BandButtonsTakeAnUnusedBandIntoUseAsAnActiveBell)
{
    // Band 2 ends up as a freed, switched-off Low Cut at 80 Hz, to show which of its values
    // useBand resets.
    makeBand (2, eqLowCut, 80.0f, 0.0f, 0.707f, false); // deleted as a switched-off Low Cut
    set (2, "used", 0.0f);
    makeBand (5, eqHighShelf, 8000.0f, 2.0f);
    open();
    // Band 5 is the only used band, so it starts selected.
    ASSERT_EQ (display().selectedBand, 5);

    // Taking band 2 into use sets used, type 0 and on, three writes each in its own gesture, and
    // keeps its 80 Hz frequency.
    panel->useBand (2);
    EXPECT_EQ (value (2, "used"), 1.0f);
    EXPECT_EQ (value (2, "type"), 0.0f);
    EXPECT_EQ (value (2, "on"), 1.0f);
    EXPECT_NEAR (value (2, "freq"), 80.0f, 0.1f); // the rest keeps its values
    EXPECT_EQ (display().selectedBand, 2);
    EXPECT_EQ (panel->shownBand, 2);
    EXPECT_EQ (gestures.firstEventOutsideAOneWriteGesture(), "");
    EXPECT_EQ (gestures.writes(), 3);

    // A used band is only selected.
    gestures.events.clear();
    // For a band already in use, useBand only selects it and writes nothing.
    panel->useBand (5);
    EXPECT_TRUE (gestures.events.isEmpty());
    EXPECT_EQ (panel->shownBand, 5);
    EXPECT_TRUE (panel->bandButtons[5].getToggleState());
    // The toggled button takes the band's colour at alpha 0x59.
    EXPECT_EQ (panel->bandButtons[5].findColour (juce::TextButton::buttonColourId), EqDisplay::bandColour (5).withAlpha ((juce::uint8) 0x59));

    // Löschen without a selection does nothing; with one it frees the band and clears the selection.
    panel->deleteSelectedBand();
    EXPECT_EQ (value (5, "used"), 0.0f);
    EXPECT_EQ (display().selectedBand, -1);
    gestures.events.clear();
    panel->deleteSelectedBand();
    EXPECT_TRUE (gestures.events.isEmpty());
}

TEST_F (EqPanelFixture, ControlsFollowTheTypeAndSlopeOfTheShownBand)
{
    makeBand (2, eqBell, 1000.0f, 3.0f);
    open();
    ASSERT_EQ (panel->shownBand, 2);

    struct Case { int type, slope; bool slopeOn, gainOn, qOn; };
    // Each case gives the type and slope and which controls should be enabled. Slope is enabled
    // only for the cuts, gain only for the bell and the shelves, and Q for every type but the High
    // Cut.
    const Case cases[] = { { eqBell, 0, false, true, true }, { eqLowCut, 2, true, false, true }, { eqHighCut, 0, true, false, false },
                           { eqNotch, 0, false, false, true }, { eqLowShelf, 0, false, true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        set (2, "type", (float) c.type);
        set (2, "slope", (float) c.slope);
        // The fixture has no timer, so refresh() is called by hand to make the panel read the new
        // parameters.
        panel->refresh();

        EXPECT_EQ (panel->slopeChoice.isEnabled(), c.slopeOn);
        // The gain knob and knobs 3–6 share one enabled state, knob 2 (Q) follows its own rule and
        // dims to 0.35, and knob 0 is always enabled.
        EXPECT_EQ (panel->knobs[1]->isEnabled(), c.gainOn);
        for (size_t k = 3; k < 7; ++k)
            EXPECT_EQ (panel->knobs[k]->isEnabled(), c.gainOn);
        EXPECT_EQ (panel->knobs[2]->isEnabled(), c.qOn);
        EXPECT_NEAR (panel->knobs[2]->getAlpha(), c.qOn ? 1.0f : 0.35f, 0.005f);
        EXPECT_TRUE (panel->knobs[0]->isEnabled());
        EXPECT_EQ (panel->typeChoice.comboBox.getSelectedItemIndex(), c.type);
    }

    set (2, "on", 0.0f);
    panel->refresh();
    // The status text for a switched-off band comes from ui::eq::statusText and starts with the
    // 1-based band number.
    EXPECT_EQ (panel->statusText, ui::eq::statusText (2, false));
    EXPECT_TRUE (panel->statusText.startsWith (juce::String::fromUTF8 ("Band 3 \xc2\xb7 ausgeschaltet")));

    // A band freed by another path (automation, the assistant) is dropped at the next refresh.
    set (2, "used", 0.0f);
    // Once refreshed, the panel drops a band that was freed outside the panel and disables its
    // controls.
    panel->refresh();
    EXPECT_EQ (panel->shownBand, -1);
    EXPECT_FALSE (panel->typeChoice.isEnabled());
}

TEST_F (EqPanelFixture, HandlesUnderTheScaleSelectorWinTheMouse)
{
    // At 14 kHz and +12 dB, the handle sits at the top right of the plot.
    makeBand (7, eqBell, 14000.0f, 12.0f); // loud and high: its handle sits under the selector
    open();
    panel->setVisible (true);
    auto& selector = *panel->scaleSelector;
    const auto h = handle (7).toInt();
    ASSERT_TRUE (selector.getBounds().contains (h)) << h.toString();

    // At the handle's point, hit-testing reaches the display even though the selector covers it; a
    // point inside the selector with no handle does not reach the display.
    EXPECT_EQ (panel->getComponentAt (h), &panel->display);
    EXPECT_NE (panel->getComponentAt (selector.getBounds().getTopLeft() + juce::Point<int> (4, 4)), &panel->display);

    // The selector's own buttons still switch the scale where no handle is.
    EXPECT_TRUE (selector.hitTest (2, 2));
}

//==============================================================================
TEST_F (EqPanelFixture, ScreenshotsOfThreeBandsAndOfADynamicBandAtWork)
{
    makeBand (0, eqLowCut, 35.0f, 0.0f, 0.707f);
    set (0, "slope", 3.0f);
    makeBand (3, eqBell, 900.0f, 5.0f, 1.2f);
    makeBand (6, eqHighShelf, 9000.0f, -4.0f, 0.7f);
    set (6, "place", 3.0f);
    open();
    // Band 3 is both selected and hovered, so the screenshot shows those states.
    display().selectBand (3);
    display().hoverBand = 3;
    panel->refresh();

    auto image = renderOnCanvas (*panel, "eq-panel-three-bands");

    for (int band : { 0, 3, 6 })
    {
        // The check samples 6 px left of and 4 px below each handle's centre for the band's
        // colour, within a distance of 40.
        const auto h = handle (band).toInt();
        // The handle body: band colour next to its number.
        EXPECT_TRUE (pixelNear (image, h.x - 6, h.y + 4, EqDisplay::bandColour (band), 40)) << band;
    }

    // A dynamic bell working on music: the band pulls down while the music plays.
    panel.reset();
    // open() adds the listener again, so it is removed first to keep a single registration.
    processor.removeListener (&gestures);
    // A −9 dB range, a −40 threshold and a short attack give band 3 room to pull down on music;
    // band 0 is freed so only two bands remain.
    set (3, "range", -9.0f);
    set (3, "thresh", -40.0f);
    set (3, "attack", 1.0f);
    set (0, "used", 0.0f);
    processor.apvts.getParameter ("analyzer")->setValueNotifyingHost (1.0f); // Beide

    // Each of the six ticks runs the signal through the processor in 512-sample blocks and then
    // updates the analyser.
    const auto music = testing_support::makeMusicLikeSignal (48000.0, 1.0);
    for (int tick = 0; tick < 6; ++tick)
    {
        testing_support::process (processor, music, 512);
        analyser->update();
    }

    const float dyn = processor.eqDynamicGainDb[3].load();
    // Band 3 must have pulled down by more than 0.5 dB.
    EXPECT_LT (dyn, -0.5f);

    open();
    display().hoverBand = 3;
    display().selectBand (3);
    image = renderOnCanvas (*panel, "eq-panel-dynamic-band");

    const auto curves = display().computeCurves();
    EXPECT_TRUE (curves.anyDynamic);

    // The ring at the applied gain sits below the handle.
    const auto map = display().mapping();
    const auto h = handle (3);
    // The ring sits at the set 5 dB plus the dynamic gain, so it must land more than 3 px below
    // the handle. The pixel check then looks 6 px under the ring's centre.
    const float ringY = map.gainToY (5.0f + curves.dynamicGainDb[3]);
    EXPECT_GT (ringY, h.y + 3.0f);
    EXPECT_TRUE (pixelNear (image, (int) std::round (h.x), (int) std::round (ringY + 6.0f), EqDisplay::bandColour (3), 70));
}

TEST_F (EqPanelFixture, TheHintStaysReadableOverTheSpectrumOfMusic)
{
    // The first start: no band yet, the analyser showing both spectra; then music plays.
    processor.apvts.getParameter ("analyzer")->setValueNotifyingHost (1.0f); // Beide
    open();
    // A reference render with the same panel, silent and with no band.
    const auto silent = renderOnCanvas (*panel, "eq-hint-silent");

    // Music as loud as a finished master, about -6 dBFS RMS.
    auto music = testing_support::makeMusicLikeSignal (48000.0, 0.5, 5);
    // Scaling by 4 raises the level by about 12 dB, since 20·log10(4) ≈ 12.04.
    for (auto* channel : { &music.left, &music.right })
        for (auto& sample : *channel)
            sample *= 4.0f;

    for (int tick = 0; tick < 12; ++tick)
    {
        testing_support::process (processor, music, 512);
        analyser->update();
    }
    panel->refresh();
    const auto playing = renderOnCanvas (*panel, "eq-hint-music");

    const auto plot = display().plotBounds();
    // The title takes the top 42% of the plot; the hint is a 20 px strip starting at 44%. With a
    // 318 px plot, the hint strip starts at y ≈ 1 + 139.9.
    const juce::Rectangle<float> titleArea (plot.getX(), plot.getY(), plot.getWidth(), 0.42f * plot.getHeight());
    const juce::Rectangle<float> hintArea (plot.getX(), plot.getY() + 0.44f * plot.getHeight(), plot.getWidth(), 20.0f);
    // The title and hint are laid out with the same strings, fonts and justification as the
    // display uses, so their bounds match what was drawn.
    const auto title = ui::singleLineBounds (ui::eq::emptyTitle(), ui::makeFont (15.0f, ui::bold), titleArea, juce::Justification::centredBottom);
    const auto hint = ui::singleLineBounds (ui::eq::emptyHint(), ui::makeFont (12.0f, ui::plain), hintArea, juce::Justification::centred);

    // The spectrum reaches above the second line in many columns: the case that made it hard to read.
    const auto lines = display().spectrumLines();
    ASSERT_FALSE (lines.post.empty());
    ASSERT_EQ (lines.pre.size(), lines.post.size()) << "both spectra shown";
    int peaksAbove = 0;
    // Counts the plot columns inside the hint's horizontal span where the higher of the two
    // spectrum lines, the smaller y, reaches above the hint's top edge.
    for (size_t i = 0; i < lines.post.size(); ++i)
    {
        const float x = lines.x + (float) i;
        peaksAbove += x > hint.getX() && x < hint.getRight() && std::min (lines.pre[i], lines.post[i]) < hint.getY() ? 1 : 0;
    }
    ASSERT_GT (peaksAbove, 20);

    // Behind each line the picture is the one without music, up to the eighth the backing lets
    // through; right below the second line the spectrum shows.
    const auto difference = [&] (juce::Rectangle<int> r) { return ui_test::largestDifference (silent, playing, r); };

    // Inside each text backing, shrunk by 1 px, the silent and playing renders may differ by at
    // most 30.
    for (const auto& line : { title, hint })
        EXPECT_LE (difference (ui::textBackingBounds (line).toNearestInt().reduced (1)), 30) << line.toString();

    const auto hintBacking = ui::textBackingBounds (hint).toNearestInt();
    // An 8 px strip starting 2 px below the hint's backing must differ by more than 60, which
    // shows the spectrum is drawn right up to the backing.
    EXPECT_GT (difference (hintBacking.withY (hintBacking.getBottom() + 2).withHeight (8)), 60) << "the spectrum beside the hint";
}

//==============================================================================
namespace
{
    // Joins the gtest base with EditorFixture, which supplies the editor and its processor used
    // below.
    struct EditorWithEqPanel : ::testing::Test, ui_test::EditorFixture
    {
    };
} // namespace

TEST_F (EditorWithEqPanel, TheEditorShowsTheEqPanelAndItsTimerRefreshesIt)
{
    auto& editor = this->editor();
    // The EQ panel is looked up in the editor's panel list at the Modules::eq index.
    auto* eq = dynamic_cast<EqPanel*> (editor.panels[(size_t) Modules::eq].get());
    ASSERT_NE (eq, nullptr);
    EXPECT_EQ (eq->getParentComponent(), &editor.content);
    // Inside the editor, the panel has the same 856×574 size the fixture gives it.
    EXPECT_EQ (eq->getBounds(), juce::Rectangle<int> (16, 170, 856, 574));

    editor.selectModule (Modules::eq);
    EXPECT_TRUE (eq->isVisible());

    // A band taken into use elsewhere (automation, the assistant) colours its button at the next tick.
    auto* used = processor.apvts.getParameter ("eq_b3_used");
    used->setValueNotifyingHost (1.0f);
    // Calls the editor's timer callback directly rather than waiting for the timer to fire.
    editor.timerCallback();
    EXPECT_EQ (eq->bandButtons[2].findColour (juce::TextButton::buttonColourId), EqDisplay::bandColour (2).withAlpha ((juce::uint8) 0x59));

    // Selecting another module hides the EQ panel.
    editor.selectModule (Modules::max);
    EXPECT_FALSE (eq->isVisible());
}
