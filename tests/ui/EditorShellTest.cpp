/*
 * Checks the editor's outer frame after construction through the shared editor fixture, which
 * supplies the editor and its processor. It covers the design size and how the content component
 * is scaled when a host resizes the window. It checks that the children sit where the layout puts
 * them, and that a reopened editor shows the module stored in the processor, clamped to the valid
 * range. Rendered images confirm the header's colours, emblem and titles, and font metrics confirm
 * that every fixed text fits its box. The last test checks that no overlay is visible after
 * construction.
 */
#include "ui/EditorHarness.h"
#include "ui/editor/EditorLayout.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Palette.h"

#include <gtest/gtest.h>

using ui_test::pixelNear;

namespace
{
    // Gives each test a fresh editor and processor by combining the gtest base with the editor
    // fixture.
    struct EditorShell : ::testing::Test, ui_test::EditorFixture
    {
    };
} // namespace

TEST_F (EditorShell, OpensAtDesignSizeWithTheCanvasScaledToTheWindow)
{
    // At construction the editor sits at its design size of 1100 by 760, so the content is drawn
    // unscaled.
    auto& editor = this->editor();
    EXPECT_EQ (editor.getWidth(), 1100);
    EXPECT_EQ (editor.getHeight(), 760);
    EXPECT_EQ (editor.content.getBounds(), juce::Rectangle<int> (0, 0, 1100, 760));
    EXPECT_TRUE (editor.content.getTransform().isIdentity());

    // Each case gives the host size and the expected uniform scale of the content. A scale of 0
    // marks a size that must leave the transform as identity.
    struct Case { int w, h; float scale; };
    // 1650 by 1140 is 1.5 times the design size on both axes. For 2200 by 760 the width allows 2.0
    // but the height only 1.0, so the smaller ratio wins and nothing is clipped. A zero width
    // would give a zero scale, which the editor must not apply.
    for (const auto& c : { Case { 1650, 1140, 1.5f }, Case { 2200, 760, 1.0f }, Case { 0, 760, 0.0f } })
    {
        editor.setBoundsConstrained ({}); // no constrainer in the way: a host may set any size
        editor.setSize (c.w, c.h);
        const auto t = editor.content.getTransform();

        // Only the diagonal entries are compared, because a uniform scale puts the same factor in
        // both.
        if (c.scale > 0.0f)
        {
            EXPECT_FLOAT_EQ (t.mat00, c.scale) << c.w;
            EXPECT_FLOAT_EQ (t.mat11, c.scale) << c.w;
        }
        else
        {
            EXPECT_TRUE (t.isIdentity()) << c.w;
        }
    }

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The limits are 0.75 and 2 times the design width: 825 is 0.75 × 1100 and 2200 is 2 × 1100.
    EXPECT_EQ (constrainer->getMinimumWidth(), 825);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2200);
    // Keeping the design ratio means a user resize scales both axes alike, which the uniform
    // content transform above relies on.
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1100.0 / 760.0, 1e-9);
}

// Compares every child's bounds in content coordinates with the shared layout constants, so
// changing the layout cannot silently move one widget.
TEST_F (EditorShell, ChildrenSitWhereTheLayoutPutsThem)
{
    auto& e = editor();
    namespace layout = ui::layout;
    EXPECT_EQ (e.chainStrip.getBounds(), layout::chainStrip);
    EXPECT_EQ (e.assistantButton.getBounds(), layout::assistantButton);
    EXPECT_EQ (e.bridgeButton.getBounds(), layout::bridgeButton);
    EXPECT_EQ (e.referenceButton.getBounds(), layout::referenceButton);
    EXPECT_EQ (e.levelMatchButton.getBounds(), layout::levelMatchButton);
    ASSERT_NE (e.analyserSelector, nullptr);
    EXPECT_EQ (e.analyserSelector->getBounds(), layout::analyserSelector);

    // The three listen buttons sit side by side, each 72 wide, starting at x 780: they span 780 to
    // 996.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (e.listenButtons[(size_t) i].getBounds(), juce::Rectangle<int> (780 + 72 * i, 52, 72, 28));

    // The strip must be a child of the scaled content, not of the editor, or it would not follow
    // the scale transform.
    EXPECT_EQ (e.chainStrip.getParentComponent(), &e.content);
    EXPECT_EQ (e.listenButtons[0].getButtonText(), "Master");
    EXPECT_EQ (e.analyserSelector->buttons[3]->getButtonText(), "Beide");
    EXPECT_EQ (e.analyserSelector->buttons[2]->getTooltip(), "Spektrum nach dem gezeigten Modul");
}

