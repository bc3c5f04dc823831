/*
 * Builds the whole chain setting from one measurement. The measured third-octave curve is
 * normalised, compared with the tone target over the valid bands, smoothed into a deviation and
 * scaled into a wanted correction. Each add helper then appends its module's settings through one
 * SettingList that writes into recipe.settings, and adds one report line, so the list and the
 * report follow the call order. The recipe carries state between steps: addEqualiser reads
 * correctionDb and writes eqCurveDb, which the maximiser's gain needs through loudnessGainedByEq.
 * The exciter and the tonal balance share one high-band deviation.
 */
#include "assistant/AssistantRecipe.h"

#include "assistant/AssistantTargets.h"
#include "assistant/CorrectionEq.h"
#include "assistant/ToneTargets.h"
#include "dsp/EqBandSettings.h"
#include "assistant/ModuleTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // The report's German texts.
    namespace Text
    {
        const juce::String measured = "Gemessen: ";
        const juce::String lufsPeak = " LUFS, Spitze ";
        const juce::String dbfsCrest = " dBFS, Crest ";
        const juce::String dbEnd = " dB";
        const juce::String equaliser = "Equalizer: Low Cut 22 Hz und ";
        const juce::String oneBell = " Glocke zur Klangkorrektur";
        const juce::String severalBells = " Glocken zur Klangkorrektur";
        const juce::String dynamics = juce::String::fromUTF8 ("Dynamik: drei Bänder, Ratio ");
        const juce::String dynamicsEnd = juce::String::fromUTF8 (":1, Schwellen knapp über dem Bandpegel");
        const juce::String imager = "Imager: Bass unter 150 Hz ";
        const juce::String imagerHighs = juce::String::fromUTF8 (" % Breite, Höhen ");
        const juce::String percentEnd = " %";
        const juce::String exciter = juce::String::fromUTF8 ("Exciter: Höhen fehlen (");
        const juce::String exciterSaturation = juce::String::fromUTF8 (" dB), Band-Sättigung ");
        const juce::String tonalBalance = "Tonbalance: ";
        const juce::String tonalBalanceTarget = " % zur Zielkurve ";
        const juce::String noReferenceFallback = " (ersatzweise, keine Referenz geladen)";
        const juce::String noOwnCurveFallback = " (ersatzweise, keine eigene Zielkurve vorhanden)";
        const juce::String maximiser = "Maximizer: +";
        const juce::String maximiserTowards = " dB Richtung ";
        const juce::String maximiserEnd = " LUFS, Decke -1 dBTP";
        const juce::String noValue = juce::String::fromUTF8 ("–");
    } // namespace Text

    // This threshold is compared with the raw measured levels, not the normalised ones. Bands
    // reported as -140 dB therefore fall below it and drop out.
    constexpr float unusableBandDb = -100.0f;   // at or below: the band is left out of every sum

    // One decimal in fixed notation; a value that is not finite (silence, a broken measurement) shows as a dash.
    juce::String fmt1 (float value)
    {
        return std::isfinite (value) ? juce::String ((double) value, 1) : Text::noValue;
    }

    juce::String int0 (float value)
    {
        // Rounds to the nearest whole number for the percentage and drive texts; for example, 7.2
        // shows as 7 and -68.0 as -68.
        return juce::String (juce::roundToInt (value));
    }

    // clamp() that sends a value which is not a number to a fallback instead of through.
    float clampOr (float value, float lowest, float highest, float fallback)
    {
        return std::isnan (value) ? fallback : juce::jlimit (lowest, highest, value);
    }

    // Holds a reference to the recipe's settings vector, so it must not outlive that recipe. Every
    // call appends; since settings are applied in list order, a later entry for the same id is
    // applied after an earlier one.
    struct SettingList
    {
        std::vector<RecipeSetting>& settings;

        void add (const juce::String& id, float value) { settings.push_back ({ id, value }); }
        void eqBand (int band, const char* suffix, float value) { add (makeEqBandParamId (band, suffix), value); }
        void moduleBand (const char* key, int band, const char* suffix, float value)
        {
            add (makeModuleBandParamId (key, band, suffix), value);
        }
    };

    // A band is valid when its level is finite, above -100 dB, and its centre lies below 45 % of
    // the sample rate. At 44100 Hz that limit is 19845 Hz, so a 20 kHz centre is left out.
    BandFlags findValidBands (const BandCurve& bandDb, double sampleRate)
    {
        BandFlags valid {};

        for (int i = 0; i < bandCurveSize; ++i)
            valid[(size_t) i] = std::isfinite (bandDb[(size_t) i]) && bandDb[(size_t) i] > unusableBandDb
                                && 0.45 * sampleRate > bandCentreHz (i);

        return valid;
    }

    // Sum of powers in dB over the chosen bands, factored around the loudest one so that no term
    // overflows; false when no band was chosen.
    template <typename Chosen, typename Level>
    bool powerSumDb (Chosen chosen, Level level, double& sumDb)
    {
        double loudest = -std::numeric_limits<double>::infinity();

        for (int i = 0; i < bandCurveSize; ++i)
            if (chosen (i))
                loudest = std::max (loudest, level (i));

        // With no chosen band, loudest stays at minus infinity and sumDb is left untouched, so
        // callers can preset a default, as addDynamics does with -60.
        if (! std::isfinite (loudest))
            return false;

        double sum = 0.0;

        for (int i = 0; i < bandCurveSize; ++i)
            if (chosen (i))
                sum += std::pow (10.0, (level (i) - loudest) / 10.0);

        // Example: two bands at -10 dB give loudest -10, a sum of 2, and -10 + 3.01 = -6.99 dB.
        sumDb = loudest + 10.0 * std::log10 (sum);
        return true;
    }

    // Weighted over the two neighbours on each side; bands without a usable deviation drop out.
    BandCurve smoothedDeviation (const BandCurve& measured, const BandCurve& target, const BandFlags& valid)
    {
        // Weights by distance from band m: 1 for band m itself, 0.75 for a direct neighbour, 0.4
        // for two bands away. At the ends fewer neighbours take part, so band 0 averages over
        // bands 0, 1 and 2 only.
        static constexpr double weights[3] = { 1.0, 0.75, 0.4 };
        BandCurve deviation {};

        for (int m = 0; m < bandCurveSize; ++m)
        {
            double sum = 0.0, weightSum = 0.0;

            for (int i = std::max (0, m - 2); i <= std::min (bandCurveSize - 1, m + 2); ++i)
            {
                const double difference = (double) measured[(size_t) i] - (double) target[(size_t) i];

                if (! valid[(size_t) i] || ! std::isfinite (difference))
                    continue;

                const double weight = weights[std::abs (i - m)];
                sum += weight * difference;
                weightSum += weight;
            }

            // A band whose whole neighbourhood is invalid gets 0, which asks for no correction
            // there.
            deviation[(size_t) m] = weightSum > 0.0 ? (float) (sum / weightSum) : 0.0f;
        }

        return deviation;
    }

    BandCurve wantedCorrection (const BandCurve& deviation, const BandFlags& valid, float intensity)
    {
        BandCurve correction {};

        for (int i = 0; i < bandCurveSize; ++i)
        {
            // The scale grows with intensity from 0.35 to 0.9; at 0.6 it is 0.68. A deviation of
            // +5 dB then asks for -3.4 dB, and -8 dB asks for 5.44, which the next line clamps to
            // 4.
            float c = valid[(size_t) i] ? -deviation[(size_t) i] * (0.35f + 0.55f * intensity) : 0.0f;
            c = juce::jlimit (-6.0f, 4.0f, c);

            // Boosts stay small at the extremes, where they mostly lift rumble and hiss.
            if (bandCentreHz (i) < 35.0)
                c = std::min (c, 1.0f);
            else if (bandCentreHz (i) > 15000.0)
                c = std::min (c, 2.0f);

            correction[(size_t) i] = c;
        }

        return correction;
    }

    float roundToTenth (float value)
    {
        // Example: 2.36 becomes 2.4, and -1.25 becomes -1.3, because std::round rounds halves away
        // from zero.
        return (float) (std::round ((double) value * 10.0) / 10.0);
    }

    // Clears all eight EQ bands, then band 1 is the fixed low cut and bands 2 … 7 take the bells.
    void addEqualiser (AssistantRecipe& recipe, SettingList& out, const BandFlags& valid, double sampleRate)
    {
        using namespace CorrectionEqDesign;

        // Every band is marked unused first. Bands that receive the low cut or a bell are set used
        // again later in the list, and since settings apply in order, that later value stands.
        for (int band = 0; band < Modules::eqBandCount; ++band)
            out.eqBand (band, "used", 0.0f);

        out.eqBand (0, "used", 1.0f);
        out.eqBand (0, "on", 1.0f);
        out.eqBand (0, "type", (float) eqLowCut);
        out.eqBand (0, "freq", lowCutHz);
        out.eqBand (0, "q", lowCutQ);
        out.eqBand (0, "slope", (float) slopeIndex);
        out.eqBand (0, "gain", 0.0f);
        out.eqBand (0, "range", 0.0f);
        out.eqBand (0, "place", (float) placeStereo);

        // Reads correctionDb, so wantedCorrection must have run first. Bells take bands 1, 2, … in
        // the order the plan placed them.
        const auto plan = planCorrectionEq (recipe.correctionDb, valid, sampleRate);
        int band = 1;

        for (const auto& bell : plan.bells)
        {
            out.eqBand (band, "used", 1.0f);
            out.eqBand (band, "on", 1.0f);
            out.eqBand (band, "type", (float) eqBell);
            out.eqBand (band, "freq", bell.freqHz);
            // Only the setting's gain is rounded; eqCurveDb keeps the response computed from the
            // unrounded gain.
            out.eqBand (band, "gain", roundToTenth (bell.gainDb));
            out.eqBand (band, "q", bell.q);
            out.eqBand (band, "range", 0.0f);
            out.eqBand (band, "place", (float) placeStereo);
            ++band;
        }

        recipe.eqCurveDb = plan.responseDb;
        out.add ("eq_on", 1.0f);

        const int bells = (int) plan.bells.size();
        // Exactly one bell takes the singular text; zero or several take the plural.
        recipe.report.add (Text::equaliser + juce::String (bells) + (bells == 1 ? Text::oneBell : Text::severalBells));
    }

    // How much louder the valid bands get through the EQ curve, in dB.
    float loudnessGainedByEq (const BandCurve& bandDb, const BandCurve& eq, const BandFlags& valid)
    {
        // Both sums are factored around the same level, so their ratio is unchanged.
        auto isValid = [&] (int i) { return valid[(size_t) i]; };
        double beforeDb = 0.0, afterDb = 0.0;

        // With no valid band the gain is 0 dB, and a non-finite difference also falls back to 0,
        // so the maximiser never receives a broken gain from here.
        if (! powerSumDb (isValid, [&] (int i) { return (double) bandDb[(size_t) i]; }, beforeDb))
            return 0.0f;

        powerSumDb (isValid, [&] (int i) { return (double) bandDb[(size_t) i] + eq[(size_t) i]; }, afterDb);
        // Example: an EQ curve of a flat +2 dB over every valid band raises the summed power by
        // exactly 2 dB.
        const auto gain = (float) (afterDb - beforeDb);
        return std::isfinite (gain) ? gain : 0.0f;
    }

    void addDynamics (AssistantRecipe& recipe, SettingList& out, const AssistantMeasurement& measurement,
                      const BandFlags& valid, float intensity)
    {
        struct DynamicsBand
        {
            double fromHz, toHz;
            float attackMs, releaseMs;
        };

        // The band edges match the 150 Hz and 3000 Hz crossovers written below. The top band's
        // upper edge of 1e9 simply takes every centre from 3 kHz up.
        static constexpr DynamicsBand bands[3] = { { 0.0, 150.0, 30.0f, 180.0f },
                                                   { 150.0, 3000.0, 15.0f, 120.0f },
                                                   { 3000.0, 1.0e9, 8.0f, 80.0f } };

        out.add ("dyn_on", 1.0f);
        out.add ("dyn_bands", 3.0f);
        out.add ("dyn_x1", 150.0f);
        out.add ("dyn_x2", 3000.0f);
        out.add ("dyn_x3", 10000.0f);
        out.add ("dyn_mix", 100.0f);

        // Unknown crest factors (not a number) take the gentlest ratio.
        const float crest = measurement.peakDb - measurement.rmsDb;
        // A crest of 14 dB gives factor 1.0, so at intensity 0.6 the ratio is 1.9. Above 16 dB the
        // ratio would be 2.2; at 12 dB or below, 1.6.
        const float factor = crest > 16.0f ? 1.5f : (crest > 12.0f ? 1.0f : 0.5f);
        const float ratio = factor * intensity + 1.3f;

        for (int k = 0; k < 3; ++k)
        {
            const auto& band = bands[k];
            auto inBand = [&] (int i)
            {
                return valid[(size_t) i] && bandCentreHz (i) >= band.fromHz && bandCentreHz (i) < band.toHz;
            };

            // This value stays at -60 when the band has no valid level, because powerSumDb then
            // leaves it alone.
            double levelDb = -60.0;
            powerSumDb (inBand, [&] (int i) { return (double) measurement.bandDb[(size_t) i]; }, levelDb);

            // The threshold sits 6 dB above the band's summed level at intensity 0 and moves down
            // to that level at intensity 1. For example, -20 dB at intensity 0.6 gives -17.6. A
            // NaN result becomes -60.
            const float threshold = clampOr ((float) levelDb + 6.0f - 6.0f * intensity, -60.0f, 0.0f, -60.0f);
            out.moduleBand ("dyn", k, "thresh", threshold);
            out.moduleBand ("dyn", k, "ratio", ratio);
            out.moduleBand ("dyn", k, "attack", band.attackMs);
            out.moduleBand ("dyn", k, "release", band.releaseMs);
            out.moduleBand ("dyn", k, "gain", 0.0f);
        }

        recipe.report.add (Text::dynamics + fmt1 (ratio) + Text::dynamicsEnd);
    }

    void addImager (AssistantRecipe& recipe, SettingList& out, const AssistantMeasurement& measurement, float intensity)
    {
        out.add ("img_on", 1.0f);
        out.add ("img_bands", 3.0f);
        out.add ("img_x1", 150.0f);
        out.add ("img_x2", 3000.0f);
        out.add ("img_x3", 10000.0f);

        // Bass narrower; highs wider when the side signal is weak, narrower when it is strong.
        const float bassWidth = -20.0f - 80.0f * intensity;
        // This is the side-to-mid ratio above 3 kHz. A NaN fails every comparison below and leaves
        // the high-band width at 0.
        const float s = measurement.sideToMidDb[2];
        // Example at intensity 0.6: s = -8 dB gives 7.2, s = -4 dB gives 0, and s = -1 dB gives
        // -6. The bass width is then -68.
        const float highWidth = s < -12.0f ? 25.0f * intensity
                              : s < -6.0f  ? 12.0f * intensity
                              : s > -2.0f  ? -10.0f * intensity
                                           : 0.0f;

        out.moduleBand ("img", 0, "width", bassWidth);
        out.moduleBand ("img", 1, "width", 0.0f);
        out.moduleBand ("img", 2, "width", highWidth);

        // Stereoize is cleared for every band the module can have, not only the three that are
        // used.
        for (int k = 0; k < Modules::maxModuleBands; ++k)
            out.moduleBand ("img", k, "stereoize", 0.0f);

        // Only a non-negative width gets an explicit plus sign, so 0 shows as +0; negative widths
        // carry their own minus from int0.
        recipe.report.add (Text::imager + int0 (bassWidth) + Text::imagerHighs + (highWidth >= 0.0f ? "+" : "")
                           + int0 (highWidth) + Text::percentEnd);
    }

    // Mean deviation of the valid bands from 6 to 14 kHz; 0 when none is valid.
    float highBandDeviation (const BandCurve& deviation, const BandFlags& valid)
    {
        double sum = 0.0;
        int count = 0;

        for (int i = 0; i < bandCurveSize; ++i)
        {
            if (valid[(size_t) i] && bandCentreHz (i) >= 6000.0 && bandCentreHz (i) <= 14000.0)
            {
                sum += deviation[(size_t) i];
                ++count;
            }
        }

        return count > 0 ? (float) (sum / count) : 0.0f;
    }

    void addExciter (AssistantRecipe& recipe, SettingList& out, float highDeviation, float intensity)
    {
        // Written as a negated less-than so that a NaN deviation also switches the exciter off.
        // Nothing else is written in that case, so the other exciter parameters keep their reset
        // values.
        if (! (highDeviation < -1.5f))
        {
            out.add ("exc_on", 0.0f);
            return;
        }

        // At intensity 0.6, a deviation of -3 dB gives 24 × 0.6 = 14.4. The cap of 40 is reached
        // at -5 dB.
        const float topDrive = std::min (-8.0f * highDeviation, 40.0f) * intensity;

        out.add ("exc_on", 1.0f);
        out.add ("exc_bands", 3.0f);
        out.add ("exc_x1", 200.0f);
        out.add ("exc_x2", 5000.0f);
        out.add ("exc_x3", 12000.0f);
        out.add ("exc_mix", 100.0f);
        out.moduleBand ("exc", 0, "drive", 0.0f);
        out.moduleBand ("exc", 1, "drive", 5.0f * intensity);
        out.moduleBand ("exc", 1, "mode", 0.0f);   // Röhre
        out.moduleBand ("exc", 2, "drive", topDrive);
        out.moduleBand ("exc", 2, "mode", 1.0f);   // Band

        recipe.report.add (Text::exciter + fmt1 (highDeviation) + Text::exciterSaturation + int0 (topDrive) + Text::percentEnd);
    }

    void addTonalBalance (AssistantRecipe& recipe, SettingList& out, const AssistantContext& context,
                          float highDeviation, float intensity)
    {
        const float amount = 25.0f * intensity + 15.0f;
        // This is the same clamp the target code applies, so bal_target and the EQ's target curve
        // refer to one choice.
        const int target = juce::jlimit (0, ToneChoice::count - 1, context.toneChoice);

        out.add ("bal_on", 1.0f);
        out.add ("bal_amount", amount);
        out.add ("bal_target", (float) target);
        out.add ("bal_speed", 1.0f);
        out.add ("bal_tilt", 0.0f);
        // Clarity starts at a milder high-band shortfall (-1 dB) than the exciter needs (-1.5 dB).
        out.add ("bal_clarity", highDeviation < -1.0f ? 30.0f * intensity : 0.0f);

        // A curve choice without its curve says so, and names the row that stands in for it.
        auto targetName = toneTargetChoices()[target];

        // The reported name follows the curve that was actually used. A missing curve reports the
        // fallback row's name with a note; an own curve with a name reports that name.
        if (toneTargetFallsBack (context))
            targetName = toneTargetChoices()[fallbackToneRow]
                         + (target == ToneChoice::reference ? Text::noReferenceFallback : Text::noOwnCurveFallback);
        else if (target == ToneChoice::ownCurve && context.ownName.isNotEmpty())
            targetName = context.ownName;

        recipe.report.add (Text::tonalBalance + int0 (amount) + Text::tonalBalanceTarget + targetName);
    }

    void addMaximiser (AssistantRecipe& recipe, SettingList& out, float inputLufs, float eqGainDb, float intensity)
    {
        const float target = recipe.targetLufs;

        // An input loudness that is not a number gives no gain: the output fine-tune still follows.
        const float gain = clampOr (target - (inputLufs + eqGainDb - 1.5f * intensity), 0.0f, 20.0f, 0.0f);

        out.add ("max_on", 1.0f);
        // Example: target -11, input -16 LUFS, EQ gain +1 dB and intensity 0.6 give -11 - (-16 + 1
        // - 0.9) = 4.9 dB. An input already louder than the target gets 0, because the result is
        // kept within 0 … 20.
        out.add ("max_gain", gain);
        out.add ("max_ceiling", -1.0f);
        // Targets above -10 LUFS choose mode 2; targets above -8 also switch character to 3 and
        // transients to 20. For example, -9 LUFS gives mode 2 with character 5 and transients 0.
        out.add ("max_mode", target > -10.0f ? 2.0f : 1.0f);   // Druckvoll or Ausgewogen
        out.add ("max_char", target > -8.0f ? 3.0f : 5.0f);
        out.add ("max_trans", target > -8.0f ? 20.0f : 0.0f);
        out.add ("max_link", 100.0f);
        out.add ("max_tp", 1.0f);

        recipe.report.add (Text::maximiser + fmt1 (gain) + Text::maximiserTowards + fmt1 (target) + Text::maximiserEnd);
    }
} // namespace

