#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

// JUCE's ALSA scan, as the standalone program runs it at every start, leaves out the PCMs of ALSA's
// JACK plug-in where no JACK server runs (opening one makes libjack print its failure on the
// console) and lists them where one does. The scan reads an ALSA configuration of this test's own:
// a JACK PCM and a plain one beside it. This program runs no other thread, so it may set its
// environment.
namespace
{
    constexpr const char* jackDescription = "Glanzwerk-Test JACK";
    constexpr const char* plainDescription = "Glanzwerk-Test Stille";

    juce::StringArray scannedOutputs()
    {
        std::unique_ptr<juce::AudioIODeviceType> alsa (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
        alsa->scanForDevices();
        return alsa->getDeviceNames (false);
    }

    struct ScratchFolder
    {
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("glanzwerk-alsa", "", false);
        ScratchFolder() { folder.createDirectory(); }
        ~ScratchFolder() { folder.deleteRecursively(); }
    };
} // namespace

TEST (AlsaScan, JackPcmsAreListedOnlyWhereAJackServerRuns)
{
    ScratchFolder scratch;
    const auto config = scratch.folder.getChildFile ("alsa.conf");
    ASSERT_TRUE (config.replaceWithText (juce::String()
        + "pcm.glanzwerk_jack { type jack playback_ports { 0 system:playback_1 } hint { description \"" + jackDescription + "\" } }\n"
        + "pcm.glanzwerk_plain { type null hint { description \"" + plainDescription + "\" } }\n"));

    // A server name of this run's own, so that no real server and no other run is asked.
    const auto server = scratch.folder.getFileName();
    const juce::File jackdSocket ("/dev/shm/jack_" + server + "_" + juce::String ((int) getuid()) + "_0");
    const auto runtimeFolder = scratch.folder.getChildFile ("run");
    ASSERT_TRUE (runtimeFolder.createDirectory());
    ::setenv ("ALSA_CONFIG_PATH", config.getFullPathName().toRawUTF8(), 1);
    ::setenv ("JACK_DEFAULT_SERVER", server.toRawUTF8(), 1);
    ::setenv ("XDG_RUNTIME_DIR", runtimeFolder.getFullPathName().toRawUTF8(), 1);

    const struct
    {
        const char* what;
        juce::File socket; // stands for a running server while it exists
        bool jackListed;
    } cases[] = {
        { "no server", {}, false },
        { "jackd", jackdSocket, true },
        { "PipeWire", runtimeFolder.getChildFile ("pipewire-0"), true },
    };

    for (const auto& c : cases)
    {
        const bool serverRuns = c.socket != juce::File();

        if (serverRuns)
        {
            ASSERT_TRUE (c.socket.create()) << c.what;
        }

        const auto outputs = scannedOutputs();
        EXPECT_TRUE (outputs.contains (plainDescription)) << c.what << ": " << outputs.joinIntoString (", ");
        EXPECT_EQ (outputs.contains (jackDescription), c.jackListed) << c.what << ": " << outputs.joinIntoString (", ");

        if (serverRuns)
            c.socket.deleteFile();
    }
}
