/*
 * Builds the whole parameter layout: a global group, one group per EQ band, then one group per
 * module. Each parameter gets its id, German display name, range, default and text format here.
 * Multiband ids come from makeModuleBandParamId and EQ ids from makeEqBandParamId. The last
 * argument of a choice or float builder decides whether hosts may automate it. The process code
 * reads these parameters only through their raw values, so the order of choice texts fixes what
 * each index means.
 */
#include "processor/GlanzwerkProcessor.h"
#include "processor/GermanText.h"

#include "assistant/AssistantTargets.h"
#include "assistant/ToneTargets.h"
#include "processor/ParameterFactory.h"
#include "processor/ValueText.h"

using namespace ValueText;

namespace
{
    using Group = juce::AudioProcessorParameterGroup;

    // Same separator as the global group from makeGlobalGroup.
    std::unique_ptr<Group> makeGroup (const juce::String& id, const juce::String& name)
    {
        return std::make_unique<Group> (id, name, " | ");
    }

    // Choice texts in the order of toneTargetNames, so a choice index is a position in that table.
    juce::StringArray toneTargetTexts()
    {
        juce::StringArray texts;

        for (auto* name : toneTargetNames)
            texts.add (utf8 (name));

        return texts;
    }

    void addGlobalParameters (Group& group)
    {
        // Shared by input and output gain: ±24 dB in 0.1 dB steps, default 0.
        const auto gainRange = makeSteppedRange (-24.0f, 24.0f, 0.1f);

        group.addChild (makeFloatParameter ("in_gain", "Eingang", gainRange, 0.0f, formatDecibels));
        group.addChild (makeFloatParameter ("out_gain", "Ausgang", gainRange, 0.0f, formatDecibels));
        // Default index 0, dither off.
        group.addChild (makeChoiceParameter ("dither", "Dither", makeChoiceTexts ({ "Aus", "24 Bit", "16 Bit", "16 Bit geformt" }), 0, true));
        group.addChild (makeBoolParameter ("compare", "Vergleich (Original)", false));
        group.addChild (makeBoolParameter ("match_level", "Vergleich pegelgleich", true));
        group.addChild (makeBoolParameter ("ref_listen", "Referenz hoeren", false));
        // False as last argument: the reference source is not automatable; Datei is index 0,
        // Sidechain 1.
        group.addChild (makeChoiceParameter ("ref_source", "Referenz-Quelle", makeChoiceTexts ({ "Datei", "Sidechain" }), 0, false));
        group.addChild (makeBoolParameter ("ref_follow", "Referenz mit DAW starten", true));
        group.addChild (makeBoolParameter ("ref_lock", "Referenz an DAW-Position", false));
        group.addChild (makeBoolParameter ("ref_loop", "Referenz Schleife", true));
        // Default index 3, Beide.
        group.addChild (makeChoiceParameter ("analyzer", "Analyzer", makeChoiceTexts ({ "Aus", "Pre", "Post", "Beide" }), 3, false));
        // Default index 1, the ±12 dB scale.
        group.addChild (makeChoiceParameter ("eq_scale", "EQ-Skala",
                                             makeChoiceTexts ({ "±6 dB", "±12 dB", "±24 dB", "±30 dB" }), 1, false));
        // Six loudness choices, default index 1 (Ausgewogen, -11 LUFS); indices 4 and 5 are the
        // reference and own-curve entries.
        group.addChild (makeChoiceParameter ("ast_loud", "Assistent Lautheit",
                                             makeChoiceTexts ({ "Streaming (-14 LUFS)", "Ausgewogen (-11 LUFS)", "Laut (-9 LUFS)",
                                                                "Sehr laut (-7 LUFS)", "Wie Referenz", "Wie eigene Zielkurve" }),
                                             1, false));

        group.addChild (makeChoiceParameter ("ast_tone", "Assistent Klangziel", toneTargetChoices(), 0, false));

        // Whole percent from 0 to 100, default 60, not automatable.
        group.addChild (makeFloatParameter ("ast_intensity", utf8 ("Assistent Intensität"), makeSteppedRange (0.0f, 100.0f, 1.0f),
                                            60.0f, formatPercent, false));

        // One switch per module, id moduleKeys[m] + "_on"; only the EQ and the maximizer start
        // switched on.
        for (int m = 0; m < Modules::count; ++m)
        {
            const bool onByDefault = m == Modules::eq || m == Modules::max;
            group.addChild (makeBoolParameter (juce::String (moduleKeys[m]) + "_on", getModuleDisplayName (m) + " aktiv", onByDefault));
        }
    }

