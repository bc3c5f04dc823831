/*
 * Tests the bridge's request dispatcher and the value helpers its replies use. A refused method
 * still updates the request count, last client and time but fires no onChange, while the loudness
 * reset raises a processor flag and notifies exactly once. The helper cases pin down the rounding,
 * the null cut-off for levels and how request integers are read.
 */
#include "BridgeFixture.h"

#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/BridgeValues.h"

TEST_F (BridgeTest, UnknownMethodsAreRefusedButStillCounted)
{
    int notifications = 0;
    aiBridge->onChange = [&] { ++notifications; };

    const auto before = juce::Time::currentTimeMillis();

    // Each name is only a near miss of a real method (case, trailing space, empty), so the
    // dispatcher must match names exactly, with no trimming or case folding.
    for (const auto* method : { "Info", "", "einstellungen ", "VORSCHLAG" })
    {
        juce::String error;
        const auto result = aiBridge->handleRequest (method, {}, "Claude", error);
        // The error is the unknown-method text with the raw name appended, so the empty name
        // yields the bare text.
        EXPECT_EQ (error, bridge::text (bridge::texts::unknownMethod) + method);
        EXPECT_TRUE (result.isVoid());
    }

    // All four refused calls are counted, as are the last client and the time stamp below.
    EXPECT_EQ (aiBridge->requestCount.load(), 4);
    EXPECT_EQ (aiBridge->lastClient, "Claude");
    EXPECT_GE (aiBridge->lastRequestMs, before);
    EXPECT_LE (aiBridge->lastRequestMs, juce::Time::currentTimeMillis());
    EXPECT_EQ (notifications, 0);
}

TEST_F (BridgeTest, ResettingTheLoudnessMeasurementAsksTheAudioThreadAndNotifies)
{
    int notifications = 0;
    aiBridge->onChange = [&] { ++notifications; };

    juce::String error;
    const auto result = aiBridge->handleRequest ("messung_zuruecksetzen", {}, "Claude", error);

    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (processor.resetLoudnessRequest.load());
    // The status key is the only property of the reply.
    EXPECT_EQ (result.getDynamicObject()->getProperties().size(), 1);
    EXPECT_EQ (result["status"].toString(), bridge::text ("zurückgesetzt – integrierte Lautheit und LRA beginnen neu"));
    // Only the tail of the first log entry is compared, so whatever prefix the log puts before the
    // client name is free to change.
    EXPECT_TRUE (aiBridge->log[0].endsWith (bridge::text ("Claude: Lautheitsmessung zurückgesetzt")));
    EXPECT_EQ (notifications, 1);

    aiBridge->handleRequest ("vorschlag", {}, "Claude", error);
    EXPECT_EQ (notifications, 1) << "reading proposals changes nothing";
}

TEST (BridgeValues, LevelsAndNumbersAreRoundedAsTheRepliesShowThem)
{
    // Levels at or below -69.9 dB come back as void (null in JSON), while -69.89 is kept, so the
    // cut-off lies between the two.
    EXPECT_TRUE (bridge::dbOrNull (-69.9f).isVoid());
    EXPECT_TRUE (bridge::dbOrNull (-120.0f).isVoid());
    EXPECT_DOUBLE_EQ ((double) bridge::dbOrNull (-69.89f), -69.89);
    EXPECT_DOUBLE_EQ ((double) bridge::dbOrNull (-12.125f), -12.13);
    // Halves round away from zero in both directions: 0.125 gives 0.13 and -0.125 gives -0.13.
    EXPECT_DOUBLE_EQ (bridge::roundTo2Decimals (0.125), 0.13);
    EXPECT_DOUBLE_EQ (bridge::roundTo2Decimals (-0.125), -0.13);
    EXPECT_DOUBLE_EQ (bridge::roundTo2Decimals (3.14159), 3.14);
}

TEST (BridgeValues, RequestIntegersNeverOverflow)
{
    // Fractions truncate toward zero, numeric strings are parsed and a non-numeric one gives 0.
    // Finite out-of-range values clamp to the int limits, while infinity, void and arrays fall
    // back to the default, here -1.
    const struct
    {
        juce::var value;
        int expected;
    } cases[] = {
        { 7, 7 },
        { 2.9, 2 },
        { -2.9, -2 },
        { "12", 12 },
        { "abc", 0 },
        { 1.0e300, std::numeric_limits<int>::max() },
        { -1.0e300, std::numeric_limits<int>::min() },
        { (juce::int64) 1 << 40, std::numeric_limits<int>::max() },
        { std::numeric_limits<double>::infinity(), -1 },
        { juce::var(), -1 },
        { juce::var (juce::Array<juce::var> { 1 }), -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bridge::readInteger (c.value, -1), c.expected) << juce::JSON::toString (c.value);
}
