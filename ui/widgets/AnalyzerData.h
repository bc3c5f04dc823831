#pragma once

#include "processor/ProcessorFaces.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace ui
{
    /** One display step of a spectrum bin: a fast rise (70 % of the way per update) and a fall of at
        most 1.6 dB per update (about 48 dB per second at 33 ms). */
    inline float easeSpectrumLevel (float old, float target)
    {
        return old < target ? old + 0.7f * (target - old) : juce::jmax (old - 1.6f, target);
    }

    /** The editor's reader of the processor's two analyser rings: the selected module's input
        ("Pre") and output ("Post") as smoothed, tilted 2048-bin dB spectra, updated once per editor
        tick and shared by every panel. Message thread only; allocates only in the constructor and
        when a cleared spectrum starts again. */
    class AnalyzerData
    {
    public:
        static constexpr int fftOrder = 12;
        static constexpr int fftSize = 1 << fftOrder; // 4096
        static constexpr int binCount = fftSize / 2;  // 2048

        explicit AnalyzerData (const ProcessorFaces&);

        /** Pulls both rings (always, so they never fill up) and recomputes the spectra the
            parameter "analyzer" asks for (0 Aus, 1 Pre, 2 Post, 3 Beide); the others are emptied.
            A spectrum that has come to rest on a window of zeros is left as it is while the window
            stays zero: another step would give exactly the same levels. */
        void update();

        /** One spectrum step of a window into a spectrum of 2048 levels in dB (bin b at b·fs/4096),
            tilted by +4.5 dB per octave around 1 kHz and eased per bin. Returns whether any level
            changed. */
        bool computeSpectrum (const std::vector<float>& window, std::vector<float>& spectrum);

        /** The level in dB of the band lo … hi Hz: the interpolated spectrum for a band narrower
            than one bin, else the loudest bin in it; −200 when the spectrum is empty or the band
            starts above half the sample rate. */
        float bandLevel (double lo, double hi, bool post) const;

        std::vector<float> preWindow, postWindow;
        std::vector<float> preSpectrum, postSpectrum;

        /** How many spectrum steps update() has computed (each one an FFT). */
        int computedSteps = 0;

    private:
        /** A spectrum's fixed point: its last step took a window of zeros at this rate and
            changed nothing. */
        struct Rest
        {
            bool resting = false;
            double rate = 0.0;
        };

        void step (const std::vector<float>& window, std::vector<float>& spectrum, Rest&);
        double sampleRate() const;

        ProcessorFaces faces;
        const std::atomic<float>* modeValue = nullptr;
        Rest preRest, postRest;
        juce::dsp::FFT fft { fftOrder };
        std::vector<float> fftBuffer;
        std::vector<float> hannWindow;
    };
} // namespace ui
