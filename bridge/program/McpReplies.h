#pragma once

#include <juce_core/juce_core.h>

// Builders of the JSON values the MCP server answers with. Objects keep their keys in insertion
// order, which is the order a client sees.
namespace bridge
{
    /** The JSON-RPC error codes the server uses. */
    constexpr int parseErrorCode = -32700;
    constexpr int invalidRequestCode = -32600;
    constexpr int methodNotFoundCode = -32601;
    constexpr int invalidParamsCode = -32602;

    /** A var holding a new, empty object. */
    juce::var makeObject();

    /** {"jsonrpc": "2.0", "id": id, "result": result}; a void id is written as null. */
    juce::var makeResultReply (const juce::var& id, const juce::var& result);

    /** {"jsonrpc": "2.0", "id": id, "error": {"code": code, "message": message}}. */
    juce::var makeErrorReply (const juce::var& id, int code, const juce::String& message);

    /** {"content": [{"type": "text", "text": text}], "isError": isError}. */
    juce::var makeToolResult (const juce::String& text, bool isError);
} // namespace bridge
