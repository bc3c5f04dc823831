/*
 * Checks how AnalyzerData turns the processor's pre and post analyser rings into 2048-bin spectra:
 * the dB tilt of a pure tone, the 70 % rise and 1.6 dB fall per tick, which spectra each analyser
 * mode computes, draining of the rings, the sliding 4096-sample window, band lookups and plotting.
 * Each test drives the processor's rings directly, then calls update() or computeSpectrum() and
 * inspects the public spectra, windows and step counter. Later tests rely on the fixture leaving
 * both spectra enabled at 48 kHz.
 */
#include "helpers/ScopedHome.h"
#include "processor/GlanzwerkProcessor.h"
#include "ui/widgets/AnalyzerData.h"
#include "ui/widgets/Painters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
    // Each test gets a fresh processor at 48 kHz with an AnalyzerData bound to it; the home folder
    // is held for the fixture's lifetime.
    struct Analyser : ::testing::Test
    {
        ScopedHome home;
        GlanzwerkProcessor processor;
        ui::AnalyzerData data { processor };

        // Mode 3 computes both spectra, as the mode test below checks case by case.
        Analyser()
        {
            processor.setRateAndBufferSizeDetails (48000.0, 512);
            setMode (3);
        }

        void setMode (int mode)
        {
            // convertTo0to1 maps the mode index to the parameter's normalised range, so
            // setValueNotifyingHost receives the right choice.
            auto* p = processor.apvts.getParameter ("analyzer");
            p->setValueNotifyingHost (p->convertTo0to1 ((float) mode));
        }

        /** A full-scale sine on bin `bin` pushed into a ring, count samples starting at phase sample `start`. */
        static void pushSine (ScopeFifo& fifo, int bin, int count, int start = 0)
        {
            // bin * (start + i) / 4096 puts exactly `bin` cycles into every 4096 samples, so a
            // full window holds whole cycles; `start` keeps the phase continuous across successive
            // pushes.
            std::vector<float> samples ((size_t) count);
            for (int i = 0; i < count; ++i)
                samples[(size_t) i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * bin * (start + i) / 4096.0);
            fifo.pushMono (samples.data(), samples.data(), count);
        }
    };
} // namespace

TEST_F (Analyser, AFullScaleSineOnABinConvergesToZeroDecibelsTiltedAboveOneKilohertz)
{
    // Bin 85 is 996 Hz at 48 kHz; bin 340 lies two octaves higher and reads +9 dB from the tilt.
    for (int tick = 0; tick < 12; ++tick)
    {
        pushSine (processor.analyserPreFifo, 85, 4096, tick * 4096);
        pushSine (processor.analyserPostFifo, 340, 4096, tick * 4096);
        data.update();
    }

    ASSERT_EQ (data.preSpectrum.size(), 2048u);
    ASSERT_EQ (data.postSpectrum.size(), 2048u);
    // The expected value is 4.5 dB per octave relative to 1 kHz: bin 85 is 85 * 48000 / 4096 =
    // 996.1 Hz, so about -0.025 dB.
    EXPECT_NEAR (data.preSpectrum[85], 4.5f * std::log2 (85.0f * 48000.0f / 4096.0f / 1000.0f), 0.1f);
    // Bin 340 is 3984.4 Hz, two octaves up (+9 dB) and slightly under 4 kHz, giving about 8.97 dB.
    EXPECT_NEAR (data.postSpectrum[340], 9.0f + 4.5f * std::log2 (340.0f * 48000.0f / 4096.0f / 4000.0f), 0.1f);
    EXPECT_LT (data.preSpectrum[200], -60.0f); // far from the tone
}

TEST_F (Analyser, EachBinRisesSeventyPercentAndFallsAtMostOnePointSixPerTick)
{
    // A rise covers 70 % of the gap (-100 to 0 gives -30, -30 to 0 gives -9); a fall is capped at
    // 1.6 dB per tick, and a smaller drop (-10 to -11) lands on the target.
    EXPECT_FLOAT_EQ (ui::easeSpectrumLevel (-100.0f, 0.0f), -30.0f);
    EXPECT_FLOAT_EQ (ui::easeSpectrumLevel (-30.0f, 0.0f), -9.0f);
    EXPECT_FLOAT_EQ (ui::easeSpectrumLevel (0.0f, -200.0f), -1.6f);
    EXPECT_FLOAT_EQ (ui::easeSpectrumLevel (-10.0f, -11.0f), -11.0f);

    // After the signal stops, a bin at 0 dB needs about 125 ticks to reach the floor.
    std::vector<float> spectrum (2048, 0.0f);
    std::vector<float> silence (4096, 0.0f);
    int ticks = 0;
    // Falling 199 dB at 1.6 dB per tick takes 124.4 steps, so the 125th step crosses -199.
    while (spectrum[85] > -199.0f && ticks < 1000)
    {
        data.computeSpectrum (silence, spectrum);
        ++ticks;
    }
    EXPECT_NEAR (ticks, 125, 1);
}

