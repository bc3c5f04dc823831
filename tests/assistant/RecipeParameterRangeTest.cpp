/*
 * Runs buildAssistantRecipe over a grid of measurements, target contexts, intensities and sample
 * rates, and checks every setting against the processor's parameter tree. Each id must resolve,
 * each value must be finite and inside the parameter's range, and choice, bool and int parameters
 * need whole numbers. A second test feeds NaN or infinity into single fields. It also requires the
 * target loudness and the deviation, correction and EQ curves to stay finite, and the report to
 * contain no "nan" or "inf" text. One processor is built in SetUpTestSuite and shared by every
 * test of the suite.
 */
#include "assistant/AssistantRecipe.h"
#include "assistant/AssistantTargets.h"
#include "processor/GlanzwerkProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Every setting of a recipe must name a parameter of the processor and lie in its range, so
// that applying the recipe never depends on the parameters clamping it.
namespace
{
    // A quiet NaN, used to poison single fields of measurements and contexts.
    const float notANumber = std::nanf ("");

    // The name only labels failure messages.
    struct NamedMeasurement
    {
        const char* name;
        AssistantMeasurement measurement;
    };

    // levelDb is called once per band index, 0 … bandCurveSize - 1. All three side-to-mid entries
    // get the same value, and seconds is fixed at 15.
    AssistantMeasurement measurementWith (std::function<float (int band)> levelDb, float lufs, float peakDb, float rmsDb,
                                          float highSideToMidDb)
    {
        AssistantMeasurement m;

        for (int i = 0; i < bandCurveSize; ++i)
            m.bandDb[(size_t) i] = levelDb (i);

        m.lufs = lufs;
        m.peakDb = peakDb;
        m.rmsDb = rmsDb;
        m.sideToMidDb[0] = m.sideToMidDb[1] = highSideToMidDb;
        m.sideToMidDb[2] = highSideToMidDb;
        m.seconds = 15.0;
        return m;
    }

    // Nine profiles that span the plausible and the absurd. Silence sits at -140 dB per band. Mono
    // has a side level of -infinity. Comb alternates bands 30 dB apart. Very loud lies above 0
    // dBFS.
    std::vector<NamedMeasurement> typicalAndExtremeMeasurements()
    {
        return {
            { "silence", measurementWith ([] (int) { return -140.0f; }, -70.0f, -140.0f, -140.0f, -12.0f) },
            { "pink-like mix", measurementWith ([] (int i) { return -18.0f - 0.3f * (float) i; }, -14.0f, -1.0f, -15.0f, -8.0f) },
            { "steep rise", measurementWith ([] (int i) { return -95.0f + 3.0f * (float) i; }, -9.0f, 0.0f, -8.0f, -3.0f) },
            { "steep fall", measurementWith ([] (int i) { return -5.0f - 3.0f * (float) i; }, -9.0f, 0.0f, -20.0f, -3.0f) },
            { "mono", measurementWith ([] (int i) { return -25.0f - 0.2f * (float) i; }, -16.0f, -2.0f, -18.0f, -INFINITY) },
            { "bass only", measurementWith ([] (int i) { return i < 8 ? -10.0f : -140.0f; }, -20.0f, -3.0f, -12.0f, -30.0f) },
            { "comb", measurementWith ([] (int i) { return i % 2 == 0 ? -10.0f : -40.0f; }, -12.0f, -0.5f, -10.0f, 0.0f) },
            { "very loud", measurementWith ([] (int) { return 10.0f; }, 2.0f, 6.0f, 4.0f, 5.0f) },
            { "no highs", measurementWith ([] (int i) { return i > 22 ? -99.0f : -20.0f; }, -18.0f, -6.0f, -26.0f, -20.0f) },
        };
    }

    // Builds ToneChoice::count × 6 loudness choices × 2 contexts. The curves are always filled,
    // but the hasReference and hasOwnCurve flags are set only in the second context of each pair.
    // The reference falls 0.6 dB per band from -20, and the own curve rises 0.4 dB per band from
    // -30.
    std::vector<AssistantContext> everyTargetCombination (float intensity)
    {
        BandCurve referenceCurve, ownCurve;

        for (int i = 0; i < bandCurveSize; ++i)
        {
            referenceCurve[(size_t) i] = -20.0f - 0.6f * (float) i;
            ownCurve[(size_t) i] = -30.0f + 0.4f * (float) i;
        }

        std::vector<AssistantContext> contexts;

        for (int tone = 0; tone < ToneChoice::count; ++tone)
        {
            for (int loudness = 0; loudness < 6; ++loudness)
            {
                for (bool curvesPresent : { false, true })
                {
                    AssistantContext context;
                    context.toneChoice = tone;
                    context.loudnessChoice = loudness;
                    context.intensity = intensity;
                    context.hasReference = curvesPresent;
                    context.referenceCurve = referenceCurve;
                    context.referenceLufs = -7.5f;
                    context.hasOwnCurve = curvesPresent;
                    context.ownCurve = ownCurve;
                    context.ownLufs = -16.0f;
                    context.ownName = "Meine Zielkurve";
                    contexts.push_back (context);
                }
            }
        }

        return contexts;
    }

