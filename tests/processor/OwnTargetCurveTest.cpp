/*
 * Tests the own target curve: octavePowerMeans reducing a per-band curve to per-octave values,
 * Tonbalance choice 8 following that curve, retrieval without songs and through the assistant
 * context, the round trip through saved state as one-line JSON in a ZIELKURVE child, and rejection
 * of unreadable text. The helpers build curves with known field values and encode, restore or
 * patch the processor state.
 */
#include "processor/GlanzwerkProcessor.h"
#include "processor/OctavePowerMean.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Flat curve with fixed spread, loudness, song count and three default songs, so the tests can
    // check which fields are kept and which are dropped.
    targets::Curve curveAt (const juce::String& name, float levelDb)
    {
        targets::Curve curve;
        curve.name = name;
        curve.curveDb.fill (levelDb);
        curve.spreadDb.fill (1.25f);
        curve.lufs = -9.5f;
        curve.songCount = 17;
        curve.songs.resize (3);
        return curve;
    }

    // Round trip through the binary state into a new processor.
    std::unique_ptr<GlanzwerkProcessor> restoredFrom (GlanzwerkProcessor& source)
    {
        juce::MemoryBlock block;
        source.getStateInformation (block);
        auto restored = std::make_unique<GlanzwerkProcessor>();
        restored->setStateInformation (block.getData(), (int) block.getSize());
        return restored;
    }

    juce::ValueTree stateOf (GlanzwerkProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    // Replaces only the daten property of the ZIELKURVE child, creating the child if missing, and
    // loads the rest of the state back unchanged.
    void setStateWithTargetCurveText (GlanzwerkProcessor& processor, const juce::String& text)
    {
        auto state = stateOf (processor);
        state.getOrCreateChildWithName ("ZIELKURVE", nullptr).setProperty ("daten", text, nullptr);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }
} // namespace

TEST (OctavePowerMeans, PowerMeanOfTheThreeBandsAroundEachOctaveCentre)
{
    BandCurve curve;
    curve.fill (-20.0f);
    // The expectations imply octave k averages bands 3k+1 to 3k+3. Octave 5 gets 0, -10 and -20
    // dB, giving 10·log10((1 + 0.1 + 0.01) / 3) ≈ -4.32 dB, a power mean rather than the plain
    // average of -10.
    curve[16] = 0.0f;
    curve[17] = -10.0f;
    curve[18] = -20.0f;
    // Without a floor, -140 dB still enters as 1e-14 beside two -20 dB bands, giving about -21.76
    // dB for octave 9.
    curve[29] = -140.0f;

    const auto all = octavePowerMeans (curve);
    EXPECT_NEAR (all[5], 10.0 * std::log10 ((1.0 + 0.1 + 0.01) / 3.0), 1e-4);
    EXPECT_NEAR (all[0], -20.0f, 1e-4);
    EXPECT_NEAR (all[9], 10.0 * std::log10 ((0.01 + 1e-14 + 0.01) / 3.0), 1e-4);

    // With a floor, bands at or below it stay out; an octave without a band above it reads 0.
    curve[28] = curve[30] = -140.0f;
    // All three octave-9 bands are now at -140 and below the -100 floor, so none is left and the
    // octave reads 0.
    EXPECT_EQ (octavePowerMeans (curve, -100.0f)[9], 0.0f);
    EXPECT_NEAR (octavePowerMeans (curve, -100.0f)[8], -20.0f, 1e-4);
}

TEST (OwnTargetCurve, TonbalanceChoiceEightFollowsTheOwnCurve)
{
    GlanzwerkProcessor processor;
    processor.setParameterValue ("bal_target", 8.0f);

    // The values Tonbalance choice 8 yields while no own curve is set.
    const float balanced[octaveBandCount] = { 2, 4, 3, 1, 0, 0, -1, -2.5f, -4, -8 };
    auto target = processor.getTonalBalanceTarget();
    for (int k = 0; k < octaveBandCount; ++k)
        EXPECT_EQ (target[(size_t) k], balanced[k]) << "without an own curve, octave " << k;

    // A flat -20 dB curve gives -20 in every octave, since a power mean of equal values is that
    // value.
    processor.setOwnTargetCurve (curveAt ("Flach", -20.0f));
    target = processor.getTonalBalanceTarget();
    for (int k = 0; k < octaveBandCount; ++k)
        EXPECT_NEAR (target[(size_t) k], -20.0f, 1e-4) << "octave " << k;

    auto shaped = curveAt ("Geformt", -20.0f);
    shaped.curveDb[16] = 0.0f;
    shaped.curveDb[17] = -10.0f;
    processor.setOwnTargetCurve (shaped);
    // The test reads tonalBalanceTarget after timerCallback, which is where the shaped curve is
    // expected to appear.
    processor.timerCallback();
    EXPECT_NEAR (processor.parameterPointers->tonalBalanceTarget[5].load(), 10.0 * std::log10 ((1.0 + 0.1 + 0.01) / 3.0), 1e-4);

    // Other choices ignore it.
    processor.setParameterValue ("bal_target", 1.0f);
    // Choice 1 reads its built-in curve even though an own curve is stored.
    EXPECT_EQ (processor.getTonalBalanceTarget()[0], builtinToneCurves[1][0]);
}

