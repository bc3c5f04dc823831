#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui
{
    /** Style flags of makeFont. */
    enum FontStyle
    {
        plain = 0,
        bold = 1,
        italic = 2
    };

    /** The editor's typeface at height size × 1.02 with the style flags (plain, bold, italic).
        Every text of the user interface uses it. */
    juce::Font makeFont (float size, int style);

    /** The typeface behind makeFont for a style: "Segoe UI" where the system has it (Windows),
        elsewhere the humanist sans embedded in the program, so the editor looks the same on every
        machine. Null only when no embedded face could be loaded. */
    juce::Typeface::Ptr getEditorTypeface (int style);
} // namespace ui
