#include "BridgeFixture.h"

#include "helpers/ReferenceAnalysis.h"
#include "helpers/ReferenceFiles.h"
#include "helpers/StalledShare.h"

#include <atomic>
#include <future>

// "referenz_laden" naming a song on a network share that stopped answering: the file checks must
// not hold the message thread, so the plug-in answers other requests (and its window repaints)
// while the share holds the check, and the request itself is answered once the share answers.
TEST_F (BridgeTest, AReferenceOnAStalledShareHoldsNeitherTheMessageThreadNorOtherRequests)
{
    testing_support::StalledShare share;
    ASSERT_TRUE (share.failure().isEmpty()) << share.failure();
    ASSERT_TRUE (testing_support::writeAudioFile (share.backingFolder().getChildFile ("fern.wav"), 48000.0, 2, 48000,
                                                  testing_support::sine (48000.0, 440.0, 0.25f)));
    const auto token = switchOn();
    const auto port = aiBridge->port.load();
    share.holdStat ("fern.wav");

    // Answers the held check when the test ends, also early.
    struct ReleaseOnExit
    {
        testing_support::StalledShare& share;
        ~ReleaseOnExit() { share.release ("fern.wav"); }
    } answerInTheEnd { share };

    // On a thread of its own; should the test end early, the future waits for the reply's time-out.
    std::atomic<bool> replied { false };
    const auto request = requestLine (token, "referenz_laden",
                                      ", \"parameter\": {\"pfad\": " + juce::JSON::toString (share.file ("fern.wav").getFullPathName()) + "}");
    auto referenceReply = std::async (std::launch::async, [&replied, port, request]
                                      {
                                          auto received = exchangeLine (port, request);
                                          replied = true;
                                          return received;
                                      });

    // The check of the file is held on the share.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return share.heldNow ("fern.wav") > 0; }, 20000));

    // Meanwhile the message thread answers another request, the check still held.
    const auto other = exchangeWhilePumping (requestLine (token, "vorschlag"));
    ASSERT_TRUE (other.has_value());
    EXPECT_TRUE (juce::JSON::parse (juce::String (other->c_str())).getProperty ("ok", false)) << *other;
    EXPECT_GE (share.heldNow ("fern.wav"), 1);
    EXPECT_FALSE (replied.load());

    // Once the share answers, the request is answered and the analysis runs.
    share.release ("fern.wav");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return replied.load(); }, 20000));
    const auto received = referenceReply.get();
    ASSERT_TRUE (received.has_value());
    const auto reply = juce::JSON::parse (juce::String::fromUTF8 (received->c_str()));
    EXPECT_TRUE (reply.getProperty ("ok", false)) << *received;
    EXPECT_EQ (reply.getProperty ("ergebnis", {}).getProperty ("status", {}).toString(),
               juce::String::fromUTF8 ("wird analysiert \xe2\x80\x93 danach mit analyse pr\xc3\xbc" "fen (referenz.wird_analysiert = false)"));
    ASSERT_TRUE (testing_support::waitForReference (processor));
    EXPECT_EQ (processor.getReferenceName(), "fern.wav");
}