// The processor keeps the shown module across editor lifetimes. A value outside 0 to 8 is clamped
// on reopening and written back, as the cases -3 → 0 and 12 → 8 show.
TEST_F (EditorShell, ReopenedEditorShowsTheModuleLastShownClamped)
{
    struct Case { int stored, shown; };

    for (const auto& c : { Case { 5, 5 }, Case { -3, 0 }, Case { 12, 8 }, Case { 0, 0 } })
    {
        // The old editor is destroyed first, so createEditorIfNeeded builds a new one that reads
        // the stored value at construction.
        editorPointer.reset();
        processor.selectedModule.store (c.stored);
        editorPointer.reset (dynamic_cast<GlanzwerkEditor*> (processor.createEditorIfNeeded()));

        EXPECT_EQ (editor().selectedPanel, c.shown) << c.stored;
        EXPECT_EQ (editor().chainStrip.getSelected(), c.shown) << c.stored;
        // The clamped value must also reach the processor, so a later reopen starts from a valid
        // index.
        EXPECT_EQ (processor.selectedModule.load(), c.shown) << c.stored;
    }
}

TEST_F (EditorShell, ChainStripClickSelectsTheModuleThroughTheEditor)
{
    // The geometry is built at the strip's design size, so slot positions match the unscaled
    // editor.
    const ui::chain::StripGeometry g { 1068.0f, 50.0f };
    ui_test::click (editor().chainStrip, g.slotBounds (4).getCentre().translated (20.0f, 0.0f));

    // Checks that a click on the strip reaches both the editor's shown panel and the processor's
    // stored selection, not just the strip's own highlight.
    EXPECT_EQ (editor().selectedPanel, 4);
    EXPECT_EQ (processor.selectedModule.load(), 4);
}

TEST_F (EditorShell, HeaderPaintsGradientsEmblemAndTitles)
{
    // Renders the editor at its design size, so the pixel coordinates below are design units. The
    // image is also saved under the given name.
    const auto image = ui_test::renderAndSave (editor(), "editor");

    // Top bar: accent at the left edge, warning in the middle, blue at the right.
    EXPECT_TRUE (pixelNear (image, 0, 1, ui::colours::accent, 6));
    EXPECT_TRUE (pixelNear (image, 550, 1, ui::colours::warning, 6));
    EXPECT_TRUE (pixelNear (image, 1099, 1, ui::colours::blue, 6));

    // Background: header blue at the top centre, darkest far from it.
    EXPECT_TRUE (pixelNear (image, 550, 5, ui::colours::header, 8));
    // The bottom-left corner is the point farthest from the header glow.
    EXPECT_TRUE (pixelNear (image, 2, 757, ui::colours::background, 6));

    // Emblem in (18, 12, 88, 88), 120 units of view box: the white ring at radius 53, the warm sky
    // above the horizon, the blue sea below it.
    const float unit = 88.0f / 120.0f;
    // Maps a point in the emblem's 120-unit view box into editor pixels. Each unit is 88/120 ≈
    // 0.733 px, and the emblem's box starts at (18, 12).
    const auto emblemPoint = [&] (float vx, float vy) { return juce::Point<int> (juce::roundToInt (18.0f + vx * unit), juce::roundToInt (12.0f + vy * unit)); };
    // The ring point (60, 7) lies 53 units above the centre (60, 60) and lands at pixel (62, 17).
    // The sky point maps to (47, 27) and the sea point to (62, 87).
    const auto ring = emblemPoint (60.0f, 7.0f), sky = emblemPoint (40.0f, 20.0f), sea = emblemPoint (60.0f, 102.0f);
    // The wide tolerance of 30 allows for antialiasing on the thin ring.
    EXPECT_TRUE (pixelNear (image, ring.x, ring.y, ui::colours::white, 30));
    EXPECT_GT (image.getPixelAt (sky.x, sky.y).getRed(), 200);
    EXPECT_LT (image.getPixelAt (sky.x, sky.y).getBlue(), 120);
    // Requires the sea to be at least 80 levels bluer than red, rather than matching one exact
    // colour from the gradient.
    EXPECT_GT (image.getPixelAt (sea.x, sea.y).getBlue(), image.getPixelAt (sea.x, sea.y).getRed() + 80);

    // The maker name's second word in blue, first in white: some pixels of each in their boxes.
    const auto countNear = [&] (juce::Rectangle<int> area, juce::Colour colour) {
        // Counts pixels within a colour distance of 40 inside a rectangle. This tolerates
        // antialiased glyph edges without matching any exact rendering.
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += ui_test::colourDistance (image.getPixelAt (x, y), colour) < 40 ? 1 : 0;
        return count;
    };

    // The white box is the left 160 px of the 280 px blue box, so the blue word must have pixels
    // to the right of the white one.
    EXPECT_GT (countNear ({ 122, 12, 160, 48 }, ui::colours::white), 100);
    EXPECT_GT (countNear ({ 122, 12, 280, 48 }, ui::colours::blue), 100);
    EXPECT_GT (countNear ({ 122, 60, 208, 16 }, ui::colours::titleBlue), 20);
    EXPECT_GT (countNear ({ 122, 78, 420, 18 }, ui::colours::muted), 20);

    // Slot dots: Equalizer and Maximizer are on by default (accent), Match-EQ is off (background).
    const ui::chain::StripGeometry g { 1068.0f, 50.0f };
    // Slot dots are given in strip coordinates. The offset (16, 110) moves them to the strip's
    // position in the editor image.
    const auto dot = [&] (int slot) { return g.dotBounds (slot).getCentre().translated (16.0f, 110.0f).toInt(); };
    EXPECT_TRUE (pixelNear (image, dot (0).x, dot (0).y, ui::colours::accent, 6));
    EXPECT_TRUE (pixelNear (image, dot (8).x, dot (8).y, ui::colours::accent, 6));
    EXPECT_TRUE (pixelNear (image, dot (1).x, dot (1).y, ui::colours::background, 6));
}

