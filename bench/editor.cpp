// Cost of one editor tick on the message thread: the 33 ms timer (meters, analyser spectra, header
// texts, chain strip check, the shown module panel) plus the repaint of exactly what that tick
// invalidated, at scale 1 with the canvas behind it, with a music-like signal running through
// processBlock and the equalizer's panel shown.
// Prints "editor_tick_ms value" (median of the measured ticks) after the human-readable lines.

#include "processor/GlanzwerkProcessor.h"
#include "tests/ui/RepaintRecorder.h" // shared with the editor tests
#include "ui/editor/GlanzwerkEditor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int samplesPerTick = 1584; // 33 ms at 48 kHz
constexpr int warmUpTicks = 30;
constexpr int measuredTicks = 300;


// Two partials over a little noise, about −14 dBFS, different in the two channels.
void fill (juce::AudioBuffer<float>& buffer, juce::int64& position, juce::Random& random)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
    {
        const double t = (double) position / sampleRate;
        const float tone = (float) (0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)
                                    + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 2750.0 * t));
        buffer.setSample (0, i, tone + 0.02f * (random.nextFloat() - 0.5f));
        buffer.setSample (1, i, 0.9f * tone + 0.02f * (random.nextFloat() - 0.5f));
    }
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;

    GlanzwerkProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    std::unique_ptr<GlanzwerkEditor> editor (dynamic_cast<GlanzwerkEditor*> (processor.createEditorIfNeeded()));
    editor->selectModule (Modules::eq);
    editor->setVisible (true); // as a host shows it: repaints of hidden components go nowhere

    juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels() > 2 ? processor.getTotalNumInputChannels() : 2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (7);
    juce::int64 position = 0;
    juce::Image canvas (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    std::vector<double> times, tickTimes;
    auto* recorder = new ui_test::RepaintRecorder (*editor);
    editor->setCachedComponentImage (recorder); // the editor owns it from here

    for (int tick = 0; tick < warmUpTicks + measuredTicks; ++tick)
    {
        for (int done = 0; done < samplesPerTick; done += blockSize)
        {
            buffer.clear();
            fill (buffer, position, random);
            processor.processBlock (buffer, midi);
        }

        recorder->dirty.clear();
        const auto start = std::chrono::steady_clock::now();
        editor->timerCallback();
        const auto ticked = std::chrono::steady_clock::now();
        {
            juce::Graphics g (canvas);

            if (g.reduceClipRegion (recorder->dirty))
                editor->paintEntireComponent (g, true);
        }
        const auto end = std::chrono::steady_clock::now();

        if (tick >= warmUpTicks)
        {
            times.push_back (std::chrono::duration<double, std::milli> (end - start).count());
            tickTimes.push_back (std::chrono::duration<double, std::milli> (ticked - start).count());
        }
    }

    const auto lastDirty = recorder->dirty.getBounds();
    std::printf ("area one tick repaints: %d px in %d rectangles, within x %d..%d, y %d..%d\n",
                 [&] { int a = 0; for (auto r : recorder->dirty) a += r.getWidth() * r.getHeight(); return a; }(),
                 recorder->dirty.getNumRectangles(), lastDirty.getX(), lastDirty.getRight(), lastDirty.getY(), lastDirty.getBottom());
    editor->setCachedComponentImage (nullptr);
    std::sort (times.begin(), times.end());
    std::sort (tickTimes.begin(), tickTimes.end());
    std::printf ("timer callback alone: median %.3f ms\n", tickTimes[tickTimes.size() / 2]);
    const double median = times[times.size() / 2];
    std::printf ("editor tick with its repaint at scale 1: median %.3f ms, best %.3f ms, 95th percentile %.3f ms over %d ticks\n",
                 median, times.front(), times[times.size() * 95 / 100], measuredTicks);

    // What the chain strip's repaint costs at scale 2 (with the canvas behind it), the price every
    // tick would pay if the strip were repainted unchanged.
    juce::Image large (juce::Image::ARGB, editor->getWidth() * 2, editor->getHeight() * 2, true);
    std::vector<double> stripTimes;

    for (int round = 0; round < 100; ++round)
    {
        const auto start = std::chrono::steady_clock::now();
        {
            juce::Graphics g (large);
            g.addTransform (juce::AffineTransform::scale (2.0f));
            g.reduceClipRegion (editor->chainStrip.getBounds());
            editor->paintEntireComponent (g, true);
        }
        stripTimes.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    std::sort (stripTimes.begin(), stripTimes.end());
    std::printf ("editor_tick_ms %.3f\n", median);
    std::printf ("chain_strip_repaint_scale2_ms %.3f\n", stripTimes[stripTimes.size() / 2]);

    editor.reset();
    processor.releaseResources();
    return 0;
}
