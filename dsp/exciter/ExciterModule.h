#pragma once

#include "dsp/Crossover.h"
#include "ExciterHarmonics.h"
#include "HalfBandOversampler.h"

// Saturation curves of the exciter (the choice index of each band's mode), each with curve(0) = 0:
// 0 "Röhre" tanh(x + 0.25) − 0.24491866 (asymmetric: even and odd harmonics), 1 "Band" x/√(1 + x²),
// 2 "Warm" tanh(x), 3 "Kristall" x/(1 + |x|^6)^(1/6) (symmetric: odd harmonics only).
// Indices outside 0 … 3 are clamped.
double exciterCurve (int mode, double x) noexcept;

// The same curves as process runs them: tanh and the cube root inline (see dsp/FastMath.h), within
// 1e-15 of exciterCurve; the tube curve's offset is the inline tanh(0.25), so curve(0) is exactly 0
// (a rounded offset would leave a tiny step that the DC blocker lets through).
double exciterCurveInline (int mode, double x) noexcept;

// Adds harmonics per crossover band. The signal runs at twice the rate through a half-band
// polyphase IIR oversampler; each driven band goes into its saturation curve, is matched to the
// clean band's level and only the difference between the two (the generated harmonics) is kept,
// freed of DC by an 8 Hz blocker and mixed onto the clean bands, so the band's own signal keeps
// its level and polarity at any drive. With every drive at 0 or with mix 0 the output is the
// input through the crossover all-pass and the two oversampling filters.
//
// Construction allocates the oversampler's buffer; prepare and process never allocate. The
// oversampler holds 512 input samples per pass, so process works through longer calls in pieces
// of 512. Until prepare has run, process leaves the audio untouched. Audio thread only.
//
// Not copyable (the oversampler is not), but movable.
struct ExciterModule
{
    static constexpr int maxBands = Crossover::maxBands;
    static constexpr int maxSamplesPerPass = 512;

    HalfBandOversampler oversampling;       // one 2× stage, both channels
    Crossover crossover;                    // runs at twice the sample rate
    float drive[maxBands] {};               // 0 … 1 per band: 0 … 30 dB into the curve
    int mode[maxBands] {};                  // 0 … 3 per band, see exciterCurve
    double dcPreviousInput[2] {};           // DC blocker per channel, left then right
    double dcPreviousOutput[2] {};
    double dcBlockCoef = 0.999;             // about 8 Hz at the oversampled rate after prepare
    float mix = 1.0f;                       // 0 … 1, amount of the harmonics added
    // Drive, harmonics weight and mix as the bands use them: they glide to the settings in time,
    // held still they equal them exactly. The first settings after prepare or reset apply at once.
    double driveNow[maxBands] {};
    double weightNow[maxBands] {};
    double mixNow = 1.0;
    double settingsGlidePerSample = 0.0;    // 1 / (glide time · oversampled rate)
    bool settingsFresh = true;
    // Drive and weight glide a step at every driveGlideStep oversampled samples of the stream
    // (counted from reset), so how the stream is cut into calls never changes the output.
    static constexpr int driveGlideStep = Crossover::runBlockSize;
    int driveGlidePhase = 0;
    bool prepared = false;

    ExciterLevelMatch match[maxBands];      // per band, see ExciterHarmonics.h
    double matchCoef = 0.999;               // one smoothing stage, 10 ms once prepared
    // The band work in its wide form (false: the plain form); both forms give the same bits.
    bool wideHarmonics = true;

    ExciterModule();

    // Sets the rate (Hz): resets the oversampler, runs the crossover at twice the rate and clears
    // the DC blockers. No allocation.
    void prepare (double sampleRate);

    // Clears the oversampler, crossover and DC-blocker memory; no allocation.
    void reset() noexcept;

    // Once per chunk: band count (1 … 4), split points (Hz, lowest first), per band the drive in
    // percent (0 … 100) and the curve index (0 … 3), and the mix in percent (0 … 100); all clamped.
    void setParameters (int bandCount, const float splitsHz[Crossover::maxSplits], const float drivePercent[maxBands],
                        const int modes[maxBands], float mixPercent) noexcept;

    // In place on both channels, any count.
    void process (float* left, float* right, int count) noexcept;

    // The delay of process in whole samples in the passband: the oversampler's filters delay by
    // a fraction that the oversampler itself rounds up to whole samples, so the owner can report
    // it and delay by as much while the exciter is switched off.
    int latencySamples() const noexcept;

private:
    void processPass (float* left, float* right, int count) noexcept;
    // The harmonics' weight for a band's drive (0 … 1): 0 for an undriven band.
    static double harmonicWeight (float bandDrive) noexcept;
};
