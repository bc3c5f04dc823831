#pragma once

#include "processor/ProcessorFaces.h"
#include "reference/ReferencePlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The mapping between a strip's x and a time in the track, kept apart for tests.
namespace ui::waveform
{
    /** Moves shorter than this many pixels between press and pointer are still a click. */
    inline constexpr float dragThreshold = 4.0f;

    /** (t / duration) · width; 0 without a duration. */
    float timeToX (double t, float width, double duration);

    /** x / width · duration, the width taken as 1 below 2 pixels, clamped to 0 … duration. */
    double xToTime (float x, float width, double duration);

    /** The press has become a loop drag once the pointer moved dragThreshold or more. */
    bool isLoopDrag (float pressX, float x);

    /** "position / length", both rounded to the second alike: a song of 14.6 s that has played
        to its end reads "0:15 / 0:15". */
    juce::String timeText (double position, double duration);

    /** Where the time text stands in a strip of that size: at the top right, 8 px in from the
        right and 6 px down, as wide as the text (at most the strip less 16 px) and as high as
        its font. The play line leaves this area free. */
    juce::Rectangle<float> timeTextBounds (float width, float height, float textWidth, float fontHeight);
} // namespace ui::waveform

// The waveform strip of the active reference track: its peak overview, the loop region and the
// play position with the times. A click seeks, a drag sets the loop region, a double-click clears
// it. It reaches the audio thread only through the player's atomic playback fields.
class ReferenceWaveform : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit ReferenceWaveform (const ProcessorFaces&);
    ~ReferenceWaveform() override;

    /** Shows the track (a private copy of its overview and length); null shows none. */
    void setTrack (const ReferencePlayer::TrackInfo* info);

    /** Repaints when anything the strip shows has changed: the track, its size, the loop region,
        the position's pixel or its time text. Returns whether it repainted. */
    bool repaintIfChanged();

    float timeToX (double t) const;
    double xToTime (float x) const;

    bool hasTrack() const { return ! overview.empty() && durationSeconds > 0.0; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    /** What the strip showed when it last asked for a repaint. */
    struct Shown
    {
        int width = -1, height = -1;
        double loopStart = 0.0, loopEnd = 0.0;
        int positionPixel = 0;
        juce::int64 positionSecond = 0;
        bool operator== (const Shown&) const;
    };

    Shown currentlyShown() const;

    ReferencePlayer& player;
    std::vector<float> overview;
    double durationSeconds = 0.0;
    float pressX = -1.0f;
    bool dragging = false;

    bool trackChanged = true;
    Shown lastShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReferenceWaveform)
};
