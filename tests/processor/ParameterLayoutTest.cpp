/*
 * Checks the parameter layout that a fresh GlanzwerkProcessor builds. It checks how many parameter
 * IDs there are and that none repeats, the order of the top-level groups and the positions of
 * selected IDs, and which parameters hosts may not automate. It also checks the range, default,
 * name and value text of the listed parameters. The fixture looks each ID up in the processor's
 * value tree state, so a failed check reports the ID it concerns.
 */
#include "processor/GlanzwerkProcessor.h"

#include <gtest/gtest.h>

namespace
{
    struct ProcessorFixture : ::testing::Test
    {
        GlanzwerkProcessor processor;

        // Fails the current test and names the ID when the tree has no such parameter, so a
        // misspelt ID in a table shows up in the output.
        juce::RangedAudioParameter& parameter (const juce::String& id)
        {
            auto* p = processor.apvts.getParameter (id);
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }
    };

    using ParameterLayout = ProcessorFixture;
} // namespace

TEST_F (ParameterLayout, HoldsEveryParameterOnceWithGroupsInOrder)
{
    const auto& params = processor.getParameters();
    // 196 counts every parameter the processor exposes across all groups; getting the same count
    // after duplicates are removed proves that no ID appears twice.
    EXPECT_EQ (params.size(), 196);

    juce::StringArray ids;
    for (auto* p : params)
        ids.add (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID());

    // Passing false makes the comparison case-sensitive, so IDs that differ only in case still
    // count as distinct.
    ids.removeDuplicates (false);
    EXPECT_EQ (ids.size(), 196);

    juce::StringArray groupIds;
    // Passing false takes only the direct subgroups of the root, so the joined string lists the 17
    // top-level groups in tree order.
    for (auto* group : processor.getParameterTree().getSubgroups (false))
        groupIds.add (group->getID());

    EXPECT_EQ (groupIds.joinIntoString (" "),
               "global eqband1 eqband2 eqband3 eqband4 eqband5 eqband6 eqband7 eqband8 dyn imp exc img bass bal match max");

    // These positions fix the flattened order: inserting or moving a parameter ahead of max_tp
    // shifts at least one of them, and max_tp must stay last at index 195.
    EXPECT_EQ (ids[0], "in_gain");
    EXPECT_EQ (ids[15], "eq_on");
    EXPECT_EQ (ids[24], "eq_b1_used");
    EXPECT_EQ (ids[120], "dyn_bands");
    EXPECT_EQ (ids[195], "max_tp");
}

TEST_F (ParameterLayout, OnlyTheSixViewAndAssistantSettingsAreNotAutomatable)
{
    juce::StringArray notAutomatable;

    for (auto* p : processor.getParameters())
        if (! p->isAutomatable())
            notAutomatable.add (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID());

    // The loop walks the parameters in their own order, so this string also fixes the order in
    // which the six IDs appear.
    EXPECT_EQ (notAutomatable.joinIntoString (" "), "ref_source analyzer eq_scale ast_loud ast_tone ast_intensity");
}

TEST_F (ParameterLayout, CentredRangesPutTheirCentreInTheMiddle)
{
    // Each centre must come out of the normalised midpoint. For example, eq_b1_freq at 0.5 must
    // land within 0.1 Hz of 1000, which a skewed range gives; a linear 10 to 30000 range would
    // give 15005.
    const char* ids[] = { "eq_b1_freq", "eq_b8_freq", "dyn_k1_ratio", "dyn_k4_ratio", "bass_lo", "dyn_x1", "eq_b3_q", "dyn_k2_attack" };
    const float centres[] = { 1000, 1000, 3, 3, 60, 1000, 1, 20 };

    for (size_t i = 0; i < std::size (ids); ++i)
        EXPECT_NEAR (parameter (ids[i]).convertFrom0to1 (0.5f), centres[i], centres[i] * 1e-4f) << ids[i];
}

