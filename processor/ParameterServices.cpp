/*
 * Implements the processor's parameter services. applyOrder accepts a module order only as a whole
 * permutation, stores it in the chainOrder atomics and mirrors it in the tree as a space-separated
 * "order" property under stateLock. setParameterValue and resetParametersForAssistant set values
 * through a host change gesture. getEqBandSettings turns a band's raw values into EqBandSettings,
 * truncating and clamping choice indexes.
 */
#include "processor/GlanzwerkProcessor.h"

#include <cmath>

namespace
{
    // What an assistant run keeps: the Match-EQ's own learning settings, the gains, dither,
    // comparison, analyser and EQ scale, and the assistant's own choices.
    bool keepsValueForAssistant (const juce::String& id)
    {
        // Built once on first use. An id matches the list exactly or starts with "ast_".
        static const juce::StringArray kept { "match_amount", "match_smooth", "match_on", "in_gain", "out_gain",
                                              "dither", "compare", "match_level", "analyzer", "eq_scale" };
        return kept.contains (id) || id.startsWith ("ast_");
    }

    // Begin and end around the single set, so the host records it as one change.
    void setNormalisedWithGesture (juce::RangedAudioParameter& parameter, float normalised)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
    }

    // The cast truncates, then the clamp bounds it: 2.7 gives 2; 9.0 with highest 6 gives 6.
    int truncatedAndClamped (const std::atomic<float>* raw, int lowest, int highest)
    {
        return juce::jlimit (lowest, highest, (int) raw->load());
    }
} // namespace

// Every entry must lie in 0 … count-1 and appear once. With count 3, {0, 2, 2} fails on the third
// entry and returns, leaving the previous order in place.
void GlanzwerkProcessor::applyOrder (const int order[Modules::count])
{
    bool seen[Modules::count] {};

    for (int i = 0; i < Modules::count; ++i)
    {
        if (order[i] < 0 || order[i] >= Modules::count || seen[order[i]])
            return;

        seen[order[i]] = true;
    }

    // Reached only after the whole array passed the check.
    for (int i = 0; i < Modules::count; ++i)
        chainOrder[i].store (order[i]);

    writeOrderProperty();
}

void GlanzwerkProcessor::writeOrderProperty()
{
    // An order of 2, 0, 1 is written as "2 0 1".
    juce::StringArray fields;

    for (auto& position : chainOrder)
        fields.add (juce::String (position.load()));

    // The lock covers only the tree write; the atomics are read before it.
    const juce::ScopedLock lock (stateLock);
    apvts.state.setProperty ("order", fields.joinIntoString (" "), nullptr);
}

std::array<int, Modules::count> GlanzwerkProcessor::getOrder() const
{
    std::array<int, Modules::count> order {};

    for (int i = 0; i < Modules::count; ++i)
        order[(size_t) i] = chainOrder[i].load();

    return order;
}

bool GlanzwerkProcessor::isModuleOn (int m) const
{
    // An out-of-range m reads as off instead of indexing past the array.
    return m >= 0 && m < Modules::count && moduleOnParams[m]->load() > 0.5f;
}

void GlanzwerkProcessor::setParameterValue (const juce::String& id, float value)
{
    auto* parameter = apvts.getParameter (id);

    // An unknown id changes nothing.
    if (parameter == nullptr)
        return;

    // A non-finite value must never reach the audio path.
    const auto normalised = std::isfinite (value)
                                ? parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (value))
                                : parameter->getDefaultValue();
    setNormalisedWithGesture (*parameter, normalised);
}

void GlanzwerkProcessor::resetParametersForAssistant()
{
    // Parameters that are not ranged have no default to set and are skipped.
    for (auto* p : getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (parameter == nullptr || keepsValueForAssistant (parameter->getParameterID()))
            continue;

        setNormalisedWithGesture (*parameter, parameter->getDefaultValue());
    }
}

EqBandSettings GlanzwerkProcessor::getEqBandSettings (int band) const
{
    const auto& p = eqBandParams[band];

    EqBandSettings settings;
    // Active needs both the used and on switches above 0.5.
    settings.active = p.used->load() > 0.5f && p.on->load() > 0.5f;
    // Choice indexes are clamped, to 0 … 6, 0 … 5 and 0 … 4.
    settings.type = truncatedAndClamped (p.type, 0, 6);
    settings.freqHz = p.freq->load();
    settings.gainDb = p.gain->load();
    settings.q = p.q->load();
    settings.slopeIndex = truncatedAndClamped (p.slope, 0, 5);
    settings.rangeDb = p.range->load();
    settings.thresholdDb = p.thresh->load();
    settings.attackMs = p.attack->load();
    settings.releaseMs = p.release->load();
    settings.placement = truncatedAndClamped (p.place, 0, 4);
    return settings;
}

bool GlanzwerkProcessor::isEqBandUsed (int band) const
{
    // Reads only the used switch, whether or not the band is on.
    return eqBandParams[band].used->load() > 0.5f;
}
