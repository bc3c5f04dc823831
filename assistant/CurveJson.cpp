#include "assistant/CurveJson.h"

#include "audiofiles/RegularFile.h"
#include "json/BoundedJson.h"

namespace targets
{
    namespace
    {
        juce::var valueOrVoid (bridge::JsonReadResult result)
        {
            return result.ok() ? result.value : juce::var();
        }

        bridge::JsonLimits curveLimits()
        {
            bridge::JsonLimits limits;
            limits.maxBytes = (size_t) maxCurveFileBytes;
            return limits;
        }
    } // namespace

    juce::var parseCurveJson (const juce::String& text)
    {
        return valueOrVoid (bridge::readBoundedJson (text, curveLimits()));
    }

    juce::var readCurveJsonFile (const juce::File& file)
    {
        // A pipe, socket or device is refused before it is opened: reading one could block for ever.
        juce::String refusal;
        const auto stream = regularFile::open (file, refusal);

        if (stream == nullptr || stream->getTotalLength() > maxCurveFileBytes)
            return {};

        // Never more than one byte beyond the limit, even when the file grows while it is read.
        juce::MemoryBlock data;
        stream->readIntoMemoryBlock (data, (ssize_t) maxCurveFileBytes + 1);

        if ((juce::int64) data.getSize() > maxCurveFileBytes)
            return {};

        return valueOrVoid (bridge::readBoundedJson (static_cast<const char*> (data.getData()), data.getSize(), curveLimits()));
    }
} // namespace targets
