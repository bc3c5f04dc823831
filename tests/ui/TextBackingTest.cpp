/*
 * Tests the text-backing helpers: singleLineBounds must predict where drawText puts a single line,
 * and drawTextWithBacking, whose backing rectangle comes from textBackingBounds of those bounds,
 * must hide a curve drawn earlier behind the letters while the curve still shows beside them. The
 * second test reads the rendered pixels, so it depends on the backing being drawn after the curve
 * and before the text.
 */
#include "ui/EditorHarness.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/TextBacking.h"

#include <gtest/gtest.h>

TEST (TextBacking, ALineLandsWhereDrawTextPutsIt)
{
    const auto font = ui::makeFont (12.0f, ui::plain);
    const auto text = juce::String ("Dein Master jetzt");
    // Expected rectangles come from the font's own measurements; with the area spanning x 10…310
    // and y 20…60, centring gives x = 160 − width / 2 and y = 40 − height / 2, bottom gives y = 60
    // − height.
    const float width = font.getStringWidthFloat (text), height = font.getHeight();
    const juce::Rectangle<float> area (10.0f, 20.0f, 300.0f, 40.0f);

    struct Case { const char* name; juce::Justification justification; juce::Rectangle<float> expected; };
    const Case cases[] = {
        { "left", juce::Justification::centredLeft, { 10.0f, 40.0f - 0.5f * height, width, height } },
        { "centred", juce::Justification::centred, { 160.0f - 0.5f * width, 40.0f - 0.5f * height, width, height } },
        { "right", juce::Justification::centredRight, { 310.0f - width, 40.0f - 0.5f * height, width, height } },
        { "bottom", juce::Justification::centredBottom, { 160.0f - 0.5f * width, 60.0f - height, width, height } },
    };

    for (const auto& c : cases)
    {
        // Each coordinate is compared with a 0.01 px tolerance to allow for float rounding.
        const auto bounds = ui::singleLineBounds (text, font, area, c.justification);
        EXPECT_NEAR (bounds.getX(), c.expected.getX(), 0.01f) << c.name;
        EXPECT_NEAR (bounds.getY(), c.expected.getY(), 0.01f) << c.name;
        EXPECT_NEAR (bounds.getWidth(), c.expected.getWidth(), 0.01f) << c.name;
        EXPECT_NEAR (bounds.getHeight(), c.expected.getHeight(), 0.01f) << c.name;
    }

    // Too long for its area: no wider than the area, where the ellipsis ends it.
    EXPECT_EQ (ui::singleLineBounds (text, font, area.withWidth (40.0f), juce::Justification::centred).getWidth(), 40.0f);
}

TEST (TextBacking, ACurveDrawnBeforeRunsBehindTheTextAndOnBesideIt)
{
    // A thick curve right through the middle of a legend entry.
    struct CurveUnderText : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (ui::colours::plotTop);
            g.setColour (ui::colours::accent);
            // A 3 px band over rows 26…28 across the full width, painted before the text so the
            // backing has to cover it.
            g.fillRect (0, curveY - 1, getWidth(), 3);
            ui::drawTextWithBacking (g, text, font, ui::colours::warning, area, juce::Justification::centredLeft);
        }

        const juce::Font font = ui::makeFont (11.0f, ui::plain);
        const juce::String text { "Eigene Kurve" };
        // The area spans y 20…34 and the line is centred vertically, so the curve at y 27 runs
        // through the middle of the letters.
        const juce::Rectangle<float> area { 40.0f, 20.0f, 200.0f, 14.0f };
        const int curveY = 27;
    } view;

    view.setSize (320, 60);
    const auto image = ui_test::renderAndSave (view, "text-backing");
    // Recomputed from the same helpers and values the paint uses, so the scanned rectangle matches
    // the drawn backing.
    const auto backing = ui::textBackingBounds (ui::singleLineBounds (view.text, view.font, view.area, juce::Justification::centredLeft))
                             .toNearestInt();
    int curveBehind = 0, letters = 0;

    // The scan stays 1 row and 2 columns inside each edge to allow for rounding the backing to
    // whole pixels.
    for (int y = backing.getY() + 1; y < backing.getBottom() - 1; ++y)
        for (int x = backing.getX() + 2; x < backing.getRight() - 2; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // A pixel counts as curve within distance 50 of the accent and as letters within 60 of
            // the warning colour.
            curveBehind += ui_test::colourDistance (c, ui::colours::accent) < 50 ? 1 : 0;
            letters += ui_test::colourDistance (c, ui::colours::warning) < 60 ? 1 : 0;
        }

    EXPECT_EQ (curveBehind, 0) << "the curve shows through the backing";
    EXPECT_GT (letters, 30) << "the letters in their colour";
    // 3 px outside either side of the backing, on the curve's row, the accent must still show
    // within tolerance 2.
    EXPECT_TRUE (ui_test::pixelNear (image, backing.getX() - 3, view.curveY, ui::colours::accent, 2)) << "the curve before the text";
    EXPECT_TRUE (ui_test::pixelNear (image, backing.getRight() + 3, view.curveY, ui::colours::accent, 2)) << "and after it";
    // Just inside the backing's left edge the curve row must read as the backing colour laid over
    // the accent, within tolerance 6.
    EXPECT_TRUE (ui_test::pixelNear (image, backing.getX() + 1, view.curveY, ui::colours::accent.overlaidWith (ui::colours::textBacking), 6))
        << "the backing's colour where the curve passes";
}
