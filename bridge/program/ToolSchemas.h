#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// Builders of the JSON schemas that describe each tool's arguments to the MCP client.
namespace bridge
{
    /** {"type": type, "description": description}. */
    juce::var schemaProperty (const juce::String& type, const juce::String& description);

    /** {"type": "object", "properties": {"instanz": …, then `properties` in order},
        "required": [`required`…]}; "required" only when the list is not empty. "instanz", the
        optional choice of the instance, comes first in every schema that takes it. */
    juce::var makeInputSchema (const std::vector<std::pair<juce::String, juce::var>>& properties,
                               const juce::StringArray& required);
} // namespace bridge
