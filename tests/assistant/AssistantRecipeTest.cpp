/*
 * Checks buildAssistantRecipe, which turns a measurement of the mix (band levels, loudness, peak,
 * RMS and side-to-mid levels) and an AssistantContext into an ordered list of parameter settings,
 * a German report and the deviation, correction and EQ curves. Helpers build the inputs: silence
 * with every band at -140 dB, flat levels, or levels on a tone target with a high offset. Other
 * helpers read the result back: findSetting and valueOf look up the last setting with an id, since
 * later settings override earlier ones, and reportLine finds a report line by how it starts. Each
 * test varies one input and traces the expected value through the formula it exercises, at 48 kHz
 * unless the sample rate is the subject.
 */
#include "assistant/AssistantRecipe.h"
#include "processor/GermanText.h"
#include "assistant/AssistantTargets.h"
#include "assistant/CorrectionEq.h"
#include "assistant/ModuleTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // At 48 kHz the Nyquist test below expects every band up to 30, the last, to be corrected, so
    // no test at this rate loses a band to the rate.
    constexpr double rate = 48000.0;

    // Peak -3 dB and RMS -17 dB give a crest factor of 14 dB, which the report prints. Every band
    // at -140 dB holds no level, so silence yields no deviation, correction or bells. Only
    // sideToMidDb[2] is set, the entry the imager test shows to be read.
    AssistantMeasurement silence()
    {
        AssistantMeasurement measurement;
        measurement.bandDb.fill (-140.0f);
        measurement.lufs = -20.0f;
        measurement.peakDb = -3.0f;
        measurement.rmsDb = -17.0f;
        measurement.sideToMidDb[2] = -1.0f;
        return measurement;
    }

    // Every band at the same level, with a flat reference as the tone target: nothing to correct.
    AssistantMeasurement flat (float levelDb)
    {
        auto measurement = silence();
        measurement.bandDb.fill (levelDb);
        return measurement;
    }

    // Picks the reference as the tone target and marks one as loaded, so toneTargetCurve takes the
    // context's reference curve instead of falling back to the balanced row.
    AssistantContext flatReferenceTarget()
    {
        AssistantContext context;
        context.toneChoice = ToneChoice::reference;
        context.hasReference = true;
        return context;
    }

    // The measurement lies on the context's tone target, except for an offset from band 24 up.
    AssistantMeasurement onTargetWithHighOffset (const AssistantContext& context, float highOffsetDb)
    {
        auto measurement = silence();
        const auto target = toneTargetCurve (context);

        // Example: with highOffsetDb -4, band 23 lies on the target at -30 + target[23], while
        // band 24 lies 4 dB below its target.
        for (int i = 0; i < bandCurveSize; ++i)
            measurement.bandDb[(size_t) i] = -30.0f + target[(size_t) i] + (i >= 24 ? highOffsetDb : 0.0f);

        return measurement;
    }

    const RecipeSetting* findSetting (const AssistantRecipe& recipe, const juce::String& id)
    {
        // Later settings win, as they are applied in order.
        for (auto it = recipe.settings.rbegin(); it != recipe.settings.rend(); ++it)
            if (it->id == id)
                return &*it;

        // A null result lets tests prove that a setting was never emitted, as for the bells'
        // slope, or for exc_mix with the exciter off.
        return nullptr;
    }

    float valueOf (const AssistantRecipe& recipe, const juce::String& id)
    {
        const auto* setting = findSetting (recipe, id);
        EXPECT_NE (setting, nullptr) << id;
        // A missing id fails the test through EXPECT_NE and yields NaN, so any value comparison
        // that follows fails as well instead of passing on a made-up number.
        return setting != nullptr ? setting->value : std::nanf ("");
    }

    juce::String reportLine (const AssistantRecipe& recipe, const juce::String& start)
    {
        for (const auto& line : recipe.report)
            if (line.startsWith (start))
                return line;

        // An empty string when no line starts with the prefix, which then fails the equality in
        // the caller.
        return {};
    }

} // namespace