AssistantRecipe buildAssistantRecipe (const AssistantMeasurement& measurement, const AssistantContext& context,
                                      double sampleRate)
{
    AssistantRecipe recipe;
    SettingList out { recipe.settings };

    // An intensity that is not a number counts as the default.
    const float intensity = clampOr (context.intensity, 0.0f, 1.0f, AssistantContext{}.intensity);
    // Resolved before any module, because addMaximiser reads recipe.targetLufs.
    recipe.targetLufs = resolveLoudnessTarget (context);

    // The crest shown is the same peak-minus-RMS value that addDynamics uses to pick its ratio.
    recipe.report.add (Text::measured + fmt1 (measurement.lufs) + Text::lufsPeak + fmt1 (measurement.peakDb)
                       + Text::dbfsCrest + fmt1 (measurement.peakDb - measurement.rmsDb) + Text::dbEnd);

    // Only curve shapes are compared, since measured and target are both shifted to a 0 dB
    // midrange mean. Validity, by contrast, is judged on the raw levels.
    const auto measured = normaliseCurve (measurement.bandDb);
    const auto target = toneTargetCurve (context);
    const auto valid = findValidBands (measurement.bandDb, sampleRate);

    recipe.deviationDb = smoothedDeviation (measured, target, valid);
    recipe.correctionDb = wantedCorrection (recipe.deviationDb, valid, intensity);

    addEqualiser (recipe, out, valid, sampleRate);
    // Must follow addEqualiser, which fills eqCurveDb.
    const float eqGainDb = loudnessGainedByEq (measurement.bandDb, recipe.eqCurveDb, valid);

    addDynamics (recipe, out, measurement, valid, intensity);
    addImager (recipe, out, measurement, intensity);

    const float highDeviation = highBandDeviation (recipe.deviationDb, valid);
    addExciter (recipe, out, highDeviation, intensity);
    addTonalBalance (recipe, out, context, highDeviation, intensity);

    out.add ("bass_on", 0.0f);
    out.add ("imp_on", 0.0f);

    // Comes last so that its gain can include the loudness change caused by the EQ.
    addMaximiser (recipe, out, measurement.lufs, eqGainDb, intensity);
    return recipe;
}
