#include "CeilingMaterials.h"
#include "LoudnessSignals.h"
#include "TruePeakReference.h"
#include "dsp/LoudnessMeter.h"
#include "dsp/MaximizerModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace maximizer_ceiling_test
{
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

float runInChunks (MaximizerModule& module, Stereo& s, const MaximizerParams& p, size_t chunk = 512)
{
    float reduction = 0.0f;
    for (size_t i = 0; i < s.left.size(); i += chunk)
    {
        const int n = (int) std::min (chunk, s.left.size() - i);
        reduction = std::min (reduction, module.process (s.left.data() + i, s.right.data() + i, n, p));
    }
    return reduction;
}

// The delivery check: ffmpeg's reading at most 0.1 dB and the full-band reconstruction at most
// 0.5 dB above the ceiling, and the plug-in's own meter within 0.2 dB of ffmpeg's reading.
void expectCeilingHolds (const Stereo& output, double rate, float ceilingDb, const std::string& what)
{
    const true_peak_reference::Peaks independent = true_peak_reference::truePeaks (output, rate);
    EXPECT_LE (independent.ffmpegDb, ceilingDb + 0.1) << what;
    EXPECT_LE (independent.sixteenTimesDb, ceilingDb + 0.5) << what;
    EXPECT_NEAR (measureWithMeter (output, rate).truePeakDb, independent.ffmpegDb, 0.2) << what;
}
} // namespace

TEST (MaximizerModule, DrivenTwelveDecibelsIntoTheCeilingNothingPassesIt)
{
    // Music-like material peaking at the ceiling, with 12 dB of input gain: in sample-peak mode no
    // output sample passes the ceiling; in true-peak mode the delivery check holds (ffmpeg's
    // reading, the full-band reconstruction, our meter). The material comes out louder: the
    // limiter (and clipper) turned the gain into loudness instead of overs.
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
        Stereo music = ceiling_materials::normalisedTo (loudness_signals::musicLike (rate, 8.0, 5), ceilingDb);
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
                const float reduction = runInChunks (module, s, p);

                const std::string what = std::to_string ((int) rate) + " Hz, mode " + std::to_string (setting.mode)
                                         + ", character " + std::to_string ((int) setting.character)
                                         + ", transients " + std::to_string ((int) setting.transientsPercent)
                                         + (truePeak ? ", true peak" : ", sample peak");
                EXPECT_LT (reduction, setting.mode == 0 ? -6.0f : 0.0f) << what;
                EXPECT_GT (measureWithMeter (s, rate).integratedLufs - inputLufs, 3.0) << what;
                EXPECT_LE (samplePeakDb (s), ceilingDb + 1e-5) << what;
                if (truePeak)
                    expectCeilingHolds (s, rate, ceilingDb, what);
            }
    }
}

TEST (MaximizerModule, BrightMaterialKeepsTheCeilingOnEveryReconstructionAtEveryRate)
{
    // Cymbal bursts reaching 20.9 kHz and a sine sweep to 20 kHz, driven 12 and 18 dB into a
    // ceiling of −1 dB in every mode at 44.1, 48 and 96 kHz. A limiter that reads its peaks only
    // at four points per sample lets such content pass between them (ffmpeg, whose points fall
    // elsewhere at 44.1 kHz, read −0.7 dBTP while the meter said −1.0), and a clipper fills the
    // band just below the Nyquist frequency, where the full-band reconstruction rose to +0.25 dBTP.
    const float ceilingDb = -1.0f;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const Stereo materials[] = {
            ceiling_materials::normalisedTo (ceiling_materials::cymbalBursts (rate, 1.0), ceilingDb),
            ceiling_materials::normalisedTo (ceiling_materials::sineSweep (rate, 2.0), ceilingDb),
        };
        for (size_t m = 0; m < std::size (materials); ++m)
            for (int mode = 0; mode < 4; ++mode)
                for (const float gainDb : { 12.0f, 18.0f })
                {
                    MaximizerModule module;
                    module.prepare (rate);
                    MaximizerParams p;
                    p.gainDb = gainDb;
                    p.ceilingDb = ceilingDb;
                    p.mode = mode;
                    Stereo s = materials[m];
                    s.left.resize (s.left.size() + (size_t) (0.01 * rate)); // what the limiter still holds
                    s.right.resize (s.left.size());
                    runInChunks (module, s, p);
                    expectCeilingHolds (s, rate, ceilingDb,
                                        std::string (m == 0 ? "cymbals" : "sweep") + " at " + std::to_string ((int) rate) + " Hz, mode "
                                            + std::to_string (mode) + ", +" + std::to_string ((int) gainDb) + " dB");
                }
    }
}

TEST (MaximizerModule, ClippedToneKeepsItsReconstructedPeakAtTheCeiling)
{
    // A 7.8 kHz tone driven 12 dB into each clipping mode: the clipper's third harmonic lands at
    // 23.4 kHz, right below the Nyquist frequency. The steady output stays at the ceiling on both
    // reconstructions and is still driven to it.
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
        s.left.resize (s.left.size() + 1000); // what the limiter still holds
        s.right.resize (s.left.size());
        runInChunks (module, s, p);
        const true_peak_reference::Peaks peaks = true_peak_reference::truePeaks (s, rate);
        EXPECT_LE (peaks.ffmpegDb, ceilingDb + 0.1) << "mode " << mode;
        EXPECT_LE (peaks.sixteenTimesDb, ceilingDb + 0.5) << "mode " << mode;
        EXPECT_GT (peaks.ffmpegDb, ceilingDb - 1.0) << "mode " << mode; // still driven to the ceiling
    }
}

TEST (MaximizerModule, NyquistRunBelowTheSampleLevelEngagementKeepsTheCeiling)
{
    // Samples just under the level at which the band limit engages for their own sake (12 dB
    // below the ceiling), alternating in sign with one flip in the middle, as sinc(n − 0.5) does
    // over ±1024 samples: the short detectors read about −6 dBTP, but the continuous signal piles
    // up between the two middle samples to +1.6 dBFS. The band limit engages on what it would
    // remove, so the run is cut before the limiter and the ceiling of −1 dB holds, alone at 0 dB
    // and as a quieter run driven by +6 dB.
    const float ceilingDb = -1.0f;
    struct Case
    {
        double levelDb;
        float gainDb;
        const char* name;
    };
    const Case cases[] = { { -13.5, 0.0f, "-13.5 dBFS, gain 0 dB" }, { -20.0, 6.0f, "-20 dBFS, gain +6 dB" } };
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const Case& c : cases)
        {
            Stereo s;
            s.left.assign (2000, 0.0f);
            for (int k = -1024; k <= 1024; ++k)
            {
                const double t = loudness_signals::pi * (k - 0.5);
                s.left.push_back ((float) std::copysign (std::pow (10.0, c.levelDb / 20.0), std::sin (t) / t));
            }
            s.left.resize (s.left.size() + 4000);
            s.right = s.left;
            ASSERT_GT (true_peak_reference::truePeaks (s, rate).sixteenTimesDb, c.levelDb + 15.0) << "the run piles up, " << c.name;

            MaximizerModule module;
            module.prepare (rate);
            MaximizerParams p;
            p.gainDb = c.gainDb;
            p.ceilingDb = ceilingDb;
            runInChunks (module, s, p);
            expectCeilingHolds (s, rate, ceilingDb, std::to_string ((int) rate) + " Hz, " + c.name);
        }
}
} // namespace maximizer_ceiling_test
