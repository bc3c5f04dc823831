/*
 * Turns the two analyser rings into per-bin dB spectra for the panels. update reads the mode
 * parameter, drains both rings into their fixed windows, then runs step for each side the mode
 * selects. step skips a spectrum that rests on silence and otherwise calls computeSpectrum, which
 * windows, transforms, converts to tilted dB and eases each bin toward its target. bandLevel reads
 * whatever the last update left, so a side that was emptied reports −200.
 */
#include "ui/widgets/AnalyzerData.h"
#include "processor/AnalyserFeeds.h"

#include <algorithm>
#include <cmath>

namespace ui
{
AnalyzerData::AnalyzerData (const ProcessorFaces& p)
    : preWindow ((size_t) fftSize, 0.0f),
      postWindow ((size_t) fftSize, 0.0f),
      faces (p),
      modeValue (faces.apvts.getRawParameterValue ("analyzer")),
      fftBuffer ((size_t) (2 * fftSize), 0.0f),
      hannWindow ((size_t) fftSize)
{
    // Symmetric Hann over fftSize points: dividing by fftSize − 1 makes both the first and the
    // last coefficient zero.
    for (int i = 0; i < fftSize; ++i)
        hannWindow[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) (fftSize - 1));

    // Reserved here so that the first resize to binCount in computeSpectrum fits in this capacity.
    preSpectrum.reserve ((size_t) binCount);
    postSpectrum.reserve ((size_t) binCount);
}

double AnalyzerData::sampleRate() const
{
    const double fs = faces.apvts.processor.getSampleRate();
    // Before the host sets a rate, getSampleRate gives 0; falling back to 48 kHz keeps bin
    // frequencies and the log2 tilt finite.
    return fs > 0.0 ? fs : 48000.0;
}

void AnalyzerData::update()
{
    // A missing parameter counts as mode 0, so both spectra are emptied.
    const int mode = modeValue != nullptr ? (int) modeValue->load() : 0;

    // Both rings are drained whatever the mode.
    faces.feeds.analyserPreFifo.pull (preWindow);
    faces.feeds.analyserPostFifo.pull (postWindow);

    if (mode == 1 || mode == 3)
        step (preWindow, preSpectrum, preRest);
    else
    {
        // The Rest is dropped as well, so when this side is switched back on its first step runs
        // even on silence.
        preSpectrum.clear();
        preRest = {};
    }

    if (mode == 2 || mode == 3)
        step (postWindow, postSpectrum, postRest);
    else
    {
        postSpectrum.clear();
        postRest = {};
    }
}

void AnalyzerData::step (const std::vector<float>& window, std::vector<float>& spectrum, Rest& rest)
{
    // In silence the eased levels sink to the floor and then stay: the FFT of zeros would only
    // give that floor again.
    const bool zeros = std::all_of (window.begin(), window.end(), [] (float x) { return x == 0.0f; });
    const double rate = sampleRate();

    // A rest is trusted only at the rate it was reached, because a new rate moves every bin's
    // frequency and therefore its tilt.
    if (zeros && rest.resting && rest.rate == rate)
        return;

    ++computedSteps;
    const bool changed = computeSpectrum (window, spectrum);
    // Resting is set only when a window of zeros changed no bin, that is once every eased level
    // has sunk onto its floor target.
    rest = { zeros && ! changed, rate };
}

bool AnalyzerData::computeSpectrum (const std::vector<float>& window, std::vector<float>& spectrum)
{
    bool changed = false;

    if ((int) spectrum.size() != binCount)
    {
        // New bins start at −200 and climb 70 % of the way to their target per update.
        spectrum.resize ((size_t) binCount, -200.0f);
        changed = true;
    }

    std::fill (fftBuffer.begin(), fftBuffer.end(), 0.0f);

    // A window shorter than fftSize leaves zeros at the end; the buffer is twice fftSize, as the
    // frequency-only transform needs.
    for (int i = 0; i < fftSize && i < (int) window.size(); ++i)
        fftBuffer[(size_t) i] = hannWindow[(size_t) i] * window[(size_t) i];

    fft.performFrequencyOnlyForwardTransform (fftBuffer.data());

    const double fs = sampleRate();

    // Bin 0 is skipped because f = 0 would give log2(0); it keeps its −200.
    for (int b = 1; b < binCount; ++b)
    {
        const float magnitude = fftBuffer[(size_t) b];
        // With a Hann window, a full-scale sine gives a peak magnitude of about fftSize/4 = 1024,
        // so it reads near 0 dB.
        const float level = magnitude > 0.0f ? juce::jmax (20.0f * std::log10 (magnitude * (1.0f / 1024.0f)), -200.0f) : -200.0f;
        const double f = b * fs / fftSize;
        // Tilt example at 48 kHz: bin 171 is about 2004 Hz and gets +4.5 dB; 250 Hz gets −9 dB.
        const float target = level + 4.5f * (float) std::log2 (f / 1000.0);

        const float eased = easeSpectrumLevel (spectrum[(size_t) b], target);
        changed = changed || eased != spectrum[(size_t) b];
        spectrum[(size_t) b] = eased;
    }

    return changed;
}

float AnalyzerData::bandLevel (double lo, double hi, bool post) const
{
    const auto& spectrum = post ? postSpectrum : preSpectrum;

    if (spectrum.empty())
        return -200.0f;

    const double fs = sampleRate();

    if (lo > fs / 2.0)
        return -200.0f;

    const double width = fs / fftSize;
    // At 48 kHz one bin is 11.72 Hz wide. last is 2046, so i + 1 never passes 2047.
    const double blo = lo / width, bhi = hi / width;
    const int last = (int) spectrum.size() - 2;

    if (bhi - blo < 1.0)
    {
        // Example: 100 … 105 Hz gives blo 8.53 and bhi 8.96, so c is 8.75 and the result is
        // 0.25·s[8] + 0.75·s[9].
        const double c = juce::jlimit (1.0, (double) last, (blo + bhi) / 2.0);
        const int i = (int) std::floor (c);
        const double frac = c - i;
        return (float) ((1.0 - frac) * spectrum[(size_t) i] + frac * spectrum[(size_t) juce::jmin (i + 1, last + 1)]);
    }

    const int first = juce::jmax (1, (int) std::floor (blo));
    const int end = juce::jmin (last, (int) std::floor (bhi));
    float loudest = -200.0f;
    bool any = false;

    for (int b = first; b <= end; ++b)
    {
        loudest = any ? juce::jmax (loudest, spectrum[(size_t) b]) : spectrum[(size_t) b];
        any = true;
    }

    // any stays false when first > end, for example when blo floors to 2048 at lo = fs/2.
    return any ? loudest : -200.0f;
}
} // namespace ui
