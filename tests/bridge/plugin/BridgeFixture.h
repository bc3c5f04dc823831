#pragma once

#include "RawClient.h"
#include "helpers/MessagePump.h"
#include "helpers/ScopedHome.h"

#include "bridge/plugin/AiBridge.h"
#include "bridge/plugin/InstanceAnnouncement.h"
#include "processor/GlanzwerkProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

/** Runs client work on its own thread while the test thread serves the message queue, as the
    host's message thread would. Returns whether the work finished in time. */
inline bool runClientWhilePumping (const std::function<void()>& clientWork, int timeoutMs = 30000)
{
    std::atomic<bool> done { false };
    std::thread client ([&] { clientWork(); done = true; });
    const bool finished = pumpMessagesUntil ([&] { return done.load(); }, timeoutMs);
    client.join();
    return finished;
}

/** The announcement of the given instance as the bridge program would read it. */
inline std::optional<bridge::Instance> findAnnouncement (const juce::String& instanceId)
{
    for (const auto& instance : bridge::readAnnouncements())
        if (instance.id == instanceId)
            return instance;

    return std::nullopt;
}

/** A processor (for the parameters the bridge works on) and a bridge in a private home folder. */
class BridgeTest : public ::testing::Test
{
protected:
    ScopedHome home;
    GlanzwerkProcessor processor;
    std::unique_ptr<AiBridge> aiBridge = std::make_unique<AiBridge> (processor);

    /** Switches the bridge on and returns the token from its announcement. */
    juce::String switchOn()
    {
        aiBridge->setEnabled (true);
        const auto announced = findAnnouncement (aiBridge->instanceId);
        return announced ? announced->token : juce::String();
    }

    /** One request as JSON text, without the newline; `rest` is added inside the object. */
    static std::string request (const juce::String& token, const juce::String& method, const juce::String& rest = {})
    {
        return (R"({"token": ")" + token + R"(", "methode": ")" + method + "\"" + rest + "}").toStdString();
    }

    static std::string requestLine (const juce::String& token, const juce::String& method, const juce::String& rest = {})
    {
        return request (token, method, rest) + "\n";
    }

    /** Sends the bytes on a fresh connection and returns what came back until the server closed. */
    std::optional<std::string> exchangeWhilePumping (const std::string& bytes, int timeoutMs = 20000)
    {
        std::optional<std::string> received;
        const auto targetPort = aiBridge->port.load();
        runClientWhilePumping ([&] { received = exchangeLine (targetPort, bytes, timeoutMs); }, timeoutMs + 5000);
        return received;
    }
};