TEST (AssistantRecipe, SilenceGivesTheWholeSettingListInApplyOrder)
{
    const auto recipe = buildAssistantRecipe (silence(), AssistantContext {}, rate);

    // The list is in apply order: all eight EQ bands are first marked unused, then band 1 is
    // reused as a 22 Hz low cut (type 3, Q 0.707, slope 1), so eq_b1_used appears twice and
    // findSetting reads the later 1. Dynamics and imager both split at 150 Hz, 3 kHz and 10 kHz,
    // and max_gain 9.9 is -11 - (-20 - 0.9).
    const struct { const char* id; float value; } expected[] = {
        { "eq_b1_used", 0 }, { "eq_b2_used", 0 }, { "eq_b3_used", 0 }, { "eq_b4_used", 0 },
        { "eq_b5_used", 0 }, { "eq_b6_used", 0 }, { "eq_b7_used", 0 }, { "eq_b8_used", 0 },
        { "eq_b1_used", 1 }, { "eq_b1_on", 1 }, { "eq_b1_type", 3 }, { "eq_b1_freq", 22 }, { "eq_b1_q", 0.707f },
        { "eq_b1_slope", 1 }, { "eq_b1_gain", 0 }, { "eq_b1_range", 0 }, { "eq_b1_place", 0 },
        { "eq_on", 1 },
        { "dyn_on", 1 }, { "dyn_bands", 3 }, { "dyn_x1", 150 }, { "dyn_x2", 3000 }, { "dyn_x3", 10000 }, { "dyn_mix", 100 },
        { "dyn_k1_thresh", -57.6f }, { "dyn_k1_ratio", 1.9f }, { "dyn_k1_attack", 30 }, { "dyn_k1_release", 180 }, { "dyn_k1_gain", 0 },
        { "dyn_k2_thresh", -57.6f }, { "dyn_k2_ratio", 1.9f }, { "dyn_k2_attack", 15 }, { "dyn_k2_release", 120 }, { "dyn_k2_gain", 0 },
        { "dyn_k3_thresh", -57.6f }, { "dyn_k3_ratio", 1.9f }, { "dyn_k3_attack", 8 }, { "dyn_k3_release", 80 }, { "dyn_k3_gain", 0 },
        { "img_on", 1 }, { "img_bands", 3 }, { "img_x1", 150 }, { "img_x2", 3000 }, { "img_x3", 10000 },
        { "img_k1_width", -68 }, { "img_k2_width", 0 }, { "img_k3_width", -6 },
        { "img_k1_stereoize", 0 }, { "img_k2_stereoize", 0 }, { "img_k3_stereoize", 0 }, { "img_k4_stereoize", 0 },
        { "exc_on", 0 },
        { "bal_on", 1 }, { "bal_amount", 30 }, { "bal_target", 0 }, { "bal_speed", 1 }, { "bal_tilt", 0 }, { "bal_clarity", 0 },
        { "bass_on", 0 }, { "imp_on", 0 },
        { "max_on", 1 }, { "max_gain", 9.9f }, { "max_ceiling", -1 }, { "max_mode", 1 }, { "max_char", 5 }, { "max_trans", 0 },
        { "max_link", 100 }, { "max_tp", 1 },
    };

    // Asserted rather than expected, so the loop below never indexes past a shorter list.
    ASSERT_EQ (recipe.settings.size(), std::size (expected));

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (recipe.settings[i].id, expected[i].id) << "position " << i;
        EXPECT_NEAR (recipe.settings[i].value, expected[i].value, 1e-4) << expected[i].id;
    }

    // Crest 14.0 dB is peak -3 minus RMS -17. The bass width -68 % is -20 - 80 · 0.6, the formula
    // the imager test uses at intensity 0.6.
    const juce::StringArray report {
        "Gemessen: -20.0 LUFS, Spitze -3.0 dBFS, Crest 14.0 dB",
        "Equalizer: Low Cut 22 Hz und 0 Glocken zur Klangkorrektur",
        utf8 ("Dynamik: drei Bänder, Ratio 1.9:1, Schwellen knapp über dem Bandpegel"),
        utf8 ("Imager: Bass unter 150 Hz -68 % Breite, Höhen -6 %"),
        "Tonbalance: 30 % zur Zielkurve Ausgewogen",
        "Maximizer: +9.9 dB Richtung -11.0 LUFS, Decke -1 dBTP",
    };

    EXPECT_EQ (recipe.report, report);
    EXPECT_FLOAT_EQ (recipe.targetLufs, -11.0f);

    // With every band at -140 dB there is no level to compare against the target, so both curves
    // stay exactly zero.
    for (int i = 0; i < bandCurveSize; ++i)
    {
        EXPECT_EQ (recipe.deviationDb[(size_t) i], 0.0f) << i;
        EXPECT_EQ (recipe.correctionDb[(size_t) i], 0.0f) << i;
    }
}

