// What the editor's clock asks to repaint: in silence nothing once the meters have come to rest,
// and beneath an overlay's card nothing of the views it hides.
#include "EditorHarness.h"
#include "ui/RepaintRecorder.h"

#include "assistant/ModuleTable.h"
#include "ui/editor/CoveredViews.h"
#include "ui/overlays/AssistantOverlay.h"
#include "ui/overlays/BridgeOverlay.h"
#include "ui/overlays/CurveOverlay.h"
#include "ui/overlays/ReferenceOverlay.h"

#include <cmath>
#include <functional>
#include <typeinfo>
#include <vector>

namespace
{
    struct QuietRepaint : ::testing::Test, ui_test::EditorFixture
    {
        /** A block of 512 through the processor, then the tick. The level steps up and down from
            tick to tick, so that music keeps the meters moving. */
        void tick (float amplitude)
        {
            amplitude *= 0.5f + 0.5f * (float) (ticks++ % 4) / 3.0f;

            for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, amplitude * std::sin (0.13f * (float) position + 0.4f * (float) channel));

            processor.processBlock (buffer, midi);
            editor().timerCallback();
        }

        /** Paints the whole window once, as the window would after the ticks so far. */
        void paintWindow()
        {
            juce::Image window (juce::Image::ARGB, editor().getWidth(), editor().getHeight(), true);
            juce::Graphics g (window);
            editor().paintEntireComponent (g, true);
        }

        /** What the next ticks ask to repaint, in the editor's coordinates (the canvas at scale 1). */
        juce::RectangleList<int> dirtyAfter (int tickCount, float amplitude)
        {
            auto* recorder = new ui_test::RepaintRecorder (editor());
            editor().setCachedComponentImage (recorder); // the editor owns it from here
            recorder->dirty.clear();

            for (int i = 0; i < tickCount; ++i)
                tick (amplitude);

            auto dirty = recorder->dirty;
            editor().setCachedComponentImage (nullptr);
            return dirty;
        }

        juce::AudioBuffer<float> buffer { 2, 512 };
        juce::MidiBuffer midi;
        juce::int64 position = 0;
        int ticks = 0;
    };
} // namespace

TEST_F (QuietRepaint, ATickInSilenceRepaintsNothingOnAnyPanel)
{
    auto& e = editor();
    e.setVisible (true); // as a host shows it: repaints of hidden components go nowhere

    for (int module = 0; module < 9; ++module)
    {
        SCOPED_TRACE ("module " + std::to_string (module));
        e.selectModule (module);

        // A little sound first, so that bars, hold lines and readings have something to settle from;
        // the maximizer's history needs its 300 entries to become silent too, and our blocks are short.
        for (int i = 0; i < 10; ++i)
            tick (0.3f);

        for (int i = 0; i < 700; ++i)
            tick (0.0f);

        paintWindow();
        const auto dirty = dirtyAfter (3, 0.0f);
        EXPECT_TRUE (dirty.isEmpty()) << "repainted " << dirty.getBounds().toString();
    }
}

TEST_F (QuietRepaint, TheAnalyserSwitchedOffLeavesTheEqualiserStillInSilence)
{
    auto& e = editor();
    e.setVisible (true);
    e.selectModule (0);
    processor.apvts.getParameter ("analyzer")->setValueNotifyingHost (0.0f); // "Aus"

    for (int i = 0; i < 120; ++i)
        tick (0.0f);

    paintWindow();
    EXPECT_TRUE (dirtyAfter (3, 0.0f).isEmpty());

    // Music moves the meters, but the curve editor without spectra stays as it is.
    const auto dirty = dirtyAfter (3, 0.3f);
    auto& panel = *e.panels[0];
    EXPECT_FALSE (dirty.isEmpty());
    EXPECT_FALSE (dirty.intersectsRectangle (panel.getBounds()));
}

