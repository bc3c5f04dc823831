// libFuzzer target for what the AI bridge reads from any local program before the message thread
// sees it: the line framing, the request checks (shape, UTF-8, token, numbers) and the replies.

#include "bridge/plugin/BridgeValues.h"
#include "bridge/plugin/InstanceProtocol.h"
#include "bridge/plugin/LineFraming.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
    const juce::String fuzzToken = "00112233445566778899aabbccddeeff0011223344556677";

    void checkLine (const std::string& line)
    {
        const auto check = bridge::interpretRequestLine (line, fuzzToken);

        if (! check.accepted)
        {
            bridge::formatLine (bridge::makeFailureReply (check.error));
            return;
        }

        // What the dispatcher and handlers do first with an accepted request.
        bridge::readInteger (check.request.parameter.getProperty ("vorschlag", {}), 0);
        bridge::formatLine (bridge::makeSuccessReply (check.request.parameter));
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    // The first byte chooses how the rest arrives in chunks, as a socket may split it.
    const auto chunkSize = (size_t) data[0] % 64 + 1;
    const auto* text = reinterpret_cast<const char*> (data + 1);
    const auto textSize = size - 1;

    bridge::LineAccumulator lines;

    for (size_t offset = 0; offset < textSize && lines.getState() == bridge::LineAccumulator::State::needMore; offset += chunkSize)
        lines.append (text + offset, std::min (chunkSize, textSize - offset));

    if (lines.getState() == bridge::LineAccumulator::State::complete)
        checkLine (lines.getLine());

    // The whole input as one line, also with the token in front, so that requests that pass the
    // token check are explored too.
    checkLine (std::string (text, textSize));
    checkLine ("{\"token\": \"" + fuzzToken.toStdString() + "\", \"parameter\": " + std::string (text, textSize) + "}");

    return 0;
}
