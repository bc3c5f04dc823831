/*
 * Draws the active reference track as a strip and turns mouse gestures into seek and loop requests
 * on the player. The free functions in ui::waveform do the mapping between x and time; the member
 * versions wrap them with the current width and the stored duration. setTrack copies the overview
 * and length and flags a change, and repaintIfChanged compares a Shown snapshot with the last one,
 * so a timer calling it often repaints only when a pixel or a shown second moves. The mouse
 * handlers and paint share the player's atomic loopStart, loopEnd, positionSeconds and
 * seekSeconds.
 */
#include "ui/overlays/ReferenceWaveform.h"

#include "ui/overlays/ReferenceFormat.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/Palette.h"

#include <cmath>

namespace
{
    const char* const tooltip = "Klick: an diese Stelle springen \xc2\xb7 Ziehen: Schleife setzen \xc2\xb7 Doppelklick: Schleife l\xc3\xb6schen";

    constexpr double shortestDrawnLoop = 0.05; // seconds; shorter regions are stored but not drawn
    constexpr float amplitudeShare = 0.45f;     // of the height, each side of the middle
    constexpr float loopEdgeWidth = 1.5f;
    constexpr float cornerRadius = 12.0f;
    constexpr float playLineWidth = 2.0f;
    constexpr float playLineClearance = 3.0f;        // around the time text
    const juce::Point<float> timeTextInset { 8.0f, 6.0f }; // from the top right corner
} // namespace

namespace ui::waveform
{
float timeToX (double t, float width, double duration)
{
    // Proportional mapping: t = 30 s of a 120 s track in a 400 px strip gives x = 100. The
    // duration test keeps a missing track from dividing by zero.
    return duration > 0.0 ? (float) (t / duration * width) : 0.0f;
}

double xToTime (float x, float width, double duration)
{
    // A strip under 2 px is treated as 1 px wide, so a zero width never becomes the divisor.
    const double w = width < 2.0f ? 1.0 : (double) width;
    const double t = (double) x / w * duration;

    // Written as a negated comparison so negative times (a pointer left of the strip) and NaN both
    // become 0.
    if (! (t > 0.0))
        return 0.0;

    // A pointer right of the strip clamps to the end: x = 500 in a 400 px strip of 120 s gives 150
    // s, returned as 120 s.
    return std::min (t, duration);
}

bool isLoopDrag (float pressX, float x)
{
    // With the press at 100, a pointer at 103 is still a click, and one at 96 is a drag, since 4
    // px already counts.
    return std::abs (x - pressX) >= dragThreshold;
}

juce::String timeText (double position, double duration)
{
    return ui::formatTime (position) + " / " + ui::formatTime (duration);
}

juce::Rectangle<float> timeTextBounds (float width, float height, float textWidth, float fontHeight)
{
    // The inset is taken off both sides; the max keeps the area at zero size instead of negative
    // in a strip narrower than 16 px.
    const juce::Rectangle<float> area (timeTextInset.x, timeTextInset.y, std::max (0.0f, width - 2.0f * timeTextInset.x),
                                       std::max (0.0f, height - 2.0f * timeTextInset.y));
    // The text box is right-aligned to the inset area: width 300 and text 70 px wide put it at x
    // 222 to 292.
    const float w = std::min (textWidth, area.getWidth());
    return { area.getRight() - w, area.getY(), w, std::min (fontHeight, area.getHeight()) };
}
} // namespace ui::waveform

ReferenceWaveform::ReferenceWaveform (const ProcessorFaces& p)
    : player (p.referencePlayer)
{
    setTooltip (juce::String::fromUTF8 (tooltip));
}

ReferenceWaveform::~ReferenceWaveform() = default;

void ReferenceWaveform::setTrack (const ReferencePlayer::TrackInfo* info)
{
    // Null and a valid track both end with durationSeconds updated below, so hasTrack follows the
    // same call.
    const double newDuration = info != nullptr ? info->durationSeconds : 0.0;

    if (info == nullptr)
    {
        // Keeps a change already pending, and only flags a new one when something was shown
        // before, so clearing an empty strip does not repaint.
        trackChanged = trackChanged || ! overview.empty() || durationSeconds != 0.0;
        overview.clear();
    }
    else if (info->overview != overview || newDuration != durationSeconds)
    {
        // The vectors compare element by element; the copy is taken only when the overview or the
        // length differs.
        trackChanged = true;
        overview = info->overview;
    }

    durationSeconds = newDuration;
}

float ReferenceWaveform::timeToX (double t) const
{
    return ui::waveform::timeToX (t, (float) getWidth(), durationSeconds);
}

double ReferenceWaveform::xToTime (float x) const
{
    return ui::waveform::xToTime (x, (float) getWidth(), durationSeconds);
}

bool ReferenceWaveform::Shown::operator== (const Shown& other) const
{
    return width == other.width && height == other.height && loopStart == other.loopStart && loopEnd == other.loopEnd
           && positionPixel == other.positionPixel && positionSecond == other.positionSecond;
}

ReferenceWaveform::Shown ReferenceWaveform::currentlyShown() const
{
    Shown shown;
    // Size is part of the snapshot, so a resize alone triggers a repaint.
    shown.width = getWidth();
    shown.height = getHeight();

    // Without a track the strip shows its background only, whatever the player's fields say.
    if (! hasTrack())
        return shown;

    const double position = player.positionSeconds.load();
    shown.loopStart = player.loopStart.load();
    shown.loopEnd = player.loopEnd.load();
    // Floored to whole pixels so sub-pixel movement of the play position does not repaint.
    shown.positionPixel = (int) std::floor (timeToX (position));
    // The second counter changes when the time text would, even while the play line stays on the
    // same pixel.
    shown.positionSecond = ui::roundedSeconds (position);
    return shown;
}