TEST_F (QuietRepaint, NothingBeneathAnOverlaysCardIsRepaintedWhileMusicPlays)
{
    auto& e = editor();
    e.setVisible (true);
    e.selectModule (0);

    struct Case
    {
        const char* name;
        std::function<void (bool)> show;
        std::function<juce::Rectangle<float>()> card;
        juce::Component* overlay;
    };

    const Case cases[] = {
        { "assistant", [&] (bool on) { e.showAssistantOverlay (on); },
          [&] { return dynamic_cast<AssistantOverlay&> (*e.assistantOverlay).card; }, e.assistantOverlay.get() },
        { "bridge", [&] (bool on) { e.showBridgeOverlay (on); },
          [&] { return dynamic_cast<BridgeOverlay&> (*e.bridgeOverlay).panelArea; }, e.bridgeOverlay.get() },
        { "reference", [&] (bool on) { e.showReferenceOverlay (on); },
          [&] { return dynamic_cast<ReferenceOverlay&> (*e.referenceOverlay).cardBounds; }, e.referenceOverlay.get() },
        { "curves", [&] (bool on) { e.showCurveOverlay (on); },
          [&] { return dynamic_cast<CurveOverlay&> (*e.curveOverlay).cardBounds; }, e.curveOverlay.get() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.show (true);

        for (int i = 0; i < 5; ++i)
            tick (0.3f);

        paintWindow();
        const auto hidden = CoveredViews::opaqueInside (c.card(), 16.0f) + c.overlay->getPosition();
        const auto dirty = dirtyAfter (3, 0.3f);

        // The meters beside the card still move, seen through the backdrop; the curve editor
        // left of the card too; what the card hides is not repainted.
        EXPECT_TRUE (dirty.intersectsRectangle (e.meterPanel.getBounds()));
        EXPECT_TRUE (dirty.intersectsRectangle (e.panels[0]->getBounds().withRight (hidden.getX())));
        EXPECT_FALSE (dirty.intersectsRectangle (hidden)) << "repainted " << dirty.getBounds().toString();

        // Closed again, the views paint without the cover and repaint whole.
        c.show (false);
        EXPECT_EQ (e.panels[0]->getCachedComponentImage(), nullptr);
    }
}

TEST_F (QuietRepaint, EveryOpaqueViewCoversEachPixelOfItsArea)
{
    // The window paints nothing beneath a view that calls itself opaque: a pixel it leaves out
    // would show whatever the window's buffer held before.
    auto& e = editor();
    e.setVisible (true);

    const std::function<void (juce::Component&, std::vector<juce::Component*>&)> collect = [&] (juce::Component& c, std::vector<juce::Component*>& found)
    {
        if (! c.isVisible())
            return;

        if (c.isOpaque() && &c != &e)
            found.push_back (&c);

        for (auto* child : c.getChildren())
            collect (*child, found);
    };

    const juce::Colour marker (0xffff00ffu);

    for (int module = 0; module < 9; ++module)
    {
        SCOPED_TRACE ("module " + std::to_string (module));
        e.selectModule (module);

        for (int i = 0; i < 5; ++i)
            tick (0.3f);

        std::vector<juce::Component*> opaque;
        collect (e, opaque);
        EXPECT_GE (opaque.size(), 2u); // the canvas and the meters at least

        for (auto* view : opaque)
        {
            SCOPED_TRACE (typeid (*view).name());
            juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), false);
            image.clear (image.getBounds(), marker);

            {
                juce::Graphics g (image);
                view->paintEntireComponent (g, true);
            }

            int uncovered = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    uncovered += image.getPixelAt (x, y) == marker ? 1 : 0;

            EXPECT_EQ (uncovered, 0);
        }
    }
}

TEST_F (QuietRepaint, MusicOnABandSplitPanelLeavesTheColumnHeadersAlone)
{
    // The headers show the band ranges, which follow the crossovers, not the spectra or the
    // bands' activity.
    auto& e = editor();
    e.setVisible (true);

    for (int module : { 3, 5, 6, 7 })
    {
        SCOPED_TRACE ("module " + std::to_string (module));
        e.selectModule (module);

        for (int i = 0; i < 5; ++i)
            tick (0.3f);

        paintWindow();
        auto& panel = *e.panels[(size_t) module];
        const auto headers = juce::Rectangle<int> (0, 300, panel.getWidth(), 40) + panel.getPosition();
        const auto dirty = dirtyAfter (3, 0.3f);

        EXPECT_TRUE (dirty.intersectsRectangle (panel.getBounds()));
        EXPECT_FALSE (dirty.intersectsRectangle (headers)) << "repainted " << dirty.getBounds().toString();

        // A moved crossover repaints them.
        auto* crossover = processor.apvts.getParameter (juce::String (moduleKeys[module]) + "_x1");
        ASSERT_NE (crossover, nullptr);
        crossover->setValueNotifyingHost (crossover->getValue() > 0.5f ? 0.3f : 0.6f);
        EXPECT_TRUE (dirtyAfter (1, 0.3f).intersectsRectangle (headers));
    }
}

TEST (CoveredViewsArea, TheOpaqueAreaLeavesOutTheRoundedCornersAndTheSmoothedEdge)
{
    // Corner 16: a square corner cut of 16·(1 − 1/√2) ≈ 4.7, rounded up, and one for the edge.
    EXPECT_EQ (CoveredViews::opaqueInside ({ 230.0f, 78.0f, 640.0f, 500.0f }, 16.0f), juce::Rectangle<int> (236, 84, 628, 488));
    EXPECT_EQ (CoveredViews::opaqueInside ({ 10.5f, 10.5f, 100.0f, 50.0f }, 16.0f), juce::Rectangle<int> (17, 17, 87, 37));
    EXPECT_TRUE (CoveredViews::opaqueInside ({ 0.0f, 0.0f, 8.0f, 8.0f }, 16.0f).isEmpty());
}
