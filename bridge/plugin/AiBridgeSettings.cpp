/*
 * getSettings picks the module from "modul". An unknown name yields an error listing the valid
 * keys. A missing name yields the global parameters followed by every module in chain order.
 * describeModule walks all processor parameters, keeps the changeable ones belonging to the
 * module, drops idle bands unless "alle" is set, and stores the result under the module's display
 * name or "global".
 */
#include "bridge/plugin/AiBridge.h"

#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/BridgeValues.h"
#include "bridge/plugin/ModuleNames.h"
#include "bridge/plugin/ParameterReading.h"
#include "bridge/plugin/RequestTexts.h"
#include "processor/ParameterControl.h"

// "einstellungen": per module its chain position, on/off state and the parameters the AI may
// change. Unless "alle" is set, bands that do nothing right now (EQ bands not in use, multiband
// bands above the band count) are left out, so the client sees a compact picture.
namespace
{
    using bridge::makeObject;
    using bridge::setObjectProperty;

    /** The band number that follows the first occurrence of marker in the id ("eq_b3_gain" → 3). */
    int bandNumberAfter (const juce::String& id, const char* marker)
    {
        // Reads the leading digits after the marker, so "eq_b12_q" gives 12. When the marker is
        // missing, this gives 0.
        return id.fromFirstOccurrenceOf (marker, false, false).getIntValue();
    }

    // Returns the module's slot index, or the chain length when the module is not in the order.
    int chainPosition (const ProcessorFaces& faces, int m)
    {
        const auto order = faces.parameters.getOrder();
        return (int) (std::find (order.begin(), order.end(), m) - order.begin());
    }

    juce::String unknownModuleText()
    {
        juce::StringArray keys;

        for (const auto* key : moduleKeys)
            keys.add (key);

        return bridge::text (bridge::texts::unknownModule) + keys.joinIntoString (", ");
    }
} // namespace

juce::var AiBridge::getSettings (const juce::var& parameter) const
{
    // Besides real indices this returns two sentinels: one for an unknown name and one for no name
    // given.
    const auto m = bridge::moduleIndexForName (parameter.getProperty ("modul", {}).toString());
    const bool all = (bool) parameter.getProperty ("alle", false);
    auto reply = makeObject();

    if (m == bridge::unknownModule)
    {
        setObjectProperty (reply, "fehler", unknownModuleText());
    }
    else if (m == bridge::noModuleName)
    {
        // The global parameters come first, then each module in its current chain order.
        describeModule (bridge::globalModule, all, reply);

        for (const auto module : faces.parameters.getOrder())
            describeModule (module, all, reply);
    }
    else
    {
        describeModule (m, all, reply);
    }

    return reply;
}

void AiBridge::describeModule (int moduleIndex, bool all, juce::var& reply) const
{
    juce::Array<juce::var> parameters, freeBands;
    // Only real modules have a band-count parameter id. When no such parameter exists, bandCount
    // stays null and band filtering is skipped.
    const auto bandCountId = moduleIndex >= 0 ? juce::String (moduleKeys[moduleIndex]) + "_bands" : juce::String();
    const auto* bandCount = bandCountId.isNotEmpty() ? faces.apvts.getRawParameterValue (bandCountId) : nullptr;

    for (auto* p : faces.apvts.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr)
            continue;

        const auto id = ranged->getParameterID();

        if (! isChangeable (id) || bridge::moduleIndexForParameter (id) != moduleIndex)
            continue;

        if (! all && moduleIndex == Modules::eq && id.startsWith ("eq_b"))
        {
            const auto band = bandNumberAfter (id, "eq_b");

            // For an unused EQ band, all of its parameters are hidden; only its "_used" id adds
            // the band number to freeBands.
            if (band >= 1 && band <= Modules::eqBandCount && ! faces.parameters.isEqBandUsed (band - 1))
            {
                if (id.endsWith ("_used"))
                    freeBands.add (band);

                continue;
            }
        }

        if (! all && bandCount != nullptr && id.contains ("_k"))
        {
            const auto bands = juce::jlimit (1, Modules::maxModuleBands, (int) bandCount->load());

            // With a band count of 2, an id carrying "_k3" gives 3 - 1 = 2, which is not below 2,
            // so that band is skipped.
            if (bandNumberAfter (id, "_k") - 1 >= bands)
                continue;
        }

        parameters.add (bridge::describeParameter (*ranged));
    }

    auto module = makeObject();

    // The global section has no chain position or on state.
    if (moduleIndex >= 0)
    {
        setObjectProperty (module, "position", chainPosition (faces, moduleIndex) + 1);
        setObjectProperty (module, "an", faces.parameters.isModuleOn (moduleIndex));
    }

    if (moduleIndex == Modules::eq)
    {
        setObjectProperty (module, "freie_baender", freeBands);
        setObjectProperty (module, "hinweis", bridge::text (bridge::texts::eqBandHint));
    }

    setObjectProperty (module, "parameter", parameters);
    setObjectProperty (reply, moduleIndex >= 0 ? getModuleDisplayName (moduleIndex) : juce::String ("global"), module);
}
