/*
 * Builds the var objects for the spectrum, Match-EQ reference, reference player and
 * own-target-curve parts of the bridge's replies from readings passed in. spectrumReply is the
 * only one that computes anything. It normalises the output curve, averages it and the tone target
 * into groups around fixed octave centres, and lists every band that carries data. The other
 * builders copy their reading's fields and round levels to two decimals. toneTargetName also
 * supplies the "klangziel" field of spectrumReply.
 */
#include "bridge/plugin/AnalysisReplies.h"

#include "assistant/AssistantTargets.h"
#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/BridgeValues.h"
#include "bridge/plugin/RequestTexts.h"

#include <cmath>

namespace bridge
{
    namespace
    {
        // Bands at or below this level count as having no data and are left out of both the octave
        // averages and the band lists; the -140 marker falls below it.
        constexpr float noDataBelowDb = -130.0f;
        constexpr double octaveCentresHz[] = { 31.5, 63.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 16000.0 };

        // Bands whose centre lies strictly within this ratio of an octave centre make up the octave.
        constexpr double octaveLowRatio = 0.7;
        // Example: for the 1000 Hz octave, bands at 800 Hz (ratio 0.8) and 1400 Hz (1.4) are
        // included. A band at exactly 700 Hz (0.7) is not, because both bounds are strict.
        constexpr double octaveHighRatio = 1.42;

        double rounded (float value) { return roundTo2Decimals ((double) value); }
    } // namespace

    juce::String toneTargetName (const AssistantContext& context)
    {
        // The own curve's name is used only when it is the choice and a curve exists. Otherwise
        // the choice index is clamped to 0 … ToneChoice::count - 1, so an out-of-range choice
        // reads as the first or last text.
        if (context.toneChoice == ToneChoice::ownCurve && context.hasOwnCurve)
            return text (texts::ownCurveTargetOpen) + context.ownName + text (texts::ownCurveTargetClose);

        return toneTargetChoices()[juce::jlimit (0, ToneChoice::count - 1, context.toneChoice)];
    }

    juce::var spectrumReply (const BandCurve& outputDb, const AssistantContext& context)
    {
        const auto level = normaliseCurve (outputDb);
        const auto target = toneTargetCurve (context);
        // Whether a band has data is decided on the raw outputDb values, not on the normalised
        // level.
        const auto hasData = [&] (int band) { return outputDb[(size_t) band] > noDataBelowDb; };

        juce::Array<juce::var> octaves;

        for (const auto centre : octaveCentresHz)
        {
            int n = 0;
            double levelSum = 0.0, targetSum = 0.0;

            for (int band = 0; band < bandCurveSize; ++band)
            {
                const auto ratio = bandCentreHz (band) / centre;

                if (ratio > octaveLowRatio && ratio < octaveHighRatio && hasData (band))
                {
                    ++n;
                    levelSum += level[(size_t) band];
                    targetSum += target[(size_t) band];
                }
            }

            // An octave with no band carrying data is left out entirely, so the list can hold
            // fewer entries than the ten centres.
            if (n == 0)
                continue;

            auto octave = makeObject();
            // The cast truncates, so the 31.5 Hz centre is reported as 31.
            setObjectProperty (octave, "hz", (int) centre);
            setObjectProperty (octave, "pegel_db", rounded ((float) (levelSum / n)));
            setObjectProperty (octave, "ziel_db", rounded ((float) (targetSum / n)));
            // The deviation is the mean of level minus target over the same bands, rounded once.
            // It can therefore differ by 0.01 from the difference of the two rounded means.
            setObjectProperty (octave, "abweichung_db", rounded ((float) ((levelSum - targetSum) / n)));
            octaves.add (octave);
        }

        juce::Array<juce::var> bandHz, bandDb;

        for (int band = 0; band < bandCurveSize; ++band)
        {
            if (! hasData (band))
                continue;

            // Band centres are rounded to whole hertz. bandHz and bandDb stay index-aligned
            // because both are filled only for bands that carry data.
            bandHz.add ((int) std::round (bandCentreHz (band)));
            bandDb.add (rounded (level[(size_t) band]));
        }

        auto reply = makeObject();
        setObjectProperty (reply, "klangziel", toneTargetName (context));
        setObjectProperty (reply, "hinweis", text (texts::spectrumHint));
        setObjectProperty (reply, "oktaven", octaves);
        setObjectProperty (reply, "terzen_hz", bandHz);
        setObjectProperty (reply, "terzen_db", bandDb);
        return reply;
    }

    juce::var matchReferenceReply (const MatchReferenceReading& reference)
    {
        auto reply = makeObject();
        setObjectProperty (reply, "referenz_geladen", reference.loaded);

        // Name and loudness are added only for a loaded reference, so the client never sees the
        // reading's -14 default.
        if (reference.loaded)
        {
            setObjectProperty (reply, "referenz", reference.name);
            setObjectProperty (reply, "referenz_lufs", rounded (reference.lufs));
        }

        setObjectProperty (reply, "wird_analysiert", reference.analysing);
        return reply;
    }

    juce::var referencePlayerReply (const ReferencePlayerReading& player, bool sidechainSource, float sidechainShortTermLufs)
    {
        juce::Array<juce::var> files;

        for (size_t i = 0; i < player.tracks.size(); ++i)
        {
            const auto& track = player.tracks[i];
            auto file = makeObject();
            setObjectProperty (file, "name", track.name);
            // dbOrNull turns the reading's -70 default loudness into null, while true peak and LRA
            // are always written as numbers.
            setObjectProperty (file, "lufs", dbOrNull (track.lufs));
            setObjectProperty (file, "true_peak_dbtp", rounded (track.truePeak));
            setObjectProperty (file, "lra_lu", rounded (track.lra));
            // Only the track whose index equals player.active is marked; with -1 no track is
            // marked.
            setObjectProperty (file, "ausgewaehlt", (int) i == player.active);
            files.add (file);
        }

        auto reply = makeObject();
        setObjectProperty (reply, "dateien", files);
        setObjectProperty (reply, "quelle", text (sidechainSource ? texts::sourceSidechain : texts::sourceFile));

        // The short-term loudness key exists only when the sidechain is the source.
        if (sidechainSource)
            setObjectProperty (reply, "sidechain_kurzzeit_lufs", dbOrNull (sidechainShortTermLufs));

        setObjectProperty (reply, "hinweis", text (texts::referencePlayerHint));
        return reply;
    }

    juce::var ownTargetCurveReply (const OwnTargetCurveReading& curve)
    {
        auto reply = makeObject();
        setObjectProperty (reply, "vorhanden", curve.present);

        if (curve.present)
        {
            setObjectProperty (reply, "name", curve.name);
            setObjectProperty (reply, "lufs_median", rounded (curve.lufs));
        }

        setObjectProperty (reply, "hinweis", text (texts::ownCurveHint));
        return reply;
    }
} // namespace bridge
