/*
 * Builds the read-only replies for "info" and "analyse" from the shared processor interfaces.
 * getInfo describes the instance: its identity, sample rate, latency, module chain and the
 * assistant's target options. getAnalysis assembles loudness, signal, gain reduction, spectrum,
 * stereo, reference and assistant sections, each from its own helper. Every meter value is loaded
 * separately, so one reply may mix values from different audio blocks.
 */
#include "bridge/plugin/AiBridge.h"

#include "assistant/AssistantTargets.h"
#include "bridge/plugin/AnalysisReplies.h"
#include "bridge/plugin/AssistantStateNames.h"
#include "bridge/plugin/BridgeSources.h"
#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/BridgeValues.h"
#include "bridge/plugin/ParameterReading.h"
#include "bridge/plugin/RequestTexts.h"
#include "processor/AssistantControl.h"
#include "processor/MeterReadings.h"
#include "processor/ParameterControl.h"

// "info" describes the instance, "analyse" reports what the output measures right now. Both only
// read: meter values are single float stores of the audio thread, read one by one.
namespace
{
    using bridge::makeObject;
    using bridge::setObjectProperty;

    // A true peak at or below this counts as not measured and is reported as null.
    constexpr float truePeakFloorDb = -119.0f;
    // Integrated loudness must be above this before a peak-to-loudness ratio is reported.
    constexpr float silenceDb = -69.9f;
    // Output short-term loudness above this counts as music playing.
    constexpr float musicAboveLufs = -60.0f;

    // Every float reply value goes through this so the client sees two decimals.
    double rounded (float value) { return bridge::roundTo2Decimals ((double) value); }

    juce::Array<juce::var> choiceTexts (const ProcessorFaces& faces, const char* id)
    {
        return bridge::textArray (bridge::choiceOptions (faces.apvts.getParameter (id)));
    }

    // Reads the parameter's atomic value and gives 0 when the id does not exist.
    float rawValue (const ProcessorFaces& faces, const char* id)
    {
        const auto* raw = faces.apvts.getRawParameterValue (id);
        return raw != nullptr ? raw->load() : 0.0f;
    }

    // One entry per chain slot in processing order. The positions are 1-based, so the module in
    // slot 0 is reported as position 1, with its display name, key and on state.
    juce::var chainReply (const ProcessorFaces& faces)
    {
        juce::Array<juce::var> chain;
        const auto order = faces.parameters.getOrder();

        for (int position = 0; position < Modules::count; ++position)
        {
            const auto m = order[(size_t) position];
            auto entry = makeObject();
            setObjectProperty (entry, "position", position + 1);
            setObjectProperty (entry, "modul", getModuleDisplayName (m));
            setObjectProperty (entry, "schluessel", juce::String (moduleKeys[m]));
            setObjectProperty (entry, "an", faces.parameters.isModuleOn (m));
            chain.add (entry);
        }

        return chain;
    }

    // Each field is loaded separately. For example, a true peak of -1.0 and an integrated loudness
    // of -9.0 give plr_db = -1.0 - (-9.0) = 8.0.
    juce::var loudnessReply (const ProcessorFaces& faces)
    {
        const auto integrated = faces.meters.outputIntegratedLufs.load();
        const auto truePeak = faces.meters.outputTruePeakDb.load();

        auto reply = makeObject();
        setObjectProperty (reply, "integriert_lufs", bridge::dbOrNull (integrated));
        setObjectProperty (reply, "kurzzeit_lufs", bridge::dbOrNull (faces.meters.outputShortTermLufs.load()));
        setObjectProperty (reply, "momentan_lufs", bridge::dbOrNull (faces.meters.outputMomentaryLufs.load()));
        setObjectProperty (reply, "bereich_lu", rounded (faces.meters.outputLoudnessRange.load()));
        // At or below the floor, no peak has been measured, so null is sent instead of a number.
        setObjectProperty (reply, "true_peak_max_dbtp", truePeak <= truePeakFloorDb ? juce::var() : juce::var (rounded (truePeak)));
        // Both values must be real measurements, otherwise the difference would be meaningless and
        // null is sent.
        setObjectProperty (reply, "plr_db", integrated > silenceDb && truePeak > truePeakFloorDb
                                                ? juce::var (rounded (truePeak - integrated))
                                                : juce::var());
        setObjectProperty (reply, "eingang_kurzzeit_lufs", bridge::dbOrNull (faces.meters.inputShortTermLufs.load()));
        return reply;
    }

    juce::var signalReply (const ProcessorFaces& faces)
    {
        // Uses the output's short-term loudness, so a quiet passage can read as no music.
        const bool musicPlays = faces.meters.outputShortTermLufs.load() > musicAboveLufs;

        auto reply = makeObject();
        setObjectProperty (reply, "musik_laeuft", musicPlays);
        // Crest factor is peak minus RMS; for example, -3 dB peak and -15 dB RMS give 12.
        setObjectProperty (reply, "crest_db", rounded (faces.meters.peakDb.load() - faces.meters.rmsDb.load()));
        setObjectProperty (reply, "korrelation", rounded (faces.meters.correlation.load()));

        // The hint is added only when the output is quiet, to explain weak readings.
        if (! musicPlays)
            setObjectProperty (reply, "hinweis", bridge::text (bridge::texts::quietSignalHint));

        return reply;
    }

