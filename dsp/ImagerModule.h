#pragma once

#include "Crossover.h"

#include <vector>

// Multiband stereo imager in mid/side. Mid and side are split by one crossover (channel 0 mid,
// channel 1 side); each band's side is scaled by its width (0 mono … 1 unchanged … 2 double), and
// "Stereoize" adds the band's mid, delayed by a band-specific time, to the side: a decorrelated
// side made from mono material. The four delays differ (19.3, 14.9, 11.3 and 8.7 ms) so the added
// side is not one comb. Width and stereoize glide per sample towards their targets.
//
// prepare allocates the four delay lines; nothing else allocates. Until prepare has sized them,
// process leaves the audio untouched. Audio thread only.
struct ImagerModule
{
    static constexpr int maxBands = Crossover::maxBands;
    static constexpr double delaySeconds[maxBands] = { 0.0193, 0.0149, 0.0113, 0.0087 };
    static constexpr double longestDelaySeconds = 0.03;
    // Width and stereoize glide by this share per second, divided by the rate: 0.2 % per sample
    // at 48 kHz, 63 % of a change after about 10 ms at every rate.
    static constexpr double glidePerSecond = 96.0;
    static constexpr double stereoizeLevel = 0.7;

    double sampleRate = 48000.0;                  // Hz
    float glidePerSample = 0.002f;                // glidePerSecond / sampleRate
    Crossover crossover;
    std::vector<float> delayLines[maxBands];      // band mids, 2 + trunc(0.03·fs) samples each
    int delayLength[maxBands] {};                 // samples
    int writeIndex = 0;                           // common write position of the lines
    float width[maxBands] = { 1.0f, 1.0f, 1.0f, 1.0f };       // side factor 0 … 2
    float widthTarget[maxBands] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float stereoize[maxBands] {};                 // 0 … 1
    float stereoizeTarget[maxBands] {};
    bool settingsFresh = true;                    // the next setParameters places width and stereoize at once

    // Sets the rate (Hz), sizes and clears the delay lines (allocates) and clears the crossover.
    // Width and stereoize take the next settings at once, so the module starts as it is set.
    void prepare (double newSampleRate);

    // Clears the crossover memory and the delay lines; no allocation. Width and stereoize keep
    // gliding from where they are.
    void reset() noexcept;

    // Once per chunk: band count (1 … 4), split points (Hz, lowest first), per band the width in
    // percent (−100 mono … 0 unchanged … 100 double, clamped) and the stereoize amount in percent
    // (0 … 100, clamped).
    void setParameters (int bandCount, const float splitsHz[Crossover::maxSplits], const float widthPercent[maxBands],
                        const float stereoizePercent[maxBands]) noexcept;

    // In place on both channels.
    void process (float* left, float* right, int count) noexcept;

    // Frees the delay lines; process passes audio untouched until the next prepare.
    void destroyDelayLines();
};