TEST_F (Analyser, ModeDecidesWhichSpectraExistAndTheRingsAreAlwaysDrained)
{
    struct Case { int mode; bool pre, post; };
    // Mode 1 computes only the pre spectrum, 2 only the post, 3 both and 0 neither; a disabled
    // spectrum is left empty.
    for (const auto& c : { Case { 1, true, false }, Case { 2, false, true }, Case { 3, true, true }, Case { 0, false, false } })
    {
        setMode (c.mode);
        pushSine (processor.analyserPreFifo, 85, 1000);
        pushSine (processor.analyserPostFifo, 85, 1000);
        data.update();

        EXPECT_EQ (data.preSpectrum.size(), c.pre ? 2048u : 0u) << c.mode;
        EXPECT_EQ (data.postSpectrum.size(), c.post ? 2048u : 0u) << c.mode;
        // The rings are read to the write index even when their spectrum is not computed.
        EXPECT_EQ (processor.analyserPreFifo.readIndex.load(), processor.analyserPreFifo.writeIndex.load()) << c.mode;
        EXPECT_EQ (processor.analyserPostFifo.readIndex.load(), processor.analyserPostFifo.writeIndex.load()) << c.mode;
    }

    // Back on: the spectrum restarts from the floor.
    setMode (1);
    // No samples were pushed, so bin 85 starts again from the -200 dB floor and one step can rise
    // at most 70 % of 200 dB, plus 1 dB of slack.
    data.update();
    ASSERT_EQ (data.preSpectrum.size(), 2048u);
    EXPECT_LE (data.preSpectrum[85], -200.0f + 0.7f * 200.0f + 1.0f);
}

