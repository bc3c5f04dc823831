#include "LoudnessSignals.h"
#include "TruePeakReference.h"
#include "dsp/LoudnessMeter.h"
#include "dsp/MaximizerModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using loudness_signals::Stereo;

namespace
{
double toDb (double linear) { return 20.0 * std::log10 (linear); }

struct MeterReading
{
    double truePeakDb, integratedLufs;
};

MeterReading measureWithMeter (const Stereo& s, double rate)
{
    LoudnessMeter meter;
    meter.prepare (rate);
    meter.process (s.left.data(), s.right.data(), (int) s.left.size());
    return { toDb (meter.truePeak), meter.integratedLufs };
}

double samplePeakDb (const Stereo& s)
{
    double peak = 0.0;
    for (size_t i = 0; i < s.left.size(); ++i)
        peak = std::max ({ peak, (double) std::fabs (s.left[i]), (double) std::fabs (s.right[i]) });
    return toDb (peak);
}
} // namespace

TEST (MaximizerModule, DrivenTwelveDecibelsIntoTheCeilingNothingPassesIt)
{
    // Music-like material peaking at the ceiling, with 12 dB of input gain: in sample-peak mode no
    // output sample passes the ceiling; in true-peak mode our meter reads the ceiling within
    // 0.1 dB, and so do independent reconstructions of the output: the four-times peak as ffmpeg
    // measures it within 0.2 dB (0.1 dB but for the clipper's fastest release under full transient
    // emphasis at 44.1 kHz, whose gain swings reach 0.15 dB) and the band-limited one within
    // 0.5 dB. (A detector with a 12-tap kernel, blind to the clipper's content near the Nyquist
    // frequency, let these reach +1.3 dB while its meter still read the ceiling.) The material
    // comes out louder: the limiter (and clipper) turned the gain into loudness instead of overs.
    struct Setting
    {
        int mode;
        float character, transientsPercent, linkPercent;
    };
    const Setting settings[] = {
        { 0, 5.0f, 0.0f, 100.0f }, { 1, 5.0f, 0.0f, 100.0f }, { 2, 2.0f, 40.0f, 50.0f },
        { 3, 0.0f, 100.0f, 0.0f }, { 0, 7.0f, 60.0f, 0.0f }, { 1, 0.0f, 0.0f, 100.0f },
    };
    const float ceilingDb = -1.0f;
    for (const double rate : { 44100.0, 48000.0 })
    {
        Stereo music = loudness_signals::musicLike (rate, 8.0, 5);
        const double normalise = std::pow (10.0, (ceilingDb - samplePeakDb (music)) / 20.0);
        for (float& v : music.left)
            v = (float) (v * normalise);
        for (float& v : music.right)
            v = (float) (v * normalise);
        const double inputLufs = measureWithMeter (music, rate).integratedLufs;

        for (const Setting& setting : settings)
            for (const bool truePeak : { false, true })
            {
                MaximizerModule module;
                module.prepare (rate);
                MaximizerParams p;
                p.gainDb = 12.0f;
                p.ceilingDb = ceilingDb;
                p.mode = setting.mode;
                p.character = setting.character;
                p.transientsPercent = setting.transientsPercent;
                p.linkPercent = setting.linkPercent;
                p.truePeak = truePeak;

                Stereo s = music;
                float reduction = 0.0f;
                for (size_t i = 0; i < s.left.size(); i += 512)
                {
                    const int n = (int) std::min<size_t> (512, s.left.size() - i);
                    reduction = std::min (reduction, module.process (s.left.data() + i, s.right.data() + i, n, p));
                }

                const std::string what = std::to_string ((int) rate) + " Hz, mode " + std::to_string (setting.mode)
                                         + ", character " + std::to_string ((int) setting.character)
                                         + ", transients " + std::to_string ((int) setting.transientsPercent)
                                         + (truePeak ? ", true peak" : ", sample peak");
                const MeterReading output = measureWithMeter (s, rate);
                EXPECT_LT (reduction, setting.mode == 0 ? -6.0f : 0.0f) << what;
                EXPECT_GT (output.integratedLufs - inputLufs, 3.0) << what;
                EXPECT_LE (samplePeakDb (s), ceilingDb + 1e-5) << what;
                if (truePeak)
                {
                    EXPECT_LE (output.truePeakDb, ceilingDb + 0.1) << what;
                    const true_peak_reference::Peaks independent = true_peak_reference::truePeaks (s);
                    EXPECT_LE (independent.fourTimesDb, ceilingDb + 0.2) << what;
                    EXPECT_LE (independent.sixteenTimesDb, ceilingDb + 0.5) << what;
                }
            }
    }
}

TEST (MaximizerModule, ClippedToneKeepsItsReconstructedPeakAtTheCeiling)
{
    // A 7.8 kHz tone driven 12 dB into each clipping mode: the clipper's third harmonic lands at
    // 23.4 kHz, where the true-peak detector's kernel is nearly deaf. Independent reconstructions
    // of the steady output stay at the ceiling: ffmpeg's four-times one within 0.1 dB, the
    // band-limited sixteen-times one within 0.5 dB (a 7.8 kHz tone alone can rise 0.1 dB
    // between four-times points).
    const double rate = 48000.0;
    const float ceilingDb = -1.0f;
    Stereo tone;
    for (int n = 0; n < (int) rate; ++n)
        tone.left.push_back ((float) (std::pow (10.0, ceilingDb / 20.0) * std::sin (2.0 * loudness_signals::pi * 7800.0 * n / rate)));
    tone.right = tone.left;

    for (const int mode : { 1, 2, 3 })
    {
        MaximizerModule module;
        module.prepare (rate);
        MaximizerParams p;
        p.gainDb = 12.0f;
        p.ceilingDb = ceilingDb;
        p.mode = mode;
        Stereo s = tone;
        for (size_t i = 0; i < s.left.size(); i += 512)
            module.process (s.left.data() + i, s.right.data() + i, (int) std::min<size_t> (512, s.left.size() - i), p);
        // Past the input gain's glide (about 10 ms, 40 ms to within 0.2 %).
        Stereo steady;
        steady.left.assign (s.left.begin() + (long) (0.5 * rate), s.left.end());
        steady.right = steady.left;
        const true_peak_reference::Peaks peaks = true_peak_reference::truePeaks (steady);
        EXPECT_LE (peaks.fourTimesDb, ceilingDb + 0.1) << "mode " << mode;
        EXPECT_LE (peaks.sixteenTimesDb, ceilingDb + 0.5) << "mode " << mode;
        EXPECT_GT (peaks.fourTimesDb, ceilingDb - 1.0) << "mode " << mode; // still driven to the ceiling
    }
}
