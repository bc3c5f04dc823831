#pragma once

// The editor draws everything on one design canvas of 1100 × 760 units, scaled as a whole.
namespace ui::canvas
{
    constexpr int width = 1100;
    constexpr int height = 760;

    /** Scale of the canvas in a window of the given size: min(width / 1100, height / 760), so a host
        that ignores the aspect ratio never clips the canvas; 0 while a side is 0 or negative (the
        canvas then gets no transform instead of a singular one). */
    inline float scaleForWindow (int windowWidth, int windowHeight)
    {
        if (windowWidth <= 0 || windowHeight <= 0)
            return 0.0f;

        const float sx = (float) windowWidth / (float) width, sy = (float) windowHeight / (float) height;
        return sx < sy ? sx : sy;
    }
} // namespace ui::canvas