TEST_F (Analyser, PullingMoreThanTheWindowKeepsTheNewestSamples)
{
    std::vector<float> ramp (5000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i;

    processor.analyserPreFifo.pushMono (ramp.data(), ramp.data(), (int) ramp.size());
    data.update();

    // Of 5000 pushed samples only the newest 4096 fit, so the oldest kept is sample 5000 - 4096 =
    // 904.
    EXPECT_FLOAT_EQ (data.preWindow.front(), 5000.0f - 4096.0f);
    EXPECT_FLOAT_EQ (data.preWindow.back(), 4999.0f);
    EXPECT_EQ (processor.analyserPreFifo.readIndex.load(), processor.analyserPreFifo.writeIndex.load());

    // A short pull slides the window on by as many samples.
    processor.analyserPreFifo.pushMono (ramp.data(), ramp.data(), 10);
    data.update();
    // Ten new samples (0 … 9) shift everything by ten: the former last value 4999 moves from index
    // 4095 to 4085.
    EXPECT_FLOAT_EQ (data.preWindow[4085], 4999.0f);
    EXPECT_FLOAT_EQ (data.preWindow[4086], 0.0f);
    EXPECT_FLOAT_EQ (data.preWindow.back(), 9.0f);
}

TEST_F (Analyser, BandLevelInterpolatesNarrowBandsAndTakesTheLoudestBinOfWideOnes)
{
    EXPECT_EQ (data.bandLevel (100.0, 200.0, true), -200.0f); // empty spectrum

    // Filled so that a bin's level reads back as its own index, making every expected value below
    // a bin number.
    data.postSpectrum.assign (2048, -200.0f);
    for (int b = 0; b < 2048; ++b)
        data.postSpectrum[(size_t) b] = (float) -b; // bin b reads −b dB

    // 20 … 25 Hz: bins 1.71 … 2.13, interpolated at 1.92.
    const double width = 48000.0 / 4096.0;
    // One bin spans 48000 / 4096 = 11.72 Hz, so 20 Hz and 25 Hz fall at bins 1.71 and 2.13, whose
    // midpoint is 1.92.
    const double c = (20.0 / width + 25.0 / width) / 2.0;
    EXPECT_NEAR (c, 1.92, 0.005);
    EXPECT_NEAR (data.bandLevel (20.0, 25.0, true), -c, 1e-3);

    // 100 Hz and 200 Hz fall at bins 8.53 and 17.07, so the loudest bin in the band, bin 8, reads
    // -8 dB.
    EXPECT_FLOAT_EQ (data.bandLevel (100.0, 200.0, true), -8.0f); // the loudest of bins 8 … 17
    EXPECT_FLOAT_EQ (data.bandLevel (24001.0, 30000.0, true), -200.0f);
    EXPECT_FLOAT_EQ (data.bandLevel (0.0, 1.0, true), -1.0f);               // clamped to bin 1
    EXPECT_FLOAT_EQ (data.bandLevel (23990.0, 23995.0, true), -2046.0f);    // clamped to the last bin
    EXPECT_FLOAT_EQ (data.bandLevel (100.0, 200.0, false), -200.0f);        // the pre spectrum is empty
}

TEST_F (Analyser, SpectrumPlotsDrawAboveHalfTheRateAtTheBottomAndNothingWithoutWidth)
{
    data.postSpectrum.assign (2048, 0.0f);

    juce::Image image (juce::Image::ARGB, 300, 120, true);
    {
        juce::Graphics g (image);
        // The fields here are x, y, width, height and the frequency range; with 6 dB of headroom
        // over a 96 dB range the 0 dB line lies at y = 10 + 100 * 6 / 96 = 16.25.
        const ui::PlotArea plot { 0.0f, 10.0f, 300.0f, 100.0f, 20.0, 40000.0 }; // right part above 24 kHz
        ui::drawSpectrum (g, plot, ui::spectrumLine (plot, data, true, 6.0f, 96.0f), juce::Colours::white, juce::Colours::red);
    }

    // Below 24 kHz the 0 dB line stands 6/96 of the height under the top; above it the curve lies on the bottom.
    EXPECT_GT (image.getPixelAt (50, 30).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (295, 60).getAlpha(), 0);

    juce::Image empty (juce::Image::ARGB, 50, 50, true);
    {
        juce::Graphics g (empty);
        // noWidth has zero width; noPreSpectrum is a normal area but reads the pre spectrum, which
        // no update() has filled.
        const ui::PlotArea noWidth { 0.0f, 0.0f, 0.0f, 50.0f, 20.0, 20000.0 }, noPreSpectrum { 0.0f, 0.0f, 50.0f, 50.0f, 20.0, 20000.0 };
        ui::drawSpectrum (g, noWidth, ui::spectrumLine (noWidth, data, true, 6.0f, 96.0f), juce::Colours::white, juce::Colours::red);
        ui::drawSpectrum (g, noPreSpectrum, ui::spectrumLine (noPreSpectrum, data, false, 6.0f, 96.0f), juce::Colours::white, juce::Colours::red);
    }

    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ (empty.getPixelAt (x, y).getAlpha(), 0);
}

TEST_F (Analyser, SilenceStopsTheStepsOnceTheSpectraRestAndWhatWakesThemStepsAgain)
{
    const std::vector<float> zeros (4096, 0.0f);
    const auto pushSilence = [this, &zeros]
    {
        processor.analyserPreFifo.pushMono (zeros.data(), zeros.data(), 4096);
        processor.analyserPostFifo.pushMono (zeros.data(), zeros.data(), 4096);
    };

    /** Silence until both spectra stop stepping; false when they never do. */
    const auto untilResting = [&]
    {
        // 400 ticks leave ample room, since a 200 dB fall at 1.6 dB per tick takes about 125
        // ticks.
        for (int tick = 0; tick < 400; ++tick)
        {
            const int before = data.computedSteps;
            pushSilence();
            data.update();

            // A tick that adds no computed steps means both spectra are resting.
            if (data.computedSteps == before)
                return true;
        }
        return false;
    };

    struct Case
    {
        const char* name;
        std::function<void()> wake;
    };

    // Each wake-up is expected to restart stepping: fresh music, a single tiny sample, toggling
    // the analyser, or a new sample rate.
    const Case cases[] = {
        { "music", [&] { pushSine (processor.analyserPreFifo, 85, 4096); pushSine (processor.analyserPostFifo, 340, 4096); } },
        { "one sample", [&] { const float one = 1.0e-6f; processor.analyserPreFifo.pushMono (&one, &one, 1); processor.analyserPostFifo.pushMono (&one, &one, 1); } },
        { "analyser off and on", [&] { setMode (0); data.update(); setMode (3); } },
        { "another rate", [&] { processor.setRateAndBufferSizeDetails (44100.0, 512); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        pushSine (processor.analyserPreFifo, 85, 4096);
        pushSine (processor.analyserPostFifo, 340, 4096);
        data.update();
        ASSERT_TRUE (untilResting());

        // A skipped step leaves exactly what a computed one gives.
        const auto pre = data.preSpectrum, post = data.postSpectrum;
        auto preStepped = pre, postStepped = post;
        // false means the step was skipped because nothing would change.
        EXPECT_FALSE (data.computeSpectrum (zeros, preStepped));
        EXPECT_FALSE (data.computeSpectrum (zeros, postStepped));
        EXPECT_EQ (preStepped, pre);
        EXPECT_EQ (postStepped, post);

        const int resting = data.computedSteps;
        for (int tick = 0; tick < 3; ++tick)
            data.update();
        EXPECT_EQ (data.computedSteps, resting);
        EXPECT_EQ (data.preSpectrum, pre);
        EXPECT_EQ (data.postSpectrum, post);

        // What wakes them: both spectra step again.
        c.wake();
        data.update();
        // Two more steps, one for each spectrum.
        EXPECT_EQ (data.computedSteps, resting + 2);
        // The rate goes back to 48 kHz so the next case starts from the fixture's setup.
        processor.setRateAndBufferSizeDetails (48000.0, 512);
    }

    // Music after silence rises at once: 70 % of the way to the tone in one step.
    pushSine (processor.analyserPreFifo, 85, 4096);
    // From the -200 dB floor a single rise covers 70 % of the way to about 0 dB, landing near -60
    // dB, above the -70 dB bound.
    data.update();
    EXPECT_GT (data.preSpectrum[85], -70.0f);
}
