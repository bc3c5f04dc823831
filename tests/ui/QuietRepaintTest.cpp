// What the editor's clock asks to repaint: in silence nothing once the meters have come to rest,
// and beneath an overlay's card nothing of the views it hides.
#include "EditorHarness.h"
#include "ui/RepaintRecorder.h"
#include "ui/SamePixels.h"

#include "assistant/ModuleTable.h"
#include "processor/AssistantControl.h"
#include "ui/editor/CoveredViews.h"
#include "ui/overlays/AssistantOverlay.h"
#include "ui/overlays/BridgeOverlay.h"
#include "ui/overlays/CurveOverlay.h"
#include "ui/overlays/OverlayBackdrop.h"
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

        /** One of the editor's four overlays: how to show it and where its card is. */
        struct ShownOverlay
        {
            const char* name;
            std::function<void (bool)> show;
            std::function<juce::Rectangle<float>()> card;
            juce::Component* overlay;
        };

        std::vector<ShownOverlay> overlays()
        {
            auto& e = editor();
            return {
                { "assistant", [&e] (bool on) { e.showAssistantOverlay (on); },
                  [&e] { return dynamic_cast<AssistantOverlay&> (*e.assistantOverlay).card; }, e.assistantOverlay.get() },
                { "bridge", [&e] (bool on) { e.showBridgeOverlay (on); },
                  [&e] { return dynamic_cast<BridgeOverlay&> (*e.bridgeOverlay).panelArea; }, e.bridgeOverlay.get() },
                { "reference", [&e] (bool on) { e.showReferenceOverlay (on); },
                  [&e] { return dynamic_cast<ReferenceOverlay&> (*e.referenceOverlay).cardBounds; }, e.referenceOverlay.get() },
                { "curves", [&e] (bool on) { e.showCurveOverlay (on); },
                  [&e] { return dynamic_cast<CurveOverlay&> (*e.curveOverlay).cardBounds; }, e.curveOverlay.get() },
            };
        }

        /** Shows the editor on the equaliser and runs the check with each overlay shown in turn. */
        void forEachOverlay (const std::function<void (const ShownOverlay&)>& check)
        {
            editor().setVisible (true); // as a host shows it: repaints of hidden components go nowhere
            editor().selectModule (0);

            for (const auto& c : overlays())
            {
                SCOPED_TRACE (c.name);
                c.show (true);
                check (c);
                c.show (false);
            }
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

    forEachOverlay ([&] (const ShownOverlay& c)
    {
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
    });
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

namespace
{
    // Counts what a paint draws besides plain rectangles (a backdrop is one): paths, glyphs,
    // images and lines, whether or not they end up inside the clip.
    struct DrawingCounter : juce::LowLevelGraphicsSoftwareRenderer
    {
        using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

        void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { ++drawn; LowLevelGraphicsSoftwareRenderer::fillPath (p, t); }
        void drawGlyph (int glyph, const juce::AffineTransform& t) override { ++drawn; ++glyphs; LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t); }
        void drawImage (const juce::Image& i, const juce::AffineTransform& t) override { ++drawn; LowLevelGraphicsSoftwareRenderer::drawImage (i, t); }
        void drawLine (const juce::Line<float>& l) override { ++drawn; LowLevelGraphicsSoftwareRenderer::drawLine (l); }

        int drawn = 0, glyphs = 0;
    };
} // namespace