TEST (AssistantRecipe, ValidBandsEndBelowNinetyPercentOfNyquist)
{
    // A flat measurement against a target rising 1 dB per band: every valid high band wants a boost.
    auto context = flatReferenceTarget();

    for (int i = 0; i < bandCurveSize; ++i)
        context.referenceCurve[(size_t) i] = (float) i;

    // The last valid band must end below 90 % of Nyquist: 21.6 kHz at 48 kHz, 19.8 kHz at 44.1 kHz
    // and 14.4 kHz at 32 kHz. 96 kHz adds nothing over 48 kHz, because band 30 is already the last
    // band.
    const struct { double sampleRate; int lastValidBand; } cases[] = { { 96000.0, 30 }, { 48000.0, 30 }, { 44100.0, 29 }, { 32000.0, 28 } };

    for (const auto& c : cases)
    {
        const auto recipe = buildAssistantRecipe (flat (-30.0f), context, c.sampleRate);

        // Only bands from 25 up are checked, where the cut-off rates differ; a correction of
        // exactly zero marks a band the recipe left out.
        for (int i = 25; i < bandCurveSize; ++i)
        {
            if (i <= c.lastValidBand)
                EXPECT_GT (recipe.correctionDb[(size_t) i], 0.0f) << "band " << i << " at " << c.sampleRate;
            else
                EXPECT_EQ (recipe.correctionDb[(size_t) i], 0.0f) << "band " << i << " at " << c.sampleRate;
        }

        // The top dynamics band sums the valid bands from 3.17 kHz (band 22) up.
        const int topBands = c.lastValidBand - 22 + 1;
        // Worked at 48 kHz: nine bands give -30 + 9.54 + 2.4 = -18.06 dB, while at 32 kHz seven
        // bands give -19.15 dB. The 6 - 3.6 is the threshold offset of 2.4 dB at intensity 0.6.
        EXPECT_NEAR (valueOf (recipe, "dyn_k3_thresh"), -30.0 + 10.0 * std::log10 (topBands) + 6.0 - 3.6, 1e-3) << c.sampleRate;
    }
}

TEST (AssistantRecipe, CorrectionLimitsAndBoostCapsAtTheExtremes)
{
    // Measured far below a flat target in the lows and highs only.
    auto measurement = flat (-30.0f);

    // Bands 0 … 4 and 27 … 30 sit 30 dB under the flat target, far past every boost cap, so the
    // corrections show the caps themselves.
    for (int i : { 0, 1, 2, 3, 4, 27, 28, 29, 30 })
        measurement.bandDb[(size_t) i] = -60.0f;

    const auto recipe = buildAssistantRecipe (measurement, flatReferenceTarget(), rate);
    EXPECT_FLOAT_EQ (recipe.correctionDb[0], 1.0f);    // below 35 Hz: at most +1 dB
    EXPECT_FLOAT_EQ (recipe.correctionDb[2], 1.0f);
    EXPECT_FLOAT_EQ (recipe.correctionDb[4], 4.0f);    // elsewhere at most +4 dB
    EXPECT_FLOAT_EQ (recipe.correctionDb[28], 4.0f);
    EXPECT_FLOAT_EQ (recipe.correctionDb[29], 2.0f);   // above 15 kHz: at most +2 dB

    // And far above it: cuts stop at -6 dB.
    auto loud = flat (-30.0f);
    // Three adjacent bands sit 30 dB above the rest; band 9, in their middle, hits the cut limit.
    loud.bandDb[8] = loud.bandDb[9] = loud.bandDb[10] = 0.0f;
    EXPECT_FLOAT_EQ (buildAssistantRecipe (loud, flatReferenceTarget(), rate).correctionDb[9], -6.0f);

    // Below the limits the correction scales with intensity: 0.35 of the deviation at 0, 0.9 at 1.
    for (float intensity : { 0.0f, 0.5f, 1.0f })
    {
        auto context = flatReferenceTarget();
        context.intensity = intensity;
        const auto scaled = buildAssistantRecipe (loud, context, rate);
        // Band 6 lies two bands below the raised group and still sees a deviation of 30 · 0.4 /
        // 3.3 ≈ 3.64 dB, which is inside the -6 dB limit. Its correction is therefore -1.27 dB at
        // intensity 0, -2.27 dB at 0.5 and -3.27 dB at 1.
        EXPECT_NEAR (scaled.deviationDb[6], 30.0f * 0.4f / 3.3f, 1e-4);
        EXPECT_NEAR (scaled.correctionDb[6], -scaled.deviationDb[6] * (0.35f + 0.55f * intensity), 1e-5) << intensity;
    }
}

