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
    // 0.1 dB, and so do independent reconstructions of the output, within what a four-times
    // detector ahead of the gain can see: the four-times peak as ffmpeg measures it within 0.4 dB
    // and the band-limited one within 0.7 dB. (What remains lies near the Nyquist frequency: the
    // clipper's aliasing and the gain's own modulation. A detector with a 12-tap kernel let these
    // reach +1.3 dB while its meter still read the ceiling.) The material comes out louder: the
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
                    const true_peak_reference::Peaks independent = true_peak_reference::truePeaks (s);
                    EXPECT_LE (independent.fourTimesDb, ceilingDb + 0.4) << what;
                    EXPECT_LE (independent.sixteenTimesDb, ceilingDb + 0.7) << what;
                }
            }
    }
}