// Measures each string with the same embedded fonts the widgets use and compares it with the room
// its box leaves.
TEST_F (EditorShell, HeaderAndStripTextsFitTheirBoxes)
{
    // Every fixed text of the header and the strip fits its box in the embedded typeface, so none
    // is cut to an ellipsis.
    struct Case { const char* text; juce::Font font; float boxWidth; };
    const ui::chain::StripGeometry g { 1068.0f, 50.0f };
    // Room for a module name in one slot: the slot width less 28 for the slot's other content,
    // never below zero, less a further 4.
    const float nameBox = juce::jmax (g.slotWidth() - 28.0f, 0.0f) - 4.0f;
    const auto buttonFont = ui::makeFont (13.0f, ui::bold);

    // Button boxes are given as their layout width less 8 for the button's inner margin.
    std::vector<Case> cases = {
        { "Mastering-Assistent", buttonFont, 196.0f - 8.0f }, { "KI-Brücke · 3 Vorschläge", buttonFont, 196.0f - 8.0f },
        { "Referenz-Player · 4", buttonFont, 196.0f - 8.0f }, { "pegelgleich", buttonFont, 84.0f - 8.0f },
        { "Original", buttonFont, 72.0f - 8.0f },             { "Referenz", buttonFont, 72.0f - 8.0f },
        { "Beide", buttonFont, 58.0f - 8.0f },                { "ANALYZER", ui::makeFont (12.5f, ui::plain), 76.0f },
        { "Mastering-Suite mit Assistent – der letzte Schliff für deinen Song", ui::makeFont (12.0f, ui::italic), 420.0f },
        { "Brannvik Audio", ui::makeFont (38.0f, ui::bold), 260.0f },
    };

    // Every module's display name must fit a slot, so renaming a module is covered here too.
    for (auto* name : moduleDisplayNames)
        cases.push_back ({ name, ui::makeFont (13.0f, ui::bold), nameBox });

    for (const auto& c : cases)
        EXPECT_LE (c.font.getStringWidthFloat (juce::String::fromUTF8 (c.text)), c.boxWidth) << c.text;

    // Text sits inside its line: the embedded face has a real descent, unlike the fallback face.
    const auto font = ui::makeFont (13.0f, ui::bold);
    // A descent above 1 px shows that the embedded face loaded, because the fallback face has
    // almost none.
    EXPECT_GT (font.getDescent(), 1.0f);
    // Each style must resolve to its own typeface. A shared one would mean the bold or italic face
    // failed to load.
    EXPECT_NE (ui::getEditorTypeface (ui::bold), ui::getEditorTypeface (ui::plain));
    EXPECT_NE (ui::getEditorTypeface (ui::italic), ui::getEditorTypeface (ui::plain));
}

TEST_F (EditorShell, NoOverlayIsVisibleAfterConstruction)
{
    // An overlay that was never created is skipped, so this test passes whether overlays are built
    // eagerly or lazily.
    for (auto* overlay : { editor().assistantOverlay.get(), editor().bridgeOverlay.get(), editor().referenceOverlay.get(), editor().curveOverlay.get() })
        if (overlay != nullptr)
        {
            EXPECT_FALSE (overlay->isVisible());
        }
}