TEST (AssistantRecipe, BellsOfThePlanBecomeEqBandsTwoToSevenWithGainsRoundedToATenth)
{
    BandCurve tilted;

    // Rises 0.37 dB per band around band 17, with every third band's step tripled, so the
    // correction is jagged enough to need at least two bells.
    for (int i = 0; i < bandCurveSize; ++i)
        tilted[(size_t) i] = -20.0f + 0.37f * (float) (i - 17) * (i % 3 == 0 ? 3.0f : 1.0f);

    AssistantMeasurement measurement = silence();
    measurement.bandDb = tilted;
    // Whatever tone target the default context gives feeds the correction; the test only needs the
    // bells planned from recipe.correctionDb.
    const auto recipe = buildAssistantRecipe (measurement, AssistantContext {}, rate);

    BandFlags valid;
    valid.fill (true);
    // The plan is rebuilt here with every band valid at 48 kHz, so its bells are the ones the
    // recipe turned into settings.
    const auto plan = planCorrectionEq (recipe.correctionDb, valid, rate);
    ASSERT_GE (plan.bells.size(), 2u);

    for (size_t n = 0; n < plan.bells.size(); ++n)
    {
        // Bell n goes to band index n + 1, which leaves the first slot to the low cut; type 0
        // marks a bell.
        const auto band = (int) n + 1;
        const auto& bell = plan.bells[n];
        EXPECT_EQ (valueOf (recipe, makeEqBandParamId (band, "used")), 1.0f);
        EXPECT_EQ (valueOf (recipe, makeEqBandParamId (band, "type")), 0.0f);
        EXPECT_EQ (valueOf (recipe, makeEqBandParamId (band, "freq")), bell.freqHz);
        EXPECT_EQ (valueOf (recipe, makeEqBandParamId (band, "q")), bell.q);
        // Gains are written rounded to 0.1 dB, while freq and q are passed through unchanged.
        EXPECT_FLOAT_EQ (valueOf (recipe, makeEqBandParamId (band, "gain")), std::round (bell.gainDb * 10.0f) / 10.0f);
        EXPECT_EQ (findSetting (recipe, makeEqBandParamId (band, "slope")), nullptr) << "bells keep the default slope";
    }

    // The curve is the sum of the unrounded bells.
    for (int i = 0; i < bandCurveSize; ++i)
        EXPECT_EQ (recipe.eqCurveDb[(size_t) i], plan.responseDb[(size_t) i]) << i;

    // eq_b8 is never a bell, since bells fill EQ bands two to seven at most. The report counts the
    // bells and uses the singular for one.
    EXPECT_EQ (valueOf (recipe, "eq_b8_used"), 0.0f);
    const auto bells = (int) plan.bells.size();
    EXPECT_EQ (recipe.report[1], "Equalizer: Low Cut 22 Hz und " + juce::String (bells) + (bells == 1 ? " Glocke" : " Glocken")
                                     + " zur Klangkorrektur");
}