    std::unique_ptr<Group> makeEqBandGroup (int band)
    {
        // Default frequency of each band by index, spread from 60 Hz to 18 kHz.
        static constexpr float defaultFrequencies[Modules::eqBandCount] = { 60, 150, 400, 1000, 2500, 6000, 12000, 18000 };

        // One-based band number for group ids and names: band 0 gets group eqband1 and names "EQ 1
        // …".
        const auto n = juce::String (band + 1);
        auto group = makeGroup ("eqband" + n, "EQ Band " + n);
        auto name = [&n] (const char* word) { return "EQ " + n + " " + word; };
        auto id = [band] (const char* suffix) { return makeEqBandParamId (band, suffix); };

        // Every band starts as not used, while its on switch defaults to true.
        group->addChild (makeBoolParameter (id ("used"), name ("vorhanden"), false));
        group->addChild (makeBoolParameter (id ("on"), name ("aktiv"), true));
        group->addChild (makeChoiceParameter (id ("type"), name ("Typ"),
                                              makeChoiceTexts ({ "Glocke", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Bandpass" }),
                                              0, true));
        // 10 Hz … 30 kHz with 1 kHz at mid-travel of the normalised range.
        group->addChild (makeFloatParameter (id ("freq"), name ("Frequenz"), makeCentredRange (10.0f, 30000.0f, 1000.0f),
                                             defaultFrequencies[band], formatHertz));
        group->addChild (makeFloatParameter (id ("gain"), name ("Gain"), makeSteppedRange (-30.0f, 30.0f, 0.01f), 0.0f, formatDecibels));
        // 0.1 … 30 with Q 1 at mid-travel; the default 0.707 sits below it.
        group->addChild (makeFloatParameter (id ("q"), name ("Q"), makeCentredRange (0.1f, 30.0f, 1.0f), 0.707f, formatQ));
        // Six slopes, default index 3, 24 dB per octave.
        group->addChild (makeChoiceParameter (id ("slope"), name ("Steilheit"),
                                              makeChoiceTexts ({ "6 dB/Okt", "12 dB/Okt", "18 dB/Okt", "24 dB/Okt", "36 dB/Okt", "48 dB/Okt" }),
                                              3, true));
        // The range runs ±30 dB in 0.01 dB steps like gain, default 0.
        group->addChild (makeFloatParameter (id ("range"), name ("Dynamik"), makeSteppedRange (-30.0f, 30.0f, 0.01f), 0.0f, formatDecibels));
        // Threshold from -80 to 0 dB, default -24 dB.
        group->addChild (makeFloatParameter (id ("thresh"), name ("Schwelle"), makeSteppedRange (-80.0f, 0.0f, 0.1f), -24.0f, formatDecibels));
        // Attack centres at 10 ms; release centres at 150 ms but defaults to 120 ms.
        group->addChild (makeFloatParameter (id ("attack"), name ("Attack"), makeCentredRange (0.1f, 200.0f, 10.0f), 10.0f, formatMilliseconds));
        group->addChild (makeFloatParameter (id ("release"), name ("Release"), makeCentredRange (5.0f, 2000.0f, 150.0f), 120.0f, formatMilliseconds));
        // Channel choice, default index 0, Stereo.
        group->addChild (makeChoiceParameter (id ("place"), name ("Kanal"), makeChoiceTexts ({ "Stereo", "Links", "Rechts", "Mid", "Side" }), 0, true));
        return group;
    }

    // Per-band parameter of a multiband module: id key_k{n}_suffix, name "<Module> <n> <word>".
    juce::String bandName (const juce::String& moduleName, int band, const char* word)
    {
        // Example: ("Dynamik", 0, "Schwelle") gives "Dynamik 1 Schwelle".
        return moduleName + " " + juce::String (band + 1) + " " + utf8 (word);
    }

    std::unique_ptr<Group> makeDynamicsGroup()
    {
        auto group = makeGroup ("dyn", "Dynamik");
        // Split defaults 120 Hz, 1 kHz and 6 kHz.
        addCrossoverParameters (*group, "dyn", "Dynamik", 120.0f, 1000.0f, 6000.0f);
        group->addChild (makeFloatParameter ("dyn_mix", "Dynamik Mix", makeSteppedRange (0.0f, 100.0f, 1.0f), 100.0f, formatPercent));

        // Per-band parameters exist for all maxModuleBands bands whatever the band count, so
        // changing the count neither adds nor removes parameters.
        for (int k = 0; k < Modules::maxModuleBands; ++k)
        {
            auto id = [k] (const char* suffix) { return makeModuleBandParamId ("dyn", k, suffix); };
            group->addChild (makeFloatParameter (id ("thresh"), bandName ("Dynamik", k, "Schwelle"), makeSteppedRange (-60.0f, 0.0f, 0.1f), -18.0f, formatDecibels));
            // Ratio 1 … 20 with 3 at mid-travel; default 2.
            group->addChild (makeFloatParameter (id ("ratio"), bandName ("Dynamik", k, "Ratio"), makeCentredRange (1.0f, 20.0f, 3.0f), 2.0f, formatRatio));
            group->addChild (makeFloatParameter (id ("attack"), bandName ("Dynamik", k, "Attack"), makeCentredRange (0.1f, 300.0f, 20.0f), 20.0f, formatMilliseconds));
            // Release 5 … 3000 ms centred at 200 ms, default 150 ms.
            group->addChild (makeFloatParameter (id ("release"), bandName ("Dynamik", k, "Release"), makeCentredRange (5.0f, 3000.0f, 200.0f), 150.0f, formatMilliseconds));
            group->addChild (makeFloatParameter (id ("gain"), bandName ("Dynamik", k, "Gain"), makeSteppedRange (-12.0f, 12.0f, 0.1f), 0.0f, formatDecibels));
        }

        return group;
    }

    std::unique_ptr<Group> makeImpactGroup()
    {
        auto group = makeGroup ("imp", "Impact");
        addCrossoverParameters (*group, "imp", "Impact", 150.0f, 1000.0f, 6000.0f);

        // Punch from -100 to +100 percent in whole steps, default 0.
        for (int k = 0; k < Modules::maxModuleBands; ++k)
            group->addChild (makeFloatParameter (makeModuleBandParamId ("imp", k, "punch"), bandName ("Impact", k, "Punch"),
                                                 makeSteppedRange (-100.0f, 100.0f, 1.0f), 0.0f, formatSignedPercent));

        return group;
    }

    std::unique_ptr<Group> makeExciterGroup()
    {
        auto group = makeGroup ("exc", "Exciter");
        // Split defaults 200 Hz, 2 kHz and 8 kHz; mix defaults to 100 percent.
        addCrossoverParameters (*group, "exc", "Exciter", 200.0f, 2000.0f, 8000.0f);
        group->addChild (makeFloatParameter ("exc_mix", "Exciter Mix", makeSteppedRange (0.0f, 100.0f, 1.0f), 100.0f, formatPercent));

        for (int k = 0; k < Modules::maxModuleBands; ++k)
        {
            group->addChild (makeFloatParameter (makeModuleBandParamId ("exc", k, "drive"), bandName ("Exciter", k, "Menge"),
                                                 makeSteppedRange (0.0f, 100.0f, 0.1f), 0.0f, formatPercent));
            // Four modes, indices 0 … 3, the range processExciter clamps the raw mode to.
            group->addChild (makeChoiceParameter (makeModuleBandParamId ("exc", k, "mode"), bandName ("Exciter", k, "Art"),
                                                  makeChoiceTexts ({ "Röhre", "Band", "Warm", "Kristall" }), 0, true));
        }

        return group;
    }

    std::unique_ptr<Group> makeImagerGroup()
    {
        auto group = makeGroup ("img", "Imager");
        // Split defaults 150 Hz, 2 kHz and 8 kHz.
        addCrossoverParameters (*group, "img", "Imager", 150.0f, 2000.0f, 8000.0f);

        for (int k = 0; k < Modules::maxModuleBands; ++k)
        {
            // Width -100 … +100 percent, stereoize 0 … 100, both default 0.
            group->addChild (makeFloatParameter (makeModuleBandParamId ("img", k, "width"), bandName ("Imager", k, "Breite"),
                                                 makeSteppedRange (-100.0f, 100.0f, 1.0f), 0.0f, formatSignedPercent));
            group->addChild (makeFloatParameter (makeModuleBandParamId ("img", k, "stereoize"), bandName ("Imager", k, "Stereoize"),
                                                 makeSteppedRange (0.0f, 100.0f, 1.0f), 0.0f, formatPercent));
        }

        return group;
    }

    std::unique_ptr<Group> makeBassFocusGroup()
    {
        auto group = makeGroup ("bass", "Bassfokus");
        // Lower edge 20 … 200 Hz centred at 60, default 30; upper edge 50 … 500 Hz centred at 150,
        // default 120.
        group->addChild (makeFloatParameter ("bass_lo", "Bassfokus von", makeCentredRange (20.0f, 200.0f, 60.0f), 30.0f, formatHertz));
        group->addChild (makeFloatParameter ("bass_hi", "Bassfokus bis", makeCentredRange (50.0f, 500.0f, 150.0f), 120.0f, formatHertz));
        // Contrast is signed percent, default +30.
        group->addChild (makeFloatParameter ("bass_contrast", "Bassfokus Kontrast", makeSteppedRange (-100.0f, 100.0f, 1.0f), 30.0f, formatSignedPercent));
        group->addChild (makeFloatParameter ("bass_gain", "Bassfokus Gain", makeSteppedRange (-12.0f, 12.0f, 0.1f), 0.0f, formatDecibels));
        return group;
    }

    std::unique_ptr<Group> makeTonalBalanceGroup()
    {
        auto group = makeGroup ("bal", "Tonbalance");
        group->addChild (makeFloatParameter ("bal_amount", utf8 ("Tonbalance Stärke"), makeSteppedRange (0.0f, 100.0f, 1.0f), 50.0f, formatPercent));
        // Speed choice indices 0 … 2, default 1 (Mittel).
        group->addChild (makeChoiceParameter ("bal_speed", "Tonbalance Tempo", makeChoiceTexts ({ "Langsam", "Mittel", "Schnell" }), 1, true));

        // The tone targets come first, so the two added entries sit at the index equal to the
        // number of tone targets and the one after it.
        auto targets = toneTargetTexts();
        targets.add ("Referenz (Match-EQ)");
        targets.add ("Eigene Zielkurve");
        group->addChild (makeChoiceParameter ("bal_target", "Tonbalance Ziel", targets, 0, true));

        // Tilt ±3 in 0.1 steps, default 0.
        group->addChild (makeFloatParameter ("bal_tilt", "Tonbalance Neigung", makeSteppedRange (-3.0f, 3.0f, 0.1f), 0.0f, formatTilt));
        group->addChild (makeFloatParameter ("bal_clarity", "Tonbalance Klarheit", makeSteppedRange (0.0f, 100.0f, 1.0f), 0.0f, formatPercent));
        return group;
    }

    std::unique_ptr<Group> makeMatchGroup()
    {
        auto group = makeGroup ("match", "Match-EQ");
        // Match-EQ strength defaults to 75 percent and smoothing to 50.
        group->addChild (makeFloatParameter ("match_amount", utf8 ("Match-EQ Stärke"), makeSteppedRange (0.0f, 100.0f, 1.0f), 75.0f, formatPercent));
        group->addChild (makeFloatParameter ("match_smooth", utf8 ("Match-EQ Glättung"), makeSteppedRange (0.0f, 100.0f, 1.0f), 50.0f, formatPercent));
        return group;
    }

    std::unique_ptr<Group> makeMaximizerGroup()
    {
        auto group = makeGroup ("max", "Maximizer");
        // Gain 0 … 24 dB, default 0.
        group->addChild (makeFloatParameter ("max_gain", "Maximizer Gain", makeSteppedRange (0.0f, 24.0f, 0.1f), 0.0f, formatDecibels));
        // Ceiling -6 … 0 dB, default -1 dB.
        group->addChild (makeFloatParameter ("max_ceiling", "Maximizer Decke", makeSteppedRange (-6.0f, 0.0f, 0.1f), -1.0f, formatDecibels));
        group->addChild (makeFloatParameter ("max_char", "Maximizer Charakter", makeSteppedRange (0.0f, 10.0f, 0.1f), 5.0f, formatCharacter));
        // Four characteristics, default index 1 (Ausgewogen).
        group->addChild (makeChoiceParameter ("max_mode", "Maximizer Kennlinie",
                                              makeChoiceTexts ({ "Transparent", "Ausgewogen", "Druckvoll", "Clipper" }), 1, true));
        group->addChild (makeFloatParameter ("max_trans", "Maximizer Transienten", makeSteppedRange (0.0f, 100.0f, 1.0f), 0.0f, formatPercent));
        group->addChild (makeFloatParameter ("max_link", "Maximizer Stereo-Link", makeSteppedRange (0.0f, 100.0f, 1.0f), 100.0f, formatPercent));
        // True peak is on by default; processMaximizer reads it as on when the raw value exceeds
        // 0.5.
        group->addChild (makeBoolParameter ("max_tp", "Maximizer True Peak", true));
        return group;
    }
} // namespace

// Global group first, then the EQ band groups by band index, then the module groups in the order
// passed to add.
juce::AudioProcessorValueTreeState::ParameterLayout GlanzwerkProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    auto global = makeGlobalGroup();
    addGlobalParameters (*global);
    layout.add (std::move (global));

    for (int band = 0; band < Modules::eqBandCount; ++band)
        layout.add (makeEqBandGroup (band));

    layout.add (makeDynamicsGroup(), makeImpactGroup(), makeExciterGroup(), makeImagerGroup(),
                makeBassFocusGroup(), makeTonalBalanceGroup(), makeMatchGroup(), makeMaximizerGroup());
    return layout;
}
