/*
 * Draws text in a given font, moving characters from 0x2190 to 0x21FF inclusive into a separate
 * symbol face. Text without such characters, or a font whose face is the one named Segoe UI, takes
 * the plain drawText or drawFittedText path. Otherwise the text is split into runs that alternate
 * between the two fonts, laid out as an AttributedString and drawn clipped to the area.
 */
#include "ui/widgets/SymbolText.h"

namespace ui
{
namespace
{
    constexpr const char* symbolFace = "DejaVu Sans";

    bool usesSystemSegoeUi (const juce::Font& font) { return font.getTypefaceName() == "Segoe UI"; }

    bool containsFallbackCharacter (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (needsSymbolFallback (*p))
                return true;

        return false;
    }
} // namespace

bool needsSymbolFallback (juce::juce_wchar c)
{
    return c >= 0x2190 && c <= 0x21ff;
}

void drawTextWithSymbols (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour, juce::Rectangle<float> area,
                          juce::Justification justification, int maxLines, float minimumHorizontalScale)
{
    if (usesSystemSegoeUi (font) || ! containsFallbackCharacter (text))
    {
        g.setColour (colour);
        g.setFont (font);

        if (maxLines <= 1)
            g.drawText (text, area, justification, true);
        else
            g.drawFittedText (text, area.toNearestInt(), justification, maxLines, minimumHorizontalScale);

        return;
    }

    // The symbol font keeps the caller's height and style flags so its runs match in size and
    // weight.
    const auto symbolFont = juce::Font (symbolFace, font.getHeight(), font.getStyleFlags());
    juce::AttributedString attributed;
    attributed.setJustification (justification);
    attributed.setWordWrap (maxLines <= 1 ? juce::AttributedString::none : juce::AttributedString::byWord);

    // Runs of plain text and of symbols, each in its own face.
    juce::String run;
    bool runIsSymbol = false;

    // flush appends the pending run in its face and empties it; the call after the loop keeps the
    // last run from being lost.
    const auto flush = [&]
    {
        if (run.isNotEmpty())
            attributed.append (run, runIsSymbol ? symbolFont : font, colour);

        run.clear();
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const bool symbol = needsSymbolFallback (*p);

        // A face change ends the run: "A→B" gives "A" in font, "→" in the symbol face and "B" in
        // font. A leading symbol first flushes an empty run, which appends nothing.
        if (symbol != runIsSymbol)
        {
            flush();
            runIsSymbol = symbol;
        }

        run += *p;
    }

    flush();

    juce::TextLayout layout;
    // The layout wraps at the area's width, matching where it is drawn.
    layout.createLayout (attributed, area.getWidth());

    const juce::Graphics::ScopedSaveState saved (g);
    // The clip keeps glyphs inside the area, as the plain path's clipped drawText does; the saved
    // state removes it on return.
    g.reduceClipRegion (area.getSmallestIntegerContainer());
    layout.draw (g, area);
}
} // namespace ui
