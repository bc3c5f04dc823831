/*
 * Checks the fallback for symbols the editor face lacks: needsSymbolFallback decides per code
 * point, and drawTextWithSymbols must draw those characters in a face that has them while drawing
 * all other text pixel for pixel as plain JUCE calls would. Each test renders through draw into
 * identical fresh images and compares them with same, so any difference in face, position or
 * clipping fails the check.
 */
#include "ui/widgets/Fonts.h"
#include "ui/widgets/SymbolText.h"

#include <gtest/gtest.h>

namespace
{
    /** White text on black, 200 × 40. */
    juce::Image draw (const std::function<void (juce::Graphics&)>& painter)
    {
        // Clearing the RGB image leaves it black, and every picture in these tests comes from
        // here, so compared images always share size and background.
        juce::Image image (juce::Image::RGB, 200, 40, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        painter (g);
        return image;
    }

    // Only a's size is read; this holds because both images always come from draw and so are 200 ×
    // 40.
    bool same (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    // A 4 px inset on every side of the 200 × 40 image, shared by the helper and the direct
    // drawings so their layouts line up.
    const juce::Rectangle<float> symbolArea { 4.0f, 4.0f, 192.0f, 32.0f };
} // namespace

TEST (SymbolText, ArrowsMissingFromTheEditorFaceComeFromAFaceThatHasThem)
{
    EXPECT_TRUE (ui::needsSymbolFallback (0x2192));
    EXPECT_TRUE (ui::needsSymbolFallback (0x2190));
    EXPECT_FALSE (ui::needsSymbolFallback ('a'));
    EXPECT_FALSE (ui::needsSymbolFallback (0x2013)); // the en dash is in the editor face
    EXPECT_FALSE (ui::needsSymbolFallback (0x00fc));

    const auto font = ui::makeFont (14.0f, ui::plain);
    // The arrow, built from its UTF-8 bytes.
    const auto arrow = juce::String::fromUTF8 ("\xe2\x86\x92");

    const auto withFallback = draw ([&] (juce::Graphics& g) { ui::drawTextWithSymbols (g, arrow, font, juce::Colours::white, symbolArea, juce::Justification::centredLeft); });
    const auto plain = draw ([&] (juce::Graphics& g)
    {
        g.setFont (font);
        g.drawText (arrow, symbolArea, juce::Justification::centredLeft, true);
    });
    // The expected picture: the same string drawn directly in DejaVu Sans at the editor font's
    // height, so the helper must switch to exactly that face and size for the symbol.
    const auto symbolFace = draw ([&] (juce::Graphics& g)
    {
        g.setFont (juce::Font ("DejaVu Sans", font.getHeight(), juce::Font::plain));
        g.drawText (arrow, symbolArea, juce::Justification::centredLeft, true);
    });

    EXPECT_FALSE (same (withFallback, plain)) << "the editor face draws its empty box";
    EXPECT_TRUE (same (withFallback, symbolFace));
}

TEST (SymbolText, TextWithoutSymbolsIsDrawnExactlyAsBefore)
{
    const auto font = ui::makeFont (12.0f, ui::italic);
    const auto text = juce::String::fromUTF8 ("„Mehr Luft in den Höhen“ – über eine lange Zeile, die nicht passt und gekürzt wird");

    struct Case { int lines; float scale; };
    for (const auto c : { Case { 1, 0.0f }, Case { 2, 1.0f }, Case { 3, 0.7f } })
    {
        const auto helper = draw ([&] (juce::Graphics& g) { ui::drawTextWithSymbols (g, text, font, juce::Colours::white, symbolArea, juce::Justification::topLeft, c.lines, c.scale); });
        const auto direct = draw ([&] (juce::Graphics& g)
        {
            g.setFont (font);

            // Mirrors both paths the helper must take: one line goes through drawText with an
            // ellipsis, more lines through drawFittedText on the area rounded to whole pixels with
            // the case's minimum horizontal scale.
            if (c.lines == 1)
                g.drawText (text, symbolArea, juce::Justification::topLeft, true);
            else
                g.drawFittedText (text, symbolArea.toNearestInt(), juce::Justification::topLeft, c.lines, c.scale);
        });

        EXPECT_TRUE (same (helper, direct)) << c.lines;
    }
}
