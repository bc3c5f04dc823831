/*
 * Changes stereo width per frequency band. process turns each sample into mid and side and splits
 * both through the crossover. Per band it scales the side by its width and adds a delayed copy of
 * that band's mid to the side, then sums the bands back into left and right. process returns at
 * once until prepare has sized the delay lines; setParameters sets targets that width and
 * stereoize glide towards once per sample.
 */
#include "ImagerModule.h"

#include <algorithm>

void ImagerModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    glidePerSample = (float) (glidePerSecond / sampleRate);
    crossover.sampleRate = newSampleRate;
    crossover.primed = false;

    // Each line holds one slot more than the longest delay, so every delayLength stays below the
    // line size and a single wrap in process is enough.
    const int longest = 1 + (int) (longestDelaySeconds * newSampleRate);
    for (int b = 0; b < maxBands; ++b)
    {
        delayLines[b].assign ((size_t) longest + 1, 0.0f);
        delayLength[b] = std::min ((int) (delaySeconds[b] * newSampleRate), longest);
    }
    writeIndex = 0;
    // This makes the next setParameters jump straight to its targets instead of gliding from the
    // old values.
    settingsFresh = true;
    reset();
}

void ImagerModule::reset() noexcept
{
    crossover.reset();
    for (std::vector<float>& line : delayLines)
        std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = 0;
}

void ImagerModule::setParameters (int bandCount, const float splitsHz[Crossover::maxSplits], const float widthPercent[maxBands],
                                  const float stereoizePercent[maxBands]) noexcept
{
    crossover.setSplits (bandCount, splitsHz);
    for (int b = 0; b < maxBands; ++b)
    {
        // Width −100 … 100 % becomes a side multiplier of 0 … 2: 0 % leaves the side unchanged, 50
        // % gives 1.5 and −100 % removes the band's side.
        widthTarget[b] = 1.0f + std::clamp (widthPercent[b], -100.0f, 100.0f) * 0.01f;
        stereoizeTarget[b] = std::clamp (stereoizePercent[b] * 0.01f, 0.0f, 1.0f);
        if (settingsFresh)
        {
            width[b] = widthTarget[b];
            stereoize[b] = stereoizeTarget[b];
        }
    }
    settingsFresh = false;
}

void ImagerModule::process (float* left, float* right, int count) noexcept
{
    const int lineSize = (int) delayLines[0].size();
    if (lineSize == 0)
        return;

    const int bands = crossover.bandCount;

    // Mid in lane 0, side in lane 1.
    const auto input = [left, right] (int n)
    {
        const double mid = ((double) left[n] + (double) right[n]) * 0.5;
        const double side = ((double) left[n] - (double) right[n]) * 0.5;
        return DoublePair::of (mid, side);
    };
    crossover.splitStereoRun (count, input, [&] (int n, const DoublePair* split)
    {
        // All maxBands glide, not only the active ones, so a band switched on later starts near
        // its target.
        for (int b = 0; b < maxBands; ++b)
        {
            width[b] += (widthTarget[b] - width[b]) * glidePerSample;
            stereoize[b] += (stereoizeTarget[b] - stereoize[b]) * glidePerSample;
        }

        double sumMid = 0.0, sumSide = 0.0;
        for (int b = 0; b < bands; ++b)
        {
            const double midBand = split[b].first(), sideBand = split[b].second();
            std::vector<float>& line = delayLines[b];
            line[(size_t) writeIndex] = (float) midBand;
            // The sample is written before the read, so a delayLength of 0 reads the current
            // sample. Example: with line size 10, writeIndex 2 and delayLength 5, the read index
            // is −3 + 10 = 7.
            int readIndex = writeIndex - delayLength[b];
            if (readIndex < 0)
                readIndex += lineSize;

            sumMid += midBand;
            // The delayed mid enters only the side, so it reaches left and right with opposite
            // signs.
            sumSide += width[b] * sideBand + stereoizeLevel * stereoize[b] * line[(size_t) readIndex];
        }

        // All lines share one write index, which advances once per sample after every band has
        // written.
        writeIndex = writeIndex + 1 == lineSize ? 0 : writeIndex + 1;
        left[n] = (float) (sumMid + sumSide);
        // left = mid + side and right = mid − side undo the halved sum and difference taken at the
        // input.
        right[n] = (float) (sumMid - sumSide);
    });
}

void ImagerModule::destroyDelayLines()
{
    for (std::vector<float>& line : delayLines)
        std::vector<float>().swap (line);
}
