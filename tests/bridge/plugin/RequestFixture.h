#pragma once

#include "BridgeFixture.h"
#include "processor/GermanText.h"

#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/BridgeValues.h"

/** A reply's JSON text, one line, as the wire carries it. */
inline juce::String json (const juce::var& value) { return juce::JSON::toString (value, true); }

/** Expected JSON written by hand, in the same one-line form (so 1.0 and 1 stay apart). */
inline juce::String canonical (const juce::String& expectedJson) { return json (juce::JSON::parse (expectedJson)); }
inline juce::String canonical (const char* expectedJson) { return canonical (juce::String::fromUTF8 (expectedJson)); }

/** The keys of an object reply, in order. */
inline juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;

    if (auto* o = object.getDynamicObject())
        for (const auto& property : o->getProperties())
            keys.add (property.name.toString());

    return keys;
}

/** A bridge whose requests are called as the dispatcher calls them, with the parameter given as
    JSON text, and the replies compared as JSON text (key order and number types included). */
class RequestTest : public BridgeTest
{
protected:
    struct Reply
    {
        juce::var result;
        juce::String error;
    };

    Reply call (const juce::String& method, const juce::String& parameterJson = "{}", const juce::String& client = "KI")
    {
        Reply reply;
        reply.result = aiBridge->handleRequest (method, juce::JSON::parse (parameterJson), client, reply.error);
        return reply;
    }

    Reply call (const juce::String& method, const char* parameterJson, const juce::String& client = "KI")
    {
        return call (method, juce::String::fromUTF8 (parameterJson), client);
    }

    void setValue (const juce::String& id, float value) { processor.setParameterValue (id, value); }
    float valueOf (const juce::String& id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    void setOrder (std::initializer_list<int> order)
    {
        std::vector<int> entries (order);
        processor.applyOrder (entries.data());
    }
};
