#pragma once

#include "bridge/plugin/InstanceAnnouncement.h"
#include "bridge/program/CallPlaces.h"
#include "bridge/program/ListenerOwner.h"

#include <functional>
#include <vector>

namespace bridge
{
    /** The MCP server behind standard input and output: dispatches parsed JSON-RPC messages,
        lists the tools and forwards tool calls to a running instance. It keeps no conversation
        state beyond the client's name; every method works without a prior "initialize". */
    class McpServer
    {
    public:
        /** One entry of the tool table. */
        struct Tool
        {
            const char* name;              // the MCP tool name
            const char* methode;           // the instance method it forwards to; "" when answered here
            const char* description;       // shown to the language model (UTF-8)
            std::function<juce::var()> schema; // builds the input schema afresh on each call
            bool readOnly;                 // reported as the annotation "readOnlyHint"
        };

        /** How a tool call finds the live instances (the announcement folder by default). */
        std::function<std::vector<Instance>()> listInstances;
        /** Whose socket listens on an instance's port; a request goes only to this user's. */
        ListenerOwnerLookup listenerOwner;
        /** Time-out of a forwarded tool call in milliseconds. */
        int timeoutMs = 20000;
        /** Name sent as "client" with every request; the MCP client's own name after "initialize". */
        juce::String clientName;
        /** The call's hold on the places of its instance, given by the server loop to the copy of
            the server that carries out one call; without one a call never waits for a place. */
        std::shared_ptr<CallTicket> callTicket;
        /** When set, tool calls are not carried out but fail with this text (the program could
            not run them); everything else is answered as usual. */
        juce::String toolCallRefusal;

        McpServer();

        /** The reply to one parsed message or batch; void when nothing is to be written
            (a notification, or a batch of them). */
        juce::var handleMessage (const juce::var& message);

        /** The "initialize" result; takes over the client's name from "clientInfo". */
        juce::var initialize (const juce::var& params);

        /** The "tools/list" result: every tool in table order with schema and annotations. */
        juce::var listTools() const;

        /** The "tools/call" result: always a tool result, failures with "isError" true. */
        juce::var callTool (const juce::var& params);

        /** The eleven tools, "instanzen" first. */
        static const std::vector<Tool>& tools();

        /** The instance a call names: by exact id or a case-insensitive part of its track name;
            any instance when `requested` is empty. Null with `error` set when none or several fit. */
        static const Instance* selectInstance (const std::vector<Instance>& instances,
                                               const juce::String& requested, juce::String& error);

        /** The tool "instanzen": the "info" of every instance that answers. */
        juce::var describeInstances (const std::vector<Instance>& instances) const;

        /** Time-out of each "info" request made by describeInstances, in milliseconds. */
        static constexpr int infoTimeoutMs = 1500;
    };
} // namespace bridge
