/*
 * Keeps one off-screen image of a paint callback at the context's physical pixel scale and draws
 * it back scaled to logical size. It repaints into the image only when the area, scale, key or
 * opacity differs, so callers must change the key whenever paint would draw something else.
 */
#include "ui/widgets/CachedPicture.h"

namespace ui
{
void CachedPicture::draw (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t key, bool opaque,
                          const std::function<void (juce::Graphics&)>& paint)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // A context without a usable scale (or one so large the picture would cost more than it saves)
    // draws directly.
    if (! (scale > 0.0f) || scale > 8.0f || area.isEmpty())
    {
        paint (g);
        return;
    }

    if (! picture.isValid() || pictureScale != scale || pictureArea != area || pictureKey != key || pictureOpaque != opaque)
    {
        // Example: a 100×50 area at scale 2 becomes a 200×100 image. An opaque image is not
        // cleared first, so paint must cover all of it.
        picture = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, juce::roundToInt ((float) area.getWidth() * scale),
                               juce::roundToInt ((float) area.getHeight() * scale), ! opaque);
        juce::Graphics pictureGraphics (picture);
        // Shifting by the area's origin and then scaling maps the area's top-left to image pixel
        // 0,0 at physical resolution.
        pictureGraphics.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (scale));
        paint (pictureGraphics);
        pictureArea = area;
        pictureScale = scale;
        pictureKey = key;
        pictureOpaque = opaque;
    }

    // The inverse transform: shrink by 1/scale, then place the image at the area's origin.
    g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / scale).translated ((float) area.getX(), (float) area.getY()));
}
} // namespace ui