    juce::var gainReductionReply (const ProcessorFaces& faces)
    {
        juce::Array<juce::var> dynamicsBands;

        // When the dynamics module is off, the per-band list stays empty.
        if (faces.parameters.isModuleOn (Modules::dyn))
        {
            // The raw band count is a float, truncated and clamped, so a raw 0 still reports one
            // band.
            const auto bands = juce::jlimit (1, Modules::maxModuleBands, (int) rawValue (faces, "dyn_bands"));

            for (int band = 0; band < bands; ++band)
                dynamicsBands.add (rounded (faces.meters.dynamicsGainReductionHoldDb[band].load()));
        }

        auto reply = makeObject();
        setObjectProperty (reply, "maximizer_gr_db", rounded (faces.meters.maximizerGainReductionHoldDb.load()));
        setObjectProperty (reply, "dynamik_gr_db_je_band", dynamicsBands);
        setObjectProperty (reply, "hinweis", bridge::text (bridge::texts::gainReductionHint));
        return reply;
    }

    juce::var stereoReply (const ProcessorFaces& faces)
    {
        auto reply = makeObject();
        // Index 0 is below 150 Hz, index 1 is 150 Hz to 3 kHz and index 2 is above 3 kHz, matching
        // the key names.
        setObjectProperty (reply, "seite_zu_mitte_db_bass_unter_150hz", rounded (faces.meters.stereoRatioDb[0].load()));
        setObjectProperty (reply, "seite_zu_mitte_db_150hz_bis_3khz", rounded (faces.meters.stereoRatioDb[1].load()));
        setObjectProperty (reply, "seite_zu_mitte_db_ueber_3khz", rounded (faces.meters.stereoRatioDb[2].load()));
        setObjectProperty (reply, "hinweis", bridge::text (bridge::texts::stereoHint));
        return reply;
    }

    // Copies every band's atomic value into a plain array for spectrumReply.
    BandCurve outputSpectrum (const ProcessorFaces& faces)
    {
        BandCurve spectrum {};

        for (int band = 0; band < bandCurveSize; ++band)
            spectrum[(size_t) band] = faces.meters.spectrumDb[band].load();

        return spectrum;
    }
} // namespace

// Apart from the version and naming texts, every field is read live from the processor or the
// bridge state.
juce::var AiBridge::getInfo() const
{
    using namespace bridge::texts;

    auto info = makeObject();
    setObjectProperty (info, "plugin", bridge::text (pluginName));
    setObjectProperty (info, "hersteller", bridge::text (maker));
    setObjectProperty (info, "version", bridge::text (version));
    setObjectProperty (info, "instanz", instanceId);
    setObjectProperty (info, "spur", getTrackName());
    setObjectProperty (info, "abtastrate", faces.apvts.processor.getSampleRate());
    setObjectProperty (info, "latenz_samples", faces.apvts.processor.getLatencySamples());
    setObjectProperty (info, "vorschlaege_bestaetigen", confirmProposals);
    setObjectProperty (info, "kette", chainReply (faces));
    setObjectProperty (info, "lautheitsziele", choiceTexts (faces, "ast_loud"));
    setObjectProperty (info, "eigene_zielkurve", bridge::ownTargetCurveReply (bridge::readOwnTargetCurve (faces.assistant)));
    setObjectProperty (info, "klangziele", choiceTexts (faces, "ast_tone"));
    return info;
}

juce::var AiBridge::getAnalysis() const
{
    // The raw choice value is truncated, and 1 marks the sidechain as the reference player's
    // source.
    const bool sidechainSource = (int) rawValue (faces, "ref_source") == 1;

    auto analysis = makeObject();
    setObjectProperty (analysis, "lautheit", loudnessReply (faces));
    setObjectProperty (analysis, "signal", signalReply (faces));
    setObjectProperty (analysis, "regelung", gainReductionReply (faces));
    setObjectProperty (analysis, "spektrum_ausgang", bridge::spectrumReply (outputSpectrum (faces), faces.assistant.getAssistantContext()));
    setObjectProperty (analysis, "stereo", stereoReply (faces));
    setObjectProperty (analysis, "referenz", bridge::matchReferenceReply (bridge::readMatchReference (faces.match)));
    setObjectProperty (analysis, "referenz_player",
                       bridge::referencePlayerReply (bridge::readReferencePlayer (faces.referencePlayer), sidechainSource,
                                                     faces.meters.sidechainShortTermLufs.load()));
    setObjectProperty (analysis, "assistent", bridge::assistantStateName (faces.assistant.assistantState.load()));
    // Counts only proposals still waiting for the user.
    setObjectProperty (analysis, "offene_vorschlaege", pendingProposalCount());
    return analysis;
}