    // The processor is created once for the whole suite, released after it, and read through its
    // apvts.
    struct RecipeParameters : ::testing::Test
    {
        static inline std::unique_ptr<GlanzwerkProcessor> processor;

        static void SetUpTestSuite() { processor = std::make_unique<GlanzwerkProcessor>(); }
        static void TearDownTestSuite() { processor.reset(); }

        // The parameter would take the value as it is: it exists, the value is finite and in range,
        // and choices, switches and counts get whole numbers.
        static void expectAccepted (const AssistantRecipe& recipe, const std::string& what)
        {
            for (const auto& setting : recipe.settings)
            {
                // getParameter gives nullptr for an unknown id. The ASSERT then returns from this
                // helper only, and the test continues with the next recipe.
                auto* parameter = processor->apvts.getParameter (setting.id);
                ASSERT_NE (parameter, nullptr) << setting.id << " in " << what;

                // The range's start and end are in plain units, so setting.value is compared
                // unnormalised.
                const auto range = parameter->getNormalisableRange();
                const float value = setting.value;
                ASSERT_TRUE (std::isfinite (value)) << setting.id << " in " << what;
                EXPECT_GE (value, range.start) << setting.id << " in " << what;
                EXPECT_LE (value, range.end) << setting.id << " in " << what;

                // Only choice, bool and int parameters count as discrete. Float parameters are
                // checked for range alone.
                const bool discrete = dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr
                                      || dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr
                                      || dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr;

                if (discrete)
                {
                    EXPECT_EQ (value, std::round (value)) << setting.id << " in " << what;
                }
            }
        }

        // Checks the recipe's derived figures and text, beyond the settings expectAccepted looks
        // at.
        static void expectFiniteThroughout (const AssistantRecipe& recipe, const std::string& what)
        {
            EXPECT_TRUE (std::isfinite (recipe.targetLufs)) << what;

            for (int i = 0; i < bandCurveSize; ++i)
            {
                EXPECT_TRUE (std::isfinite (recipe.deviationDb[(size_t) i])) << "deviation band " << i << " in " << what;
                EXPECT_TRUE (std::isfinite (recipe.correctionDb[(size_t) i])) << "correction band " << i << " in " << what;
                EXPECT_TRUE (std::isfinite (recipe.eqCurveDb[(size_t) i])) << "EQ curve band " << i << " in " << what;
            }

            for (const auto& line : recipe.report)
                EXPECT_FALSE (line.containsIgnoreCase ("nan") || line.containsIgnoreCase ("inf")) << line << " in " << what;
        }
    };
} // namespace

TEST_F (RecipeParameters, EveryToneAndLoudnessChoiceGivesSettingsThatFitTheirParameters)
{
    // 3 rates × 3 intensities × every context × 9 measurements.
    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (float intensity : { 0.0f, 0.6f, 1.0f })
        {
            for (const auto& context : everyTargetCombination (intensity))
            {
                for (const auto& [name, measurement] : typicalAndExtremeMeasurements())
                {
                    const auto what = std::string (name) + ", tone " + std::to_string (context.toneChoice) + ", loudness "
                                      + std::to_string (context.loudnessChoice) + ", intensity " + std::to_string (intensity)
                                      + (context.hasReference ? ", with curves" : "") + " at " + std::to_string (sampleRate);
                    const auto recipe = buildAssistantRecipe (measurement, context, sampleRate);
                    expectAccepted (recipe, what);

                    // Stops at the first failing combination, so one systematic fault reports once
                    // instead of across thousands of combinations.
                    if (HasFailure())
                        return;
                }
            }
        }
    }
}

