/*
 * Picks the editor's typeface and builds fonts from it. On Windows, where Segoe UI is installed,
 * that system face is used. Elsewhere one of three faces is loaded once from the program's
 * embedded resources and kept for the whole process. getEditorTypeface picks a face by the style
 * flags, and makeFont wraps it in a font 1.02 times the asked height, falling back to the default
 * font when no face loaded.
 */
#include "ui/widgets/Fonts.h"

#include "GlanzwerkBinaryData.h"

namespace ui
{
namespace
{
    // Walks the resource table and builds a typeface from the first entry whose original file name
    // matches exactly; gives null when no name matches or that entry's data is missing.
    juce::Typeface::Ptr loadEmbedded (const char* originalFileName)
    {
        for (int i = 0; i < GlanzwerkBinaryData::namedResourceListSize; ++i)
        {
            if (juce::String (GlanzwerkBinaryData::originalFilenames[i]) != originalFileName)
                continue;

            int size = 0;

            if (auto* data = GlanzwerkBinaryData::getNamedResource (GlanzwerkBinaryData::namedResourceList[i], size))
                return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        }

        return nullptr;
    }

    // Loaded once per process and shared by every editor; the typefaces are reference-counted,
    // so fonts handed out stay valid even after the last editor closed.
    struct EmbeddedFaces
    {
        juce::Typeface::Ptr regular = loadEmbedded ("OpenSans-Regular.ttf");
        juce::Typeface::Ptr bold = loadEmbedded ("OpenSans-Bold.ttf");
        juce::Typeface::Ptr italic = loadEmbedded ("OpenSans-Italic.ttf");
    };

    const EmbeddedFaces& embeddedFaces()
    {
        // A function-local static is built on the first call and is thread-safe to initialise, so
        // the resources are parsed only once.
        static const EmbeddedFaces faces;
        return faces;
    }

    bool systemHasSegoeUi()
    {
       #if JUCE_WINDOWS
        // Listing every installed typeface name is costly, so the answer is kept after the first
        // call.
        static const bool hasIt = juce::Font::findAllTypefaceNames().contains ("Segoe UI");
        return hasIt;
       #else
        return false;
       #endif
    }
} // namespace

juce::Typeface::Ptr getEditorTypeface (int style)
{
    if (systemHasSegoeUi())
        return juce::Typeface::createSystemTypefaceFor (juce::Font ("Segoe UI", 12.0f, style));

    const auto& faces = embeddedFaces();

    // Bold is checked before italic: bold | italic (3) gives the bold face, since no bold italic
    // face is loaded.
    if ((style & bold) != 0)
        return faces.bold;

    if ((style & italic) != 0)
        return faces.italic;

    return faces.regular;
}

juce::Font makeFont (float size, int style)
{
    if (systemHasSegoeUi())
        return juce::Font ("Segoe UI", size * 1.02f, style);

    // A null face, from a resource that was not found, falls through to the default font with the
    // style flags.
    if (auto face = getEditorTypeface (style))
        return juce::Font (face).withHeight (size * 1.02f);

    return juce::Font (size * 1.02f, style);
}
} // namespace ui