TEST_F (ParameterLayout, DefaultsRangesAndNamesMatchTheTable)
{
    struct Expectation
    {
        const char* id;
        float min, max, defaultValue;
        const char* name;
    };

    const Expectation expectations[] = {
        { "in_gain", -24, 24, 0, "Eingang" },
        { "dither", 0, 3, 0, "Dither" },
        { "analyzer", 0, 3, 3, "Analyzer" },
        { "ast_loud", 0, 5, 1, "Assistent Lautheit" },
        { "ast_tone", 0, 8, 0, "Assistent Klangziel" },
        { "ast_intensity", 0, 100, 60, "Assistent Intensität" },
        { "eq_on", 0, 1, 1, "Equalizer aktiv" },
        { "dyn_on", 0, 1, 0, "Dynamik aktiv" },
        { "max_on", 0, 1, 1, "Maximizer aktiv" },
        { "eq_b3_freq", 10, 30000, 400, "EQ 3 Frequenz" },
        { "eq_b8_freq", 10, 30000, 18000, "EQ 8 Frequenz" },
        { "eq_b1_slope", 0, 5, 3, "EQ 1 Steilheit" },
        { "eq_b1_release", 5, 2000, 120, "EQ 1 Release" },
        { "dyn_bands", 1, 4, 3, "Dynamik Bänder" },
        { "dyn_x3", 20, 20000, 6000, "Dynamik Weiche 3" },
        { "dyn_k2_ratio", 1, 20, 2, "Dynamik 2 Ratio" },
        { "imp_x1", 20, 20000, 150, "Impact Weiche 1" },
        { "exc_k4_mode", 0, 3, 0, "Exciter 4 Art" },
        { "img_x2", 20, 20000, 2000, "Imager Weiche 2" },
        { "bass_hi", 50, 500, 120, "Bassfokus bis" },
        { "bal_target", 0, 8, 0, "Tonbalance Ziel" },
        { "match_smooth", 0, 100, 50, "Match-EQ Glättung" },
        { "max_ceiling", -6, 0, -1, "Maximizer Decke" },
        { "max_mode", 0, 3, 1, "Maximizer Kennlinie" },
    };

    for (const auto& e : expectations)
    {
        auto& p = parameter (e.id);
        const auto& range = p.getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.min) << e.id;
        EXPECT_FLOAT_EQ (range.end, e.max) << e.id;
        // The default is stored normalised, so it goes through convertFrom0to1 first. The
        // tolerance is 1e-3 or one millionth of the value, whichever is larger, for example 0.018
        // for the 18000 Hz default of eq_b8_freq.
        EXPECT_NEAR (p.convertFrom0to1 (p.getDefaultValue()), e.defaultValue, std::max (1e-3f, std::abs (e.defaultValue) * 1e-6f)) << e.id;
        // fromUTF8 is needed because names such as "Assistent Intensität" carry non-ASCII bytes in
        // the literal.
        EXPECT_EQ (p.getName (100), juce::String::fromUTF8 (e.name)) << e.id;
    }
}

TEST_F (ParameterLayout, ChoiceListsNameTheirEntries)
{
    // Choice values are passed normalised: over the nine entries 0 to 8, 1.0 picks entry 8 and 7/8
    // picks entry 7. For eq_b1_slope, whose range is 0 to 5, 1.0 picks the sixth entry.
    EXPECT_EQ (parameter ("bal_target").getText (1.0f, 100), "Eigene Zielkurve");
    EXPECT_EQ (parameter ("ast_tone").getText (1.0f, 100), "Eigene Zielkurve");
    EXPECT_EQ (parameter ("ast_tone").getText (7.0f / 8.0f, 100), "Wie Referenz");
    EXPECT_EQ (parameter ("eq_scale").getText (0.0f, 100), juce::String::fromUTF8 ("±6 dB"));
    EXPECT_EQ (parameter ("exc_k1_mode").getText (0.0f, 100), juce::String::fromUTF8 ("Röhre"));
    EXPECT_EQ (parameter ("eq_b1_slope").getText (1.0f, 100), "48 dB/Okt");
}

TEST_F (ParameterLayout, FloatParametersShowTheirValueText)
{
    auto textAt = [this] (const char* id, float value)
    {
        auto& p = parameter (id);
        // Converts the plain value into the normalised form that getText expects, so each case can
        // be written in the parameter's own units.
        return p.getText (p.convertTo0to1 (value), 100);
    };

    EXPECT_EQ (textAt ("eq_b1_freq", 12500.0f), "12.5 kHz");
    EXPECT_EQ (textAt ("dyn_k1_ratio", 20.0f), "20:1");
    EXPECT_EQ (textAt ("max_gain", 6.0f), "+6.0 dB");
    EXPECT_EQ (textAt ("bal_tilt", -1.5f), "-1.5 dB/Okt");
    EXPECT_EQ (textAt ("img_k1_width", -20.0f), "-20 %");
    EXPECT_EQ (textAt ("eq_b1_attack", 2.5f), "2.5 ms");

    auto& freq = parameter ("eq_b2_freq");
    // The reverse path: text with a unit suffix parses back to 1200 Hz, with half a hertz allowed
    // for the normalised round trip.
    EXPECT_NEAR (freq.convertFrom0to1 (freq.getValueForText ("1.20 kHz")), 1200.0f, 0.5f);
}
