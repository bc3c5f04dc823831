#pragma once

#include <vector>

// Two-times oversampling of a stereo signal with JUCE's half-band polyphase IIR stage
// (juce::dsp::Oversampling, filterHalfBandPolyphaseIIR, integer latency): the same designed
// all-pass coefficients, the same float operations in the same order, the same clearing of tiny
// filter states after each call and the same fractional delay that rounds the latency up to whole
// samples, so every output sample equals JUCE's bit for bit. With a snap grid the tiny states are
// cleared at every snapGrid samples of the stream instead, so how the stream is cut into calls
// never changes the output (and with calls of snapGrid samples it is JUCE's again). JUCE runs each channel and each of the
// two polyphase branches one after another with its states in memory; here the four chains (left
// and right, direct and delayed branch) run side by side in one four-float register (see
// HalfBandChains.h), their states held in registers over a call.
//
// Construction allocates (the designs and the buffer); reset, up and down do not. Audio thread.
struct HalfBandOversampler
{
    static constexpr int maxStages = 8; // per branch; the designs used here need far fewer

    // Transition widths (normalised) and stop-band levels (dB) of the up and the down filter, as
    // juce::dsp::Oversampling::addOversamplingStage takes them; up to maxInputSamples per call.
    HalfBandOversampler (float widthUp, float stopUpDb, float widthDown, float stopDownDb, int maxInputSamples);

    // Movable; a copy would allocate, so there is none.
    HalfBandOversampler (HalfBandOversampler&&) noexcept = default;
    HalfBandOversampler& operator= (HalfBandOversampler&&) noexcept = default;
    HalfBandOversampler (const HalfBandOversampler&) = delete;
    HalfBandOversampler& operator= (const HalfBandOversampler&) = delete;

    // 0: tiny filter states are cleared after every call, as JUCE does; else at every snapGrid
    // input samples of the stream, counted from reset.
    int snapGrid = 0;

    // Clears every filter state and the delay.
    void reset() noexcept;

    // count input samples (at most maxInputSamples) to 2·count samples in upLeft() and upRight().
    void up (const float* left, const float* right, int count) noexcept;
    float* upLeft() noexcept { return upBuffer.data(); }
    float* upRight() noexcept { return upBuffer.data() + 2 * maxInput; }

    // 2·count samples from upLeft() and upRight() back down to count samples in left and right,
    // then the fractional delay.
    void down (float* left, float* right, int count) noexcept;

    // The whole delay in samples at the base rate, as JUCE reports it with integer latency.
    float latencySamples() const noexcept { return latency; }

    // One polyphase filter: per stage, the coefficient of each of the four chains (left direct,
    // right direct, left delayed, right delayed) and the chains' states.
    struct Branches
    {
        int stages = 0;                  // the direct branch's count
        bool delayedShorter = false;     // the delayed branch has one stage less
        bool snapAfterRun = true;        // the next run clears tiny states when it ends
        alignas (16) float alpha[maxStages][4] {};
        alignas (16) float state[maxStages][4] {};
    };

private:
    Branches upFilter, downFilter;
    int upPhase = 0, downPhase = 0; // input samples since reset modulo snapGrid, for up and for down
    // Runs run (from, n) over count samples in runs that end at the snap grid's points.
    template <typename Run>
    void onSnapGrid (Branches& b, int& phase, int count, Run&& run) noexcept;
    float delayedDown[2] {};     // the delayed branch's last output per channel
    float thiranAlpha = 0.0f;    // first-order all-pass of the fractional delay
    bool thiranOn = false;
    float thiranInput[2] {}, thiranOutput[2] {};
    float latency = 0.0f;
    int maxInput = 0;
    std::vector<float> upBuffer; // left then right, 2·maxInput each
};
