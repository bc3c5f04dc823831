#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// The meter panel's arithmetic as plain functions: the bar scale, the peak ballistics with hold,
// the correlation easing and the reading texts.
namespace ui::meter
{
    constexpr float floorDb = -48.0f;
    constexpr float topDb = 3.0f;
    constexpr int holdTicks = 50;            // 1.65 s at 33 ms
    constexpr float peakFall = 0.86f;        // per tick, −1.31 dB
    constexpr float holdFall = 0.93f;        // per tick once the hold has run out
    constexpr float correlationEasing = 0.2f;

    /** y of a linear level on the −48 … +3 dBFS bar scale in an area from y to y + h. */
    inline float levelToY (float level, float y, float h)
    {
        const float db = level > 0.0f ? juce::jlimit (floorDb, topDb, 20.0f * std::log10 (level)) : floorDb;
        return y + h - (db - floorDb) / (topDb - floorDb) * h;
    }

    /** One bar's shown level and held peak, advanced once per tick with the newly taken peak. */
    struct PeakBallistics
    {
        float shown = 0.0f;
        float hold = 0.0f;
        int ticksLeft = 0;

        void step (float peak)
        {
            shown = peak > shown ? peak : shown * peakFall;

            if (peak >= hold)
            {
                hold = peak;
                ticksLeft = holdTicks;
            }
            else if (--ticksLeft < 0)
            {
                hold *= holdFall;
            }
        }
    };

    /** Where a bar's picture stands: the top of its fill, its hold line and whether that line
        shows clipping. Two ticks with equal pictures draw the same pixels, so a bar whose picture
        did not change needs no repaint. */
    struct BarPicture
    {
        float top = 0.0f, holdY = 0.0f;
        bool over = false;

        bool operator== (const BarPicture& other) const { return top == other.top && holdY == other.holdY && over == other.over; }
        bool operator!= (const BarPicture& other) const { return ! operator== (other); }
    };

    /** The picture of a bar drawn in an area from y to y + h. */
    inline BarPicture barPicture (const PeakBallistics& bar, float y, float h)
    {
        return { juce::jmin (levelToY (bar.shown, y, h), y + h), levelToY (bar.hold, y, h), bar.hold > 1.0f };
    }

    inline float easeCorrelation (float shown, float measured)
    {
        return shown + correlationEasing * (measured - shown);
    }

    /** "–" at or below −69.9, else one decimal. */
    inline juce::String formatLoudness (float lufs)
    {
        return lufs <= -69.9f ? juce::String::fromUTF8 ("\xe2\x80\x93") : juce::String (lufs, 1);
    }

    /** "–" at or below −119, else one decimal. */
    inline juce::String formatTruePeak (float dbtp)
    {
        return dbtp <= -119.0f ? juce::String::fromUTF8 ("\xe2\x80\x93") : juce::String (dbtp, 1);
    }

    inline bool isTruePeakOver (float dbtp) { return dbtp > -0.05f; }
} // namespace ui::meter