TEST (AssistantRecipe, OneBellIsReportedInTheSingular)
{
    // On target except for a dip at 8 kHz; the low cut's loss at 31 Hz lies on an invalid band.
    auto measurement = flat (-30.0f);
    // Band 2 (31 Hz) at -140 dB holds no data, so the low cut's loss there gives no bell. The 6 dB
    // dip at band 26 gives the one bell in eq_b2, and eq_b3 stays unused.
    measurement.bandDb[2] = -140.0f;
    measurement.bandDb[26] = -36.0f;
    const auto recipe = buildAssistantRecipe (measurement, flatReferenceTarget(), rate);
    EXPECT_EQ (recipe.report[1], "Equalizer: Low Cut 22 Hz und 1 Glocke zur Klangkorrektur");
    EXPECT_EQ (valueOf (recipe, "eq_b2_used"), 1.0f);
    EXPECT_EQ (valueOf (recipe, "eq_b3_used"), 0.0f);
}

TEST (AssistantRecipe, DynamicsRatioFollowsCrestFactorAndIntensity)
{
    // The crest steps sit at 12 and 16 dB, each exclusive: 12 dB still gets the lower ratio and 16
    // dB the middle one, while 16.5 dB gets the upper. Intensity scales the ratio within a step,
    // from 1.3 at 0 to 2.8 at 1 for a 20 dB crest.
    const struct { float crest; float intensity; float ratio; const char* text; } cases[] = {
        { 14.0f, 0.6f, 1.9f, "1.9" },
        { 12.0f, 0.6f, 1.6f, "1.6" },   // not above 12 dB
        { 16.0f, 0.6f, 1.9f, "1.9" },
        { 16.5f, 0.6f, 2.2f, "2.2" },
        { 20.0f, 1.0f, 2.8f, "2.8" },
        { 20.0f, 0.0f, 1.3f, "1.3" },
        { 8.0f, 1.0f, 1.8f, "1.8" },
    };

    for (const auto& c : cases)
    {
        auto measurement = silence();
        // The crest factor is peak minus RMS, so deriving RMS from the peak fixes it at c.crest.
        measurement.rmsDb = measurement.peakDb - c.crest;
        AssistantContext context;
        context.intensity = c.intensity;
        const auto recipe = buildAssistantRecipe (measurement, context, rate);

        // All three dynamics bands share one ratio.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR (valueOf (recipe, makeModuleBandParamId ("dyn", k, "ratio")), c.ratio, 1e-5) << c.crest;

        EXPECT_EQ (reportLine (recipe, "Dynamik"),
                   utf8 ("Dynamik: drei Bänder, Ratio ") + c.text + utf8 (":1, Schwellen knapp über dem Bandpegel"));
    }
}

