#include "bridge/plugin/InstanceProtocol.h"

#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/EchoText.h"
#include "bridge/plugin/LineFraming.h"
#include "bridge/plugin/StrictJson.h"
#include "json/BoundedJson.h"


namespace bridge
{
    namespace
    {
        constexpr int clientNameLength = 40;

        /** What a request may hold. Requests need a handful of levels and members; the tighter
            limits keep the value built for an authorised client quick to make (every member
            name becomes a pooled identifier). */
        JsonLimits requestLimits()
        {
            JsonLimits limits;
            limits.maxDepth = 64;
            limits.maxMembersPerObject = 1000;
            limits.maxValues = 20000;
            limits.maxBytes = maxLineBytes;
            return limits;
        }

        bool isLineWhitespace (char c)
        {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
        }

        /** A UTF-8 sequence cut by the end of a prefix may be reported a few bytes before it. */
        constexpr std::size_t longestUtf8Sequence = 4;
    } // namespace

    bool tokensMatch (const juce::String& offered, const juce::String& expected)
    {
        const auto given = offered.toStdString();
        const auto wanted = expected.toStdString();

        if (wanted.empty())
            return false;

        // Every byte of the expected token is looked at, whatever the offered one holds.
        auto difference = (unsigned int) (given.size() != wanted.size());

        for (std::size_t i = 0; i < wanted.size(); ++i)
        {
            const auto offeredByte = i < given.size() ? (unsigned char) given[i] : 0u;
            difference |= offeredByte ^ (unsigned char) wanted[i];
        }

        return difference == 0;
    }

    TokenInPrefix checkTokenInPrefix (const std::string& prefixBytes, const juce::String& expectedToken)
    {
        const auto* begin = prefixBytes.data();
        const auto* end = begin + prefixBytes.size();

        while (begin < end && isLineWhitespace (*begin))
            ++begin;

        const auto size = (std::size_t) (end - begin);
        const auto scan = scanBoundedJson (begin, size, "token", requestLimits());

        if (scan.memberFound)
            return tokensMatch (juce::String::fromUTF8 (scan.memberText.data(), (int) scan.memberText.size()), expectedToken)
                     ? TokenInPrefix::matches : TokenInPrefix::refused;

        // Reading stopped before the end of what came: no later byte can make this a request.
        if (! scan.ok() && scan.errorOffset + longestUtf8Sequence < size)
            return TokenInPrefix::refused;

        return TokenInPrefix::notYet;
    }

    RequestCheck interpretRequestLine (const std::string& lineBytes, const juce::String& expectedToken)
    {
        RequestCheck check;

        const auto* begin = lineBytes.data();
        const auto* end = begin + lineBytes.size();

        while (begin < end && isLineWhitespace (*begin))
            ++begin;

        while (end > begin && isLineWhitespace (end[-1]))
            --end;

        const auto size = (std::size_t) (end - begin);
        const auto limits = requestLimits();

        // The token is checked on a pass that builds nothing, so a client without it costs one
        // quick read of its bytes, whatever they hold.
        const auto scan = scanBoundedJson (begin, size, "token", limits);

        if (! scan.memberFound
            || ! tokensMatch (juce::String::fromUTF8 (scan.memberText.data(), (int) scan.memberText.size()), expectedToken))
        {
            check.error = text (texts::accessDenied);
            return check;
        }

        // The token was right: the client learns what is wrong with its request.
        const auto json = scan.ok() ? readBoundedJson (begin, size, limits) : JsonReadResult { {}, scan.error };

        if (! json.ok())
        {
            check.error = text (texts::invalidRequest) + json.error;
            return check;
        }

        auto& request = check.request;
        // Fields the client names itself by: never JUCE's "Object 0x…" form of an object.
        request.method = valueText (json.value.getProperty ("methode", {}));
        request.parameter = json.value.getProperty ("parameter", {});
        request.client = valueText (json.value.getProperty ("client", {}), "KI").substring (0, clientNameLength);
        check.accepted = true;
        return check;
    }

    namespace
    {
        juce::String makeReply (bool ok, const char* key, const juce::var& value)
        {
            auto* reply = new juce::DynamicObject();
            const juce::var holder (reply);
            reply->setProperty ("ok", ok);
            reply->setProperty (key, value);
            return toJson (holder, true);
        }
    } // namespace

    juce::String makeSuccessReply (const juce::var& result) { return makeReply (true, "ergebnis", result); }

    juce::String makeFailureReply (const juce::String& message) { return makeReply (false, "fehler", message); }

    juce::String makeBusyReply()
    {
        auto* reply = new juce::DynamicObject();
        const juce::var holder (reply);
        reply->setProperty ("ok", false);
        reply->setProperty ("fehler", text (texts::busy));
        reply->setProperty (busyKey, true);
        return toJson (holder, true);
    }
} // namespace bridge