bool ReferenceWaveform::repaintIfChanged()
{
    const auto shown = currentlyShown();

    // A changed track repaints even when the snapshot is equal, for example a new song of the same
    // length at the same position.
    if (! trackChanged && shown == lastShown)
        return false;

    trackChanged = false;
    lastShown = shown;
    repaint();
    return true;
}

//==============================================================================
void ReferenceWaveform::mouseDown (const juce::MouseEvent& e)
{
    // Each press starts as a click; mouseDrag turns it into a loop drag once it passes the
    // threshold.
    pressX = (float) e.x;
    dragging = false;
}

void ReferenceWaveform::mouseDrag (const juce::MouseEvent& e)
{
    // Small movements and strips without a track leave the loop untouched.
    if (durationSeconds <= 0.0 || ! ui::waveform::isLoopDrag (pressX, (float) e.x))
        return;

    dragging = true;
    // Min and max keep the start before the end when dragging leftwards; the loop is resent on
    // every drag event.
    player.setLoop (xToTime (std::min ((float) e.x, pressX)), xToTime (std::max ((float) e.x, pressX)));
    repaint();
}

void ReferenceWaveform::mouseUp (const juce::MouseEvent& e)
{
    if (durationSeconds <= 0.0)
        return;

    // A drag starts playback at the beginning of its new loop, a click jumps to the clicked time.
    player.seekSeconds.store (dragging ? player.loopStart.load() : xToTime ((float) e.x));
    dragging = false;
    repaint();
}

void ReferenceWaveform::mouseDoubleClick (const juce::MouseEvent&)
{
    // A 0 to 0 region is never drawn, since paint needs loopEnd above loopStart plus
    // shortestDrawnLoop.
    player.setLoop (0.0, 0.0);
    repaint();
}

//==============================================================================
void ReferenceWaveform::paint (juce::Graphics& g)
{
    namespace colours = ui::colours;
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    ui::drawPlotBackground (g, getLocalBounds().toFloat());

    if (! hasTrack())
        return;

    const double loopStart = player.loopStart.load();
    const double loopEnd = player.loopEnd.load();

    if (loopEnd > loopStart + shortestDrawnLoop)
    {
        const float x0 = timeToX (loopStart);
        const float x1 = timeToX (loopEnd);
        g.setColour (colours::withAlphaFraction (colours::accent, 0.12f));
        g.fillRect (x0, 0.0f, x1 - x0, H);
        g.setColour (colours::withAlphaFraction (colours::accent, 0.7f));
        g.fillRect (x0, 0.0f, loopEdgeWidth, H);
        g.fillRect (x1 - loopEdgeWidth, 0.0f, loopEdgeWidth, H);
    }

    const auto n = overview.size();
    const float mid = H * 0.5f;
    const float amplitude = amplitudeShare * H;
    // The overview points are spread over the full width; a single point gives step 0 and
    // everything stays at x 0.
    const float step = n > 1 ? W / (float) (n - 1) : 0.0f;

    juce::Path outline;
    // hasTrack has just guaranteed a non-empty overview, so index 0 exists.
    outline.startNewSubPath (0.0f, mid - amplitude * overview[0]);

    for (size_t j = 1; j < n; ++j)
        outline.lineTo ((float) j * step, mid - amplitude * overview[j]);

    // The top edge runs left to right and the bottom edge back right to left, closing one shape
    // mirrored about the middle; a value of 1 reaches 0.45 of the height from it.
    for (size_t i = n; i-- > 0;)
        outline.lineTo ((float) i * step, mid + amplitude * overview[i]);

    outline.closeSubPath();
    g.setGradientFill (juce::ColourGradient (colours::withAlphaFraction (colours::titleBlue, 0.8f), 0.0f, mid - amplitude,
                                             colours::withAlphaFraction (colours::blue, 0.5f), 0.0f, mid, true));
    g.fillPath (outline);

    const double position = player.positionSeconds.load();
    const auto font = ui::makeFont (11.5f, ui::bold);
    const auto time = ui::waveform::timeText (position, durationSeconds);
    const auto timeArea = ui::waveform::timeTextBounds (W, H, font.getStringWidthFloat (time), font.getHeight());

    {
        // The play line passes behind the time, which stays readable wherever the song is.
        const juce::Graphics::ScopedSaveState keepClip (g);
        // The clip takes whole pixels, so the expanded text area is rounded outwards before it is
        // excluded.
        g.excludeClipRegion (timeArea.expanded (playLineClearance).getSmallestIntegerContainer());
        g.setColour (colours::white);
        g.fillRect (timeToX (position) - 0.5f * playLineWidth, 0.0f, playLineWidth, H);
    }

    g.setColour (colours::text);
    g.setFont (font);
    // Widening the box to the left inset keeps the right edge and lets the top-right justified
    // text use the strip's width; true shortens text that still does not fit.
    g.drawText (time, timeArea.withLeft (timeTextInset.x), juce::Justification::topRight, true);

    g.setColour (colours::border);
    // The half-pixel offset centres the 1 px border on pixel rows, so it is not blurred over two.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, W - 1.0f), std::max (0.0f, H - 1.0f), cornerRadius, 1.0f);
}
