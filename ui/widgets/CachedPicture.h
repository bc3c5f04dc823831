#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace ui
{
    // A drawing that rarely changes (a canvas, a plot's background and grid), kept as a picture at
    // the screen's pixel scale and drawn again only when its area, that scale or the caller's key
    // changes. At scale 1 drawing it is a plain copy of pixels, far cheaper in the software renderer
    // than gradients, rounded corners and text.
    class CachedPicture
    {
    public:
        /** Draws `paint`'s drawing of `area` (in g's coordinates), from the kept picture when it was
            made for this area, pixel scale and key. An opaque picture must cover its whole area. */
        void draw (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t key, bool opaque,
                   const std::function<void (juce::Graphics&)>& paint);

        /** The next draw paints afresh. */
        void invalidate() { picture = {}; }

    private:
        juce::Image picture;
        juce::Rectangle<int> pictureArea;
        float pictureScale = 0.0f;
        std::uint64_t pictureKey = 0;
        bool pictureOpaque = false;
    };
} // namespace ui
