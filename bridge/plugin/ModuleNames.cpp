/*
 * Maps the module names the client gives, and parameter ids, onto module indices from the module
 * table.
 */
#include "bridge/plugin/ModuleNames.h"

#include "assistant/ModuleTable.h"

namespace bridge
{
    int moduleIndexForName (const juce::String& name)
    {
        const auto wanted = name.trim().toLowerCase();

        if (wanted.isEmpty())
            return noModuleName;

        if (wanted == "global" || wanted == "allgemein")
            return globalModule;

        // The first module in table order whose key or lower-cased display name equals the name
        // wins.
        for (int m = 0; m < Modules::count; ++m)
            if (wanted == moduleKeys[m] || wanted == getModuleDisplayName (m).toLowerCase())
                return m;

        return unknownModule;
    }

    int moduleIndexForParameter (const juce::String& id)
    {
        // "eq_" is tested before the table, so it maps to Modules::eq whatever that module's key
        // is.
        if (id.startsWith ("eq_"))
            return Modules::eq;

        for (int m = 0; m < Modules::count; ++m)
            if (id.startsWith (juce::String (moduleKeys[m]) + "_"))
                return m;

        return globalModule;
    }
} // namespace bridge