TEST_F (RecipeParameters, NonFiniteMeasurementsStillGiveFiniteSettingsAndAReadableReport)
{
    using Change = std::function<void (AssistantMeasurement&, AssistantContext&)>;

    // Each case mutates a copy of a measurement and a default-constructed context. Cases that
    // poison a curve or a loudness also switch on the choice and flag that bring that field into
    // play.
    const struct { const char* what; Change change; } cases[] = {
        { "a band that is not a number", [] (auto& m, auto&) { m.bandDb[17] = notANumber; } },
        { "an infinitely loud band", [] (auto& m, auto&) { m.bandDb[12] = INFINITY; } },
        { "a band at minus infinity", [] (auto& m, auto&) { m.bandDb[20] = -INFINITY; } },
        { "every band not a number", [] (auto& m, auto&) { m.bandDb.fill (notANumber); } },
        { "every band infinite", [] (auto& m, auto&) { m.bandDb.fill (INFINITY); } },
        { "absurdly loud bands", [] (auto& m, auto&) { m.bandDb.fill (3.0e38f); m.bandDb[3] = -50.0f; } },
        { "loudness not a number", [] (auto& m, auto&) { m.lufs = notANumber; } },
        { "infinite loudness", [] (auto& m, auto&) { m.lufs = INFINITY; } },
        { "loudness of minus infinity", [] (auto& m, auto&) { m.lufs = -INFINITY; } },
        { "peak and RMS not a number", [] (auto& m, auto&) { m.peakDb = notANumber; m.rmsDb = notANumber; } },
        { "RMS of minus infinity", [] (auto& m, auto&) { m.rmsDb = -INFINITY; } },
        { "peak and RMS of minus infinity", [] (auto& m, auto&) { m.peakDb = -INFINITY; m.rmsDb = -INFINITY; } },
        { "side level not a number", [] (auto& m, auto&) { m.sideToMidDb[2] = notANumber; } },
        { "intensity not a number", [] (auto&, auto& c) { c.intensity = notANumber; } },
        { "infinite intensity", [] (auto&, auto& c) { c.intensity = INFINITY; } },
        { "reference loudness not a number", [] (auto&, auto& c) { c.loudnessChoice = 4; c.hasReference = true; c.referenceLufs = notANumber; } },
        { "own loudness of minus infinity", [] (auto&, auto& c) { c.loudnessChoice = 5; c.hasOwnCurve = true; c.ownLufs = -INFINITY; } },
        { "reference curve with broken bands", [] (auto&, auto& c)
          {
              c.toneChoice = 7;
              c.hasReference = true;
              c.referenceCurve.fill (-20.0f);
              c.referenceCurve[15] = notANumber;
              c.referenceCurve[26] = INFINITY;
          } },
        { "own curve not a number", [] (auto&, auto& c) { c.toneChoice = 8; c.hasOwnCurve = true; c.ownCurve.fill (notANumber); } },
    };

    for (const auto& c : cases)
    {
        for (const auto& [name, base] : typicalAndExtremeMeasurements())
        {
            // The copy leaves base untouched for the next case.
            auto measurement = base;
            AssistantContext context;
            c.change (measurement, context);

            const auto what = std::string (c.what) + " on " + name;
            const auto recipe = buildAssistantRecipe (measurement, context, 48000.0);
            expectAccepted (recipe, what);
            expectFiniteThroughout (recipe, what);
        }
    }
}

TEST_F (RecipeParameters, UnknownLevelsAreReportedAsADash)
{
    // Bands at -140 and every level -infinity, so no figure of the report can be measured.
    AssistantMeasurement measurement;
    measurement.bandDb.fill (-140.0f);
    measurement.lufs = -INFINITY;
    measurement.peakDb = -INFINITY;
    measurement.rmsDb = -INFINITY;

    const auto recipe = buildAssistantRecipe (measurement, AssistantContext {}, 48000.0);
    // Each unknown figure in the first report line is shown as a dash, not as a number.
    EXPECT_EQ (recipe.report[0], juce::String::fromUTF8 ("Gemessen: – LUFS, Spitze – dBFS, Crest – dB"));

    // Silence counts as infinitely quiet: the maximizer goes to its 20 dB limit and the output
    // fine-tune takes over from there.
    EXPECT_EQ (recipe.settings[recipe.settings.size() - 7].id, "max_gain");
    // The index counts back from the end, so this also fixes max_gain as the seventh-last setting.
    EXPECT_EQ (recipe.settings[recipe.settings.size() - 7].value, 20.0f);
}

TEST_F (RecipeParameters, TheToneChoiceNamesAreThoseOfTheAssistantsToneParameter)
{
    // dynamic_cast gives nullptr when ast_tone is missing or is not a choice parameter, and the
    // ASSERT then stops the test.
    auto* tone = dynamic_cast<juce::AudioParameterChoice*> (processor->apvts.getParameter ("ast_tone"));
    ASSERT_NE (tone, nullptr);
    EXPECT_EQ (tone->choices, toneTargetChoices());
}