TEST (AssistantRecipe, DynamicsThresholdsSitAboveEachBandsSummedLevel)
{
    // Bands 0 … 8 below 150 Hz, 9 … 21 up to 3 kHz, 22 … 30 above.
    const struct { float intensity; float offset; } cases[] = { { 0.6f, 2.4f }, { 0.0f, 6.0f }, { 1.0f, 0.0f } };

    for (const auto& c : cases)
    {
        AssistantContext context;
        context.intensity = c.intensity;
        const auto recipe = buildAssistantRecipe (flat (-30.0f), context, rate);
        // Worked for bands 0 … 8 at intensity 0.6: nine bands at -30 dB sum to -30 + 9.54 = -20.46
        // dB, and adding 2.4 gives -18.06 dB.
        EXPECT_NEAR (valueOf (recipe, "dyn_k1_thresh"), -30.0 + 10.0 * std::log10 (9.0) + c.offset, 1e-3);
        EXPECT_NEAR (valueOf (recipe, "dyn_k2_thresh"), -30.0 + 10.0 * std::log10 (13.0) + c.offset, 1e-3);
        EXPECT_NEAR (valueOf (recipe, "dyn_k3_thresh"), -30.0 + 10.0 * std::log10 (9.0) + c.offset, 1e-3);
    }

    // Thresholds stay within -60 … 0 dB.
    EXPECT_FLOAT_EQ (valueOf (buildAssistantRecipe (flat (0.0f), AssistantContext {}, rate), "dyn_k2_thresh"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (buildAssistantRecipe (flat (-99.0f), AssistantContext {}, rate), "dyn_k2_thresh"), -60.0f);
}

TEST (AssistantRecipe, ImagerNarrowsTheBassAndWidensOrNarrowsTheHighsBySideLevel)
{
    // At intensity 0.6 the highs widen by 15 % below -12 dB and by 7.2 % from -12 dB up to below
    // -6 dB. They stay unchanged from -6 to -2 dB and narrow by 6 % above -2 dB. The widest step
    // reaches +25 % at intensity 1 and +12.5 % at 0.5.
    const struct { float sideToMid; float intensity; float highWidth; const char* lineEnd; } cases[] = {
        { -13.0f, 0.6f, 15.0f, "+15 %" },
        { -12.0f, 0.6f, 7.2f, "+7 %" },     // exactly -12 dB is not below -12
        { -7.0f, 0.6f, 7.2f, "+7 %" },
        { -6.0f, 0.6f, 0.0f, "+0 %" },
        { -2.0f, 0.6f, 0.0f, "+0 %" },      // exactly -2 dB is not above -2
        { -1.0f, 0.6f, -6.0f, "-6 %" },
        { -20.0f, 1.0f, 25.0f, "+25 %" },
        { -INFINITY, 0.5f, 12.5f, "+12 %" }, // mono; 12.5 rounds to the even 12
    };

    for (const auto& c : cases)
    {
        auto measurement = silence();
        measurement.sideToMidDb[2] = c.sideToMid;
        // 99 dB in the other entries would change the result if either were read.
        measurement.sideToMidDb[0] = measurement.sideToMidDb[1] = 99.0f;   // not read
        AssistantContext context;
        context.intensity = c.intensity;
        const auto recipe = buildAssistantRecipe (measurement, context, rate);

        // Bass under 150 Hz always narrows: -68 % at intensity 0.6 and -100 % at 1.
        const float bassWidth = -20.0f - 80.0f * c.intensity;
        EXPECT_NEAR (valueOf (recipe, "img_k1_width"), bassWidth, 1e-4);
        EXPECT_EQ (valueOf (recipe, "img_k2_width"), 0.0f);
        EXPECT_NEAR (valueOf (recipe, "img_k3_width"), c.highWidth, 1e-4) << c.sideToMid;
        EXPECT_EQ (reportLine (recipe, "Imager"), utf8 ("Imager: Bass unter 150 Hz ") + juce::String (juce::roundToInt (bassWidth))
                                                      + utf8 (" % Breite, Höhen ") + c.lineEnd);
    }
}

TEST (AssistantRecipe, MissingHighsSwitchTheExciterOnAndRaiseClarity)
{
    const auto context = AssistantContext {};

    // With the highs from band 24 up D dB under the target, the mean deviation over bands 25 … 28
    // is -D · (2.9 / 3.3 + 3) / 4 (band 25 still sees the on-target band 23).
    const double highShare = (2.9 / 3.3 + 3.0) / 4.0;

    // highShare ≈ 0.9697, so an offset of -1.3 dB gives a mean deviation of -1.26 dB, -4 gives
    // -3.88 and -12 gives -11.64. Only the first stays short of switching the exciter on, while
    // all three raise clarity to 18.
    const struct { float offset; bool exciter; float clarity; } cases[] = {
        { 0.0f, false, 0.0f },
        { -1.3f, false, 18.0f },   // -1.26 dB: exciter off, clarity on
        { -4.0f, true, 18.0f },
        { -12.0f, true, 18.0f },   // drive capped at 40 %
    };

    for (const auto& c : cases)
    {
        const auto recipe = buildAssistantRecipe (onTargetWithHighOffset (context, c.offset), context, rate);
        const double high = c.offset * highShare;
        // Band 27 and both its neighbours lie in the offset range, so it sees the whole offset.
        EXPECT_NEAR (recipe.deviationDb[27], c.offset, 1e-4);

        EXPECT_EQ (valueOf (recipe, "exc_on"), c.exciter ? 1.0f : 0.0f) << c.offset;
        EXPECT_NEAR (valueOf (recipe, "bal_clarity"), c.clarity, 1e-4) << c.offset;
        // The exciter adds one report line, giving seven lines instead of six.
        EXPECT_EQ (recipe.report.size(), c.exciter ? 7 : 6);

        if (! c.exciter)
        {
            EXPECT_EQ (findSetting (recipe, "exc_mix"), nullptr);
            continue;
        }

        // Worked for -4 dB: -8 · -3.88 = 31.0, which is under the cap of 40; times 0.6 this gives
        // a drive of 18.6, reported as 19 %. For -12 dB the cap gives 40 · 0.6 = 24.
        const double drive = std::min (-8.0 * high, 40.0) * 0.6;
        const struct { const char* id; double value; } exciter[] = {
            { "exc_bands", 3 }, { "exc_x1", 200 }, { "exc_x2", 5000 }, { "exc_x3", 12000 }, { "exc_mix", 100 },
            { "exc_k1_drive", 0 }, { "exc_k2_drive", 3 }, { "exc_k2_mode", 0 }, { "exc_k3_drive", drive }, { "exc_k3_mode", 1 },
        };

        for (const auto& e : exciter)
            EXPECT_NEAR (valueOf (recipe, e.id), e.value, 1e-3) << e.id;

        // The exciter line goes in at index 4, after the imager and before the tonal balance.
        EXPECT_EQ (recipe.report[4], utf8 ("Exciter: Höhen fehlen (") + juce::String (high, 1) + utf8 (" dB), Band-Sättigung ")
                                         + juce::String (juce::roundToInt (drive)) + " %");
    }

    // The report keeps its order.
    const auto recipe = buildAssistantRecipe (onTargetWithHighOffset (context, -4.0f), context, rate);
    const char* starts[] = { "Gemessen", "Equalizer", "Dynamik", "Imager", "Exciter", "Tonbalance", "Maximizer" };

    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE (recipe.report[i].startsWith (starts[i])) << recipe.report[i];
}

TEST (AssistantRecipe, TonalBalanceFollowsTheToneChoiceAndNamesItsTarget)
{
    // Choices 0 … 6 name built-in rows, 7 the reference and 8 the own curve, and a choice out of
    // range is clamped into 0 … 8. A curve choice without its curve names the balanced row
    // together with the reason.
    const struct { int tone; bool hasOwnCurve; const char* ownName; float target; const char* name; } cases[] = {
        { 0, false, "", 0, "Ausgewogen" },
        { 5, false, "", 5, "Rock" },
        { 7, false, "", 7, "Ausgewogen (ersatzweise, keine Referenz geladen)" },
        { 8, true, "Meine Zielkurve", 8, "Meine Zielkurve" },
        { 8, true, "", 8, "Eigene Zielkurve" },
        { 8, false, "Alt", 8, "Ausgewogen (ersatzweise, keine eigene Zielkurve vorhanden)" },
        { 12, true, "Meine Zielkurve", 8, "Meine Zielkurve" },   // clamped to the own curve
        { 12, false, "", 8, "Ausgewogen (ersatzweise, keine eigene Zielkurve vorhanden)" },
        { -2, false, "", 0, "Ausgewogen" },
    };

    for (const auto& c : cases)
    {
        AssistantContext context;
        context.toneChoice = c.tone;
        context.hasOwnCurve = c.hasOwnCurve;
        context.ownName = c.ownName;
        const auto recipe = buildAssistantRecipe (silence(), context, rate);
        EXPECT_EQ (valueOf (recipe, "bal_target"), c.target) << c.tone;
        EXPECT_EQ (valueOf (recipe, "bal_amount"), 30.0f);
        EXPECT_EQ (reportLine (recipe, "Tonbalance"), juce::String ("Tonbalance: 30 % zur Zielkurve ") + c.name) << c.tone;
    }

    AssistantContext full;
    full.intensity = 1.0f;
    // At intensity 1 the amount rises from 30 % to 40 %.
    EXPECT_EQ (valueOf (buildAssistantRecipe (silence(), full, rate), "bal_amount"), 40.0f);
}

TEST (AssistantRecipe, MaximizerGainMeetsTheLoudnessTargetWithinItsLimits)
{
    // The measured loudness is lowered by 1.5 · 0.6 = 0.9 dB before the gain to -11 LUFS is worked
    // out. At -40 LUFS that would need 29.9 dB and is limited to 20; at -5 LUFS it would be
    // negative and becomes 0.
    const struct { float lufs; float gain; const char* text; } cases[] = {
        { -40.0f, 20.0f, "+20.0" },   // limited to 20 dB
        { -20.0f, 9.9f, "+9.9" },     // -11 - (-20 - 1.5 · 0.6)
        { -5.0f, 0.0f, "+0.0" },      // louder than the target
    };

    for (const auto& c : cases)
    {
        auto measurement = silence();
        measurement.lufs = c.lufs;
        const auto recipe = buildAssistantRecipe (measurement, AssistantContext {}, rate);
        EXPECT_NEAR (valueOf (recipe, "max_gain"), c.gain, 1e-4) << c.lufs;
        EXPECT_EQ (recipe.report[recipe.report.size() - 1],
                   juce::String ("Maximizer: ") + c.text + " dB Richtung -11.0 LUFS, Decke -1 dBTP");
    }

    // The loudness the EQ adds over the valid bands is taken off the gain.
    const auto measurement = flat (-30.0f);
    const auto recipe = buildAssistantRecipe (measurement, flatReferenceTarget(), rate);
    double before = 0.0, after = 0.0;

    for (int i = 0; i < bandCurveSize; ++i)
    {
        before += std::pow (10.0, measurement.bandDb[(size_t) i] / 10.0);
        after += std::pow (10.0, (measurement.bandDb[(size_t) i] + recipe.eqCurveDb[(size_t) i]) / 10.0);
    }

    // eqGain is the change of the summed band power in dB. EXPECT_NE makes sure the EQ moves it
    // here, so the gain check below really tests the subtraction.
    const double eqGain = 10.0 * std::log10 (after / before);
    EXPECT_NE (eqGain, 0.0);
    // The EQ's gain is added to the measured -20 LUFS before the 0.9 dB and the -11 target are
    // applied.
    EXPECT_NEAR (valueOf (recipe, "max_gain"), -11.0 - (-20.0 + eqGain - 0.9), 1e-4);
}

TEST (AssistantRecipe, MaximizerCharacterFollowsTheLoudnessTarget)
{
    // Targets of -14 and -11 from the table and -10 from the reference keep mode 1, while -9 and
    // -8 switch to mode 2. At -7 the character also drops from 5 to 3 and the transients rise to
    // 20.
    const struct { int choice; float referenceLufs; float target; float mode; float character; float transients; } cases[] = {
        { 0, 0, -14, 1, 5, 0 },
        { 1, 0, -11, 1, 5, 0 },
        { 4, -10, -10, 1, 5, 0 },
        { 2, 0, -9, 2, 5, 0 },
        { 4, -8, -8, 2, 5, 0 },
        { 3, 0, -7, 2, 3, 20 },
    };

    for (const auto& c : cases)
    {
        AssistantContext context;
        context.loudnessChoice = c.choice;
        context.hasReference = true;
        context.referenceLufs = c.referenceLufs;
        const auto recipe = buildAssistantRecipe (silence(), context, rate);
        EXPECT_FLOAT_EQ (recipe.targetLufs, c.target);
        EXPECT_EQ (valueOf (recipe, "max_mode"), c.mode) << c.target;
        EXPECT_EQ (valueOf (recipe, "max_char"), c.character) << c.target;
        EXPECT_EQ (valueOf (recipe, "max_trans"), c.transients) << c.target;
        EXPECT_TRUE (recipe.report[recipe.report.size() - 1].contains ("Richtung " + juce::String (c.target, 1) + " LUFS"));
    }
}

TEST (AssistantRecipe, NonFiniteBandLevelsCountAsBandsWithoutData)
{
    auto withoutData = flat (-30.0f);
    // -140 dB is the level of a band without data; each broken value must give the very same
    // recipe.
    withoutData.bandDb[20] = -140.0f;
    const auto expected = buildAssistantRecipe (withoutData, AssistantContext {}, rate);

    for (float broken : { std::nanf (""), INFINITY, -INFINITY })
    {
        auto measurement = withoutData;
        measurement.bandDb[20] = broken;
        const auto recipe = buildAssistantRecipe (measurement, AssistantContext {}, rate);

        ASSERT_EQ (recipe.settings.size(), expected.settings.size()) << broken;

        for (size_t i = 0; i < recipe.settings.size(); ++i)
        {
            EXPECT_EQ (recipe.settings[i].id, expected.settings[i].id) << broken;
            EXPECT_EQ (recipe.settings[i].value, expected.settings[i].value) << expected.settings[i].id << " with " << broken;
        }

        EXPECT_EQ (recipe.report, expected.report) << broken;
    }
}
