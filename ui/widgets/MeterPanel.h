#pragma once

#include "processor/ProcessorFaces.h"
#include "ui/widgets/CachedPicture.h"
#include "ui/widgets/Knob.h"
#include "ui/widgets/MeterBallistics.h"
#include "ui/widgets/PaintBeneath.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <limits>

namespace ui
{
    /** The right-hand column: input and output gain, peak bars with hold, the output loudness
        readings, their reset and the correlation bar. */
    class MeterPanel : public juce::Component
    {
    public:
        explicit MeterPanel (const ProcessorFaces&);

        /** Takes the new peaks, advances the ballistics and repaints the parts whose picture
            changed (each bar, the readings, the correlation bar); once per editor tick. */
        void tick();

        void paint (juce::Graphics&) override;
        void resized() override;

        /** The published loudness values the readings are made from: integrated, momentary,
            short-term, range and true peak. */
        using ReadingValues = std::array<float, 5>;

        /** Not a number, so that it equals no values at all. */
        static ReadingValues notRead()
        {
            const float nan = std::numeric_limits<float>::quiet_NaN();
            return { nan, nan, nan, nan, nan };
        }

        /** What the moving parts of the panel show now. */
        struct Shown
        {
            std::array<meter::BarPicture, 4> bars;
            float correlationEnd = 0.0f;
            ReadingValues values = notRead(); // what the readings were made from
            juce::String readings;       // the loudness texts and the over flag as drawn
        };

        Shown shownNow() const;

        ProcessorFaces faces;
        Knob inputKnob, outputKnob;
        juce::TextButton resetButton;
        meter::PeakBallistics bars[4]; // input left, input right, output left, output right
        float shownCorrelation = 1.0f;
        juce::Rectangle<float> barsArea, loudnessArea, correlationArea;
        Shown shown; // what the last tick asked to paint

    private:
        /** The loudness readings as drawn. */
        struct Readings
        {
            juce::String integrated, momentary, shortTerm, range, truePeak;
            bool over = false;
        };

        static Readings readings (const ReadingValues&);
        ReadingValues readingValues() const;
        float correlationEnd() const;
        juce::Rectangle<float> barColumn (int bar) const;

        /** The rows of the big integrated reading and of the four readings beneath it. */
        juce::Rectangle<float> integratedRow() const;
        juce::Rectangle<float> readingRow (int row) const;

        // What never moves (card, titles, scales, troughs, labels) is kept as a picture together
        // with what lies beneath the panel; the moving parts are drawn on top of it.
        void paintFixed (juce::Graphics&);
        void paintBars (juce::Graphics&);
        void paintLoudness (juce::Graphics&);
        void paintCorrelation (juce::Graphics&);

        CachedPicture fixedPicture;
        OpaqueOverBeneath opaqueOverBeneath { *this }; // the fixed picture holds what lies beneath
    };
} // namespace ui