TEST_F (QuietRepaint, BesideItsCardAnOverlayDrawsNothingButItsBackdropAndAlongItsEdgesOnlyItsRim)
{
    // The views beside the card move beneath the backdrop while music plays: each of their repaints
    // also paints the overlay there. Beside the card it must not draw its card's shapes and texts
    // into nothing; where the repaint reaches the card's corners and edges (the views show through
    // there), it draws the card's rim alone, and exactly as the whole card shows it.
    forEachOverlay ([&] (const ShownOverlay& c)
    {
        tick (0.3f);

        auto& overlay = *c.overlay;
        struct Painted
        {
            juce::Image image;
            int drawn, glyphs;
        };

        const auto paintWithin = [&overlay] (const juce::RectangleList<int>& area)
        {
            juce::Image image (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
            DrawingCounter counter (image);

            {
                juce::Graphics g (counter);
                g.reduceClipRegion (area);
                overlay.paintEntireComponent (g, true);
            }

            return Painted { image, counter.drawn, counter.glyphs };
        };

        const auto card = ui::overlay::cardArea (c.card()), all = overlay.getLocalBounds();
        int strips = 0;

        for (auto beside : { all.withRight (card.getX()), all.withX (card.getRight()), all.withBottom (card.getY()), all.withY (card.getBottom()) })
        {
            if (beside.isEmpty())
                continue;

            ++strips;
            EXPECT_EQ (paintWithin (beside).drawn, 0) << beside.toString();
        }

        EXPECT_GE (strips, 2);

        // The rim: the card outside what the cover hides from the views beneath.
        juce::RectangleList<int> rim (card);
        rim.subtract (CoveredViews::opaqueInside (c.card(), 16.0f));
        const auto rimOnly = paintWithin (rim);
        const auto whole = paintWithin (all);
        EXPECT_EQ (rimOnly.glyphs, 0);
        EXPECT_GT (whole.glyphs, 0);

        EXPECT_TRUE (ui_test::samePixels (whole.image, rimOnly.image, rim));
    });
}

TEST_F (QuietRepaint, AChangeOnAnOverlaysCardRepaintsOnlyWhereItShows)
{
    auto& e = editor();
    e.setVisible (true);
    e.selectModule (0);

    for (int i = 0; i < 10; ++i)
        tick (0.3f);

    for (int i = 0; i < 700; ++i)
        tick (0.0f);

    auto& assistant = dynamic_cast<AssistantOverlay&> (*e.assistantOverlay);
    auto& reference = dynamic_cast<ReferenceOverlay&> (*e.referenceOverlay);
    const auto assistantCard = ui::overlay::cardArea (assistant.card) + assistant.getPosition();
    const auto progressBar = juce::Rectangle<int> (assistantCard.getX(), assistantCard.getY() + 110, assistantCard.getWidth(), 30);
    const auto headerButton = e.getLocalArea (&e.assistantButton, e.assistantButton.getLocalBounds()); // shows the progress too

    struct Case
    {
        const char* name;
        std::function<void()> before, change;
        std::vector<juce::Rectangle<int>> within; // in the editor's coordinates; none: nothing is repainted
    };

    // The clock alone, without audio: a listening assistant would move its progress itself.
    const auto showAssistant = [&] { e.showAssistantOverlay (true); };
    const Case cases[] = {
        { "assistant starts listening", showAssistant, [&] { processor.assistantState.store (AssistantControl::assistantListening); },
          { assistantCard, headerButton } },
        { "its progress moves", showAssistant, [&] { processor.assistantProgress.store (0.25f); }, { progressBar, headerButton } },
        { "its progress stands", showAssistant, [] {}, {} },
        { "it is done", showAssistant, [&] { processor.assistantState.store (AssistantControl::assistantDone); }, { assistantCard, headerButton } },
        { "a file is dragged over the reference player", [&] { e.showReferenceOverlay (true); }, [&] { reference.fileDragEnter ({}, 0, 0); },
          { ui::overlay::cardArea (reference.cardBounds) + reference.getPosition() } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.before();
        e.timerCallback();
        paintWindow();

        auto* recorder = new ui_test::RepaintRecorder (e);
        e.setCachedComponentImage (recorder); // the editor owns it from here
        recorder->dirty.clear();              // setting it repaints the editor
        c.change();
        e.timerCallback();

        auto outside = recorder->dirty;
        for (auto area : c.within)
            outside.subtract (area);
        EXPECT_EQ (recorder->dirty.isEmpty(), c.within.empty());
        EXPECT_TRUE (outside.isEmpty()) << "repainted " << outside.getBounds().toString();
        e.setCachedComponentImage (nullptr);
    }

    processor.assistantState.store (AssistantControl::assistantIdle);
}

TEST (CoveredViewsArea, TheOpaqueAreaLeavesOutTheRoundedCornersAndTheSmoothedEdge)
{
    // Corner 16: a square corner cut of 16·(1 − 1/√2) ≈ 4.7, rounded up, and one for the edge.
    EXPECT_EQ (CoveredViews::opaqueInside ({ 230.0f, 78.0f, 640.0f, 500.0f }, 16.0f), juce::Rectangle<int> (236, 84, 628, 488));
    EXPECT_EQ (CoveredViews::opaqueInside ({ 10.5f, 10.5f, 100.0f, 50.0f }, 16.0f), juce::Rectangle<int> (17, 17, 87, 37));
    EXPECT_TRUE (CoveredViews::opaqueInside ({ 0.0f, 0.0f, 8.0f, 8.0f }, 16.0f).isEmpty());
}
