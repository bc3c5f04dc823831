// libFuzzer target for what the AI bridge reads from any local program before the message thread
// sees it: the line framing, the request checks (token, then the bounded JSON reader) and the
// replies; and the bounded JSON reader on its own, with small limits so that they are reached.

#include "bridge/plugin/BridgeValues.h"
#include "bridge/plugin/InstanceProtocol.h"
#include "bridge/plugin/LineFraming.h"
#include "bridge/plugin/StrictJson.h"
#include "json/BoundedJson.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
    const juce::String fuzzToken = "00112233445566778899aabbccddeeff0011223344556677";

    void checkLine (const std::string& line)
    {
        // The first bytes, as the server looks at them before the line has ended.
        bridge::checkTokenInPrefix (line.substr (0, line.size() / 2), fuzzToken);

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

    void require (bool condition)
    {
        if (! condition)
            std::abort();
    }

    /** The reader and the scan agree; what the reader accepts, written back as JSON, is strict
        JSON that reads again to the same text. */
    void checkReader (const char* text, size_t size)
    {
        bridge::JsonLimits limits;
        limits.maxDepth = 8;
        limits.maxMembersPerObject = 16;
        limits.maxValues = 256;

        const auto read = bridge::readBoundedJson (text, size, limits);
        const auto scan = bridge::scanBoundedJson (text, size, "token", limits);
        require (read.error == scan.error);

        const auto location = bridge::locateOuterMember (text, size, "id");
        require (! location.found || (location.begin <= location.end && location.end <= size));

        if (! read.ok())
        {
            require (read.value.isVoid());
            return;
        }

        if (scan.memberFound)
            require (read.value["token"].toString() == juce::String::fromUTF8 (scan.memberText.data(), (int) scan.memberText.size()));

        const auto written = bridge::toJson (read.value, true);
        bridge::JsonLimits roomy = limits;
        roomy.maxBytes = (size_t) written.getNumBytesAsUTF8() + 1;
        const auto again = bridge::readBoundedJson (written, roomy);
        require (again.ok());

        // Doubles may move by their last digit when written with 15 decimals and read back.
        if (! written.containsAnyOf (".eE"))
            require (bridge::toJson (again.value, true) == written);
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

    checkReader (text, textSize);

    // The whole input as one line, also with the token in front, so that requests that pass the
    // token check are explored too.
    checkLine (std::string (text, textSize));
    checkLine ("{\"token\": \"" + fuzzToken.toStdString() + "\", \"parameter\": " + std::string (text, textSize) + "}");

    return 0;
}
