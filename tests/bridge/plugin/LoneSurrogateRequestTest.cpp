#include "BridgeFixture.h"

// A client that talks to the instance directly and cuts a text in the middle of an emoji sends
// half of a UTF-16 pair: the request is carried out with U+FFFD in its place.
TEST_F (BridgeTest, HalfAUtf16PairInARequestLineIsStoredAsTheReplacementCharacter)
{
    const auto token = switchOn();
    ASSERT_TRUE (token.isNotEmpty());

    const auto received = exchangeWhilePumping (requestLine (token, "aendern",
        R"(, "parameter": {"aenderungen": [{"id": "out_gain", "wert": -1}], "begruendung": "Leiser \ud83d"}, "client": "KI \udc00")"));
    ASSERT_TRUE (received.has_value());

    const auto reply = juce::JSON::parse (juce::String::fromUTF8 (received->data(), (int) received->size()));
    ASSERT_TRUE ((bool) reply["ok"]) << *received;
    EXPECT_EQ (reply["ergebnis"]["status"].toString(), "wartet_auf_bestaetigung");

    const auto replacement = juce::String::charToString ((juce::juce_wchar) 0xfffd);
    ASSERT_EQ (aiBridge->proposals.size(), (size_t) 1);
    EXPECT_EQ (aiBridge->proposals[0].reason, "Leiser " + replacement);
    EXPECT_EQ (aiBridge->proposals[0].client, "KI " + replacement);
}
