/*
 * Builds the JSON-RPC reply objects and MCP tool results as vars over a DynamicObject; each
 * builder sets its keys in the order documented in the header, so a serialised reply shows them in
 * that order.
 */
#include "bridge/program/McpReplies.h"

namespace bridge
{
    juce::var makeObject()
    {
        return juce::var (new juce::DynamicObject());
    }

    juce::var makeResultReply (const juce::var& id, const juce::var& result)
    {
        auto reply = makeObject();
        auto* object = reply.getDynamicObject();
        object->setProperty ("jsonrpc", "2.0");
        object->setProperty ("id", id);
        object->setProperty ("result", result);
        return reply;
    }

    // The error member is built as its own object first and then nested, giving {"code",
    // "message"} inside the reply.
    juce::var makeErrorReply (const juce::var& id, int code, const juce::String& message)
    {
        auto error = makeObject();
        error.getDynamicObject()->setProperty ("code", code);
        error.getDynamicObject()->setProperty ("message", message);

        auto reply = makeObject();
        auto* object = reply.getDynamicObject();
        object->setProperty ("jsonrpc", "2.0");
        object->setProperty ("id", id);
        object->setProperty ("error", error);
        return reply;
    }

    // The result always holds exactly one text content entry; isError is written even when false.
    juce::var makeToolResult (const juce::String& text, bool isError)
    {
        auto content = makeObject();
        content.getDynamicObject()->setProperty ("type", "text");
        content.getDynamicObject()->setProperty ("text", text);

        auto result = makeObject();
        result.getDynamicObject()->setProperty ("content", juce::Array<juce::var> { content });
        result.getDynamicObject()->setProperty ("isError", isError);
        return result;
    }
} // namespace bridge
