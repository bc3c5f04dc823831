#include "bridge/plugin/ReferenceFileCheck.h"

#include "audiofiles/AudioFileDecoder.h"
#include "audiofiles/RegularFile.h"
#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/RequestTexts.h"

namespace bridge
{
ReferenceFileCheck checkReferenceFile (const juce::var& parameter)
{
    using namespace texts;

    const auto pathValue = parameter.getProperty ("pfad", {});
    const auto path = pathValue.isString() ? pathValue.toString() : juce::String();

    // A relative path has no meaning inside a host whose working folder nobody knows.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return { {}, text (fileNotFound) };

    const juce::File file (path);

    if (! file.existsAsFile())
        return { {}, text (fileNotFound) };

    if (! audioFile::hasSongFileExtension (file))
        return { {}, text (wrongFileType) };

    // A pipe, socket or device would block the analysis that reads it: refused before it is opened.
    if (const auto refusal = regularFile::refusal (file); refusal.isNotEmpty())
        return { {}, refusal };

    return { file, {} };
}
} // namespace bridge