TEST (OwnTargetCurve, KeptWithoutSongsAndOfferedToTheAssistant)
{
    GlanzwerkProcessor processor;
    targets::Curve out;
    out.name = "unveraendert";
    // With no own curve, the call returns false and leaves out untouched.
    EXPECT_FALSE (processor.getOwnTargetCurve (out));
    EXPECT_EQ (out.name, "unveraendert");
    EXPECT_FALSE (processor.getAssistantContext().hasOwnCurve);

    auto curve = curveAt ("Meine Zielkurve", -3.0f);
    curve.curveDb[4] = 2.5f;
    processor.setOwnTargetCurve (curve);

    ASSERT_TRUE (processor.getOwnTargetCurve (out));
    EXPECT_EQ (out.name, "Meine Zielkurve");
    // The three songs from curveAt are dropped, while the song count of 17 is kept.
    EXPECT_TRUE (out.songs.empty());
    EXPECT_EQ (out.songCount, 17);

    const auto context = processor.getAssistantContext();
    EXPECT_TRUE (context.hasOwnCurve);
    // The assistant receives the curve values, including the changed band 4, along with the
    // loudness and the name.
    EXPECT_EQ (context.ownCurve, curve.curveDb);
    EXPECT_EQ (context.ownLufs, -9.5f);
    EXPECT_EQ (context.ownName, "Meine Zielkurve");
}

TEST (OwnTargetCurve, TravelsWithTheSavedStateOnOneLine)
{
    GlanzwerkProcessor fresh;
    EXPECT_FALSE (stateOf (fresh).getChildWithName ("ZIELKURVE").isValid());

    GlanzwerkProcessor processor;
    auto curve = curveAt ("Pop.2024", -4.0f);
    // A non-round value, so the check below shows the precision survives the text form.
    curve.curveDb[0] = -10.37f;
    processor.setOwnTargetCurve (curve);

    const auto text = stateOf (processor).getChildWithName ("ZIELKURVE").getProperty ("daten").toString();
    // The stored text must fit on one line, with no carriage return or line feed.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    const auto json = juce::JSON::parse (text);
    EXPECT_EQ ((int) json["songs_anzahl"], 17);
    ASSERT_TRUE (json["songs"].isArray());
    EXPECT_EQ (json["songs"].size(), 0);

    auto restored = restoredFrom (processor);
    targets::Curve out;
    ASSERT_TRUE (restored->getOwnTargetCurve (out));
    EXPECT_EQ (out.name, "Pop.2024");
    EXPECT_EQ (out.songCount, 17);
    EXPECT_FLOAT_EQ (out.curveDb[0], -10.37f);
    EXPECT_FLOAT_EQ (out.spreadDb[5], 1.25f);
    EXPECT_FLOAT_EQ (out.lufs, -9.5f);

    // Restoring a state without the child leaves no own curve behind.
    restored->setStateInformation (nullptr, 0);
    // A null block of size 0 is rejected, so the curve from the earlier restore remains.
    ASSERT_TRUE (restored->getOwnTargetCurve (out)) << "a rejected block changes nothing";
    juce::MemoryBlock block;
    fresh.getStateInformation (block);
    restored->setStateInformation (block.getData(), (int) block.getSize());
    // A valid state without the ZIELKURVE child clears the own curve.
    EXPECT_FALSE (restored->getOwnTargetCurve (out));
}

TEST (OwnTargetCurve, UnreadableStateTextLeavesNoOwnCurve)
{
    // Text that is not JSON, an array, an object without the curve's fields, and two 100000-level
    // nestings, one at top level and one inside a field.
    const juce::String texts[] = {
        "kein JSON",
        "[1, 2, 3]",
        "{\"lufs\": -9}",
        juce::String::repeatedString ("[", 100000),
        "{\"name\":\"Tief\",\"kurve_db\":" + juce::String::repeatedString ("[", 100000) + "}",
    };

    for (const auto& text : texts)
    {
        GlanzwerkProcessor processor;
        // A curve set beforehand must be gone afterwards, so unreadable text clears it rather than
        // keeping the previous one.
        processor.setOwnTargetCurve (curveAt ("Vorher", 0.0f));
        setStateWithTargetCurveText (processor, text);
        targets::Curve out;
        EXPECT_FALSE (processor.getOwnTargetCurve (out)) << text.substring (0, 40);
    }
}
