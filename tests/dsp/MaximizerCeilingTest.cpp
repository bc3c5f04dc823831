#include "LoudnessSignals.h"
#include "dsp/LoudnessMeter.h"
#include "dsp/MaximizerModule.h"

#include <ebur128.h>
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

// libebur128, an independent implementation, as the reference for the true peak.
double truePeakDbWithLibebur128 (const Stereo& s, double rate)
{
    ebur128_state* state = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved (2 * s.left.size());
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        interleaved[2 * i] = s.left[i];
        interleaved[2 * i + 1] = s.right[i];
    }
    ebur128_add_frames_float (state, interleaved.data(), s.left.size());
    double left = 0.0, right = 0.0;
    ebur128_true_peak (state, 0, &left);
    ebur128_true_peak (state, 1, &right);
    ebur128_destroy (&state);
    return toDb (std::max (left, right));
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
    // output sample passes the ceiling; in true-peak mode the true peak, measured by our meter and
    // by libebur128, stays within 0.1 dB of it. The material comes out louder: the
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
                    EXPECT_LE (truePeakDbWithLibebur128 (s, rate), ceilingDb + 0.1) << what;
                }
            }
    }
}
