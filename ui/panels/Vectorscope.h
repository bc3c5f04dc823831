#pragma once

#include "processor/ProcessorFaces.h"
#include "ui/widgets/CachedPicture.h"
#include "ui/widgets/PaintBeneath.h"
#include "ui/widgets/ShownKey.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ui
{
    /** Samples below this peak are not blown up: silence and faint noise stay at the centre. */
    constexpr float vectorscopePeakFloor = 0.05f;

    /** Scale from sample to pixels: a mono pair at the windows' peak (at least the floor) lands
        radius px from the centre, at the end of the M axis, and no pair within the peak lands
        farther out; a one-channel sample at the peak lies at 0.71 × radius on its diagonal. */
    float vectorscopeScale (const std::vector<float>& left, const std::vector<float>& right, float radius);

    /** Where a sample pair is drawn: mid (l + r) upwards, side (l − r) to the left, so a left-only
        signal lies on the upper-left diagonal labelled "L" and a right-only one on the upper-right
        "R" diagonal; mono lies on the vertical M axis. */
    juce::Point<float> vectorscopeDot (float left, float right, juce::Point<float> centre, float scale);

} // namespace ui

/** A Lissajous picture of the final stereo output: the newest 2048 sample pairs of the
    processor's vectorscope ring as dots on a rotated left/right grid, scaled to their peak. */
class Vectorscope : public juce::Component
{
public:
    static constexpr int windowLength = 2048;

    explicit Vectorscope (const ProcessorFaces&);

    /** Takes every pair waiting in the ring into the windows and repaints when they changed.
        Message thread only; it never allocates. */
    void refresh();

    void paint (juce::Graphics&) override;

    ProcessorFaces faces;
    std::vector<float> left, right; // newest pairs, oldest first

private:
    ui::ShownState shown;
    ui::CachedPicture backdrop; // what lies beneath, background, cross and letters
    ui::OpaqueOverBeneath opaqueOverBeneath { *this }; // the cached backdrop holds what lies beneath

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vectorscope)
};
