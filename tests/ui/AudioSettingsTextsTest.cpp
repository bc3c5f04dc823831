#include "helpers/MessagePump.h"
#include "helpers/ScopedHome.h"
#include "processor/GermanJuceTexts.h"
#include "ui/EditorHarness.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// The standalone program's audio settings are JUCE's device selector over JUCE's own devices. Here
// it shows a real ALSA device: a PCM of ALSA's null plug-in, declared in a configuration of the
// test's own, which needs no sound card. Opened for real, that device's thread would write to it as fast as it can;
// so the device is held in a shell that takes all it shows from it but never runs it.
namespace
{
    const char* const deviceName = "Glanzwerk Testger\xc3\xa4t";

    class HeldDevice : public juce::AudioIODevice
    {
    public:
        explicit HeldDevice (std::unique_ptr<juce::AudioIODevice> alsa)
            : AudioIODevice (alsa->getName(), "ALSA"), device (std::move (alsa)) {}

        juce::StringArray getOutputChannelNames() override { return device->getOutputChannelNames(); }
        juce::StringArray getInputChannelNames() override { return device->getInputChannelNames(); }
        juce::Array<double> getAvailableSampleRates() override { return device->getAvailableSampleRates(); }
        juce::Array<int> getAvailableBufferSizes() override { return device->getAvailableBufferSizes(); }
        int getDefaultBufferSize() override { return device->getDefaultBufferSize(); }

        juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int bufferSize) override
        {
            activeInputs = inputs;
            activeOutputs = outputs;
            sampleRate = rate > 0.0 ? rate : 48000.0;
            samples = bufferSize > 0 ? bufferSize : 512;
            opened = true;
            return {};
        }

        void close() override { opened = false; }
        bool isOpen() override { return opened; }
        void start (juce::AudioIODeviceCallback*) override {}
        void stop() override {}
        bool isPlaying() override { return false; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return samples; }
        double getCurrentSampleRate() override { return sampleRate; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

    private:
        std::unique_ptr<juce::AudioIODevice> device;
        juce::BigInteger activeInputs, activeOutputs;
        double sampleRate = 48000.0;
        int samples = 512;
        bool opened = false;
    };

    /** JUCE's ALSA devices, each held in a shell. */
    class HeldAlsaDevices : public juce::AudioIODeviceType
    {
    public:
        HeldAlsaDevices() : AudioIODeviceType ("ALSA"), alsa (createAudioIODeviceType_ALSA()) {}

        void scanForDevices() override { alsa->scanForDevices(); }
        juce::StringArray getDeviceNames (bool inputs) const override { return alsa->getDeviceNames (inputs); }
        int getDefaultDeviceIndex (bool forInput) const override { return alsa->getDefaultDeviceIndex (forInput); }
        bool hasSeparateInputsAndOutputs() const override { return alsa->hasSeparateInputsAndOutputs(); }

        int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
        {
            return device != nullptr ? getDeviceNames (asInput).indexOf (device->getName()) : -1;
        }

        juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
        {
            std::unique_ptr<juce::AudioIODevice> device (alsa->createDevice (output, input));
            return device != nullptr ? new HeldDevice (std::move (device)) : nullptr;
        }

    private:
        std::unique_ptr<juce::AudioIODeviceType> alsa;
    };

    /** Every text a component and its children show: labels, button texts, combo box items and
        tooltips. */
    void collectTexts (juce::Component& component, juce::StringArray& texts)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&component))
            texts.add (label->getText());

        if (auto* button = dynamic_cast<juce::Button*> (&component))
            texts.add (button->getButtonText());

        if (auto* combo = dynamic_cast<juce::ComboBox*> (&component))
        {
            texts.add (combo->getText());
            texts.add (combo->getTextWhenNothingSelected());
            texts.add (combo->getTextWhenNoChoicesAvailable());

            for (int i = 0; i < combo->getNumItems(); ++i)
                texts.add (combo->getItemText (i));
        }

        if (auto* tip = dynamic_cast<juce::TooltipClient*> (&component))
            texts.add (tip->getTooltip());

        for (auto* child : component.getChildren())
            collectTexts (*child, texts);
    }

    /** The English words JUCE's audio settings are built from, found as whole words. */
    juce::StringArray englishWordsIn (const juce::StringArray& texts)
    {
        const juce::StringArray english { "active", "advanced", "buffer", "channel", "channels", "choices", "control", "device",
                                          "error", "feedback", "found", "hide", "input", "inputs", "mute", "no", "none",
                                          "output", "panel", "plays", "rate", "reset", "sample", "samples", "settings", "show",
                                          "tone", "type" };
        juce::StringArray found;

        for (const auto& text : texts)
            for (const auto& word : juce::StringArray::fromTokens (text.toLowerCase(), " .,:;()<>+/-\xe2\x80\xa6", {}))
                if (english.contains (word))
                    found.addIfNotAlreadyThere (word + " (in \"" + text + "\")");

        return found;
    }
} // namespace

TEST (AudioSettingsTexts, TheStandalonesAudioSettingsShowNoEnglish)
{
    // ALSA reads this configuration alone, so the machine's own devices and plug-ins (whose names
    // its configuration gives, in English) stay out of the list.
    ScopedHome home;
    const auto configuration = home.folder.getChildFile ("alsa.conf");
    ASSERT_TRUE (configuration.replaceWithText (juce::String ("pcm.glanzwerk {\n  type null\n  hint {\n    show on\n    description \"")
                                                + juce::String::fromUTF8 (deviceName) + "\"\n  }\n}\n"));
    const char* const previous = std::getenv ("ALSA_CONFIG_PATH");
    const juce::ScopeGuard restore { [previous = juce::String (previous)] {
        previous.isEmpty() ? ::unsetenv ("ALSA_CONFIG_PATH") : ::setenv ("ALSA_CONFIG_PATH", previous.toRawUTF8(), 1);
    } };
    ::setenv ("ALSA_CONFIG_PATH", configuration.getFullPathName().toRawUTF8(), 1);
    processor::useGermanJuceTexts();

    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType (std::make_unique<HeldAlsaDevices>());
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = setup.inputDeviceName = juce::String::fromUTF8 (deviceName);
    setup.bufferSize = 512;
    ASSERT_EQ (devices.initialise (2, 2, nullptr, false, {}, &setup), juce::String());

    auto* device = devices.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->getName(), juce::String::fromUTF8 (deviceName));

    // ALSA names the channels; the settings list them in pairs ("Kanal 1 + 2").
    EXPECT_EQ (device->getOutputChannelNames()[0], "Kanal 1");
    EXPECT_EQ (device->getInputChannelNames()[1], "Kanal 2");

    // As the standalone window builds it: stereo pairs, advanced settings shown at once. The second
    // form hides them behind a button, which changes its text when clicked.
    for (const bool advancedBehindButton : { false, true })
    {
        SCOPED_TRACE (advancedBehindButton ? "advanced settings behind a button" : "as the standalone shows it");
        juce::AudioDeviceSelectorComponent selector (devices, 0, 2, 0, 2, true, false, true, advancedBehindButton);
        selector.setSize (500, 550);

        // On the dialog window's background, as the standalone shows it.
        struct Window : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }
        } window;
        window.setSize (500, 550);
        window.addAndMakeVisible (selector);

        juce::StringArray texts;
        collectTexts (selector, texts);
        texts.removeEmptyStrings();

        if (advancedBehindButton)
        {
            juce::TextButton* toggle = nullptr;
            for (auto* child : selector.getChildren())
                for (auto* grandChild : child->getChildren())
                    if (auto* button = dynamic_cast<juce::TextButton*> (grandChild); button != nullptr && button->getClickingTogglesState())
                        toggle = button;

            ASSERT_NE (toggle, nullptr);
            EXPECT_EQ (toggle->getButtonText(), juce::String::fromUTF8 ("Weitere Einstellungen zeigen \xe2\x80\xa6"));
            toggle->triggerClick();
            ASSERT_TRUE (pumpMessagesUntil ([toggle] { return toggle->getToggleState(); }, 10000)); // a watchdog only
            EXPECT_EQ (toggle->getButtonText(), juce::String::fromUTF8 ("Weitere Einstellungen ausblenden \xe2\x80\xa6"));
            texts.add (toggle->getButtonText());
        }
        else
        {
            EXPECT_TRUE (texts.contains ("512 Abtastwerte (10.7 ms)")) << texts.joinIntoString (" | ");
            EXPECT_TRUE (texts.contains ("48000 Hz")) << texts.joinIntoString (" | ");
        }

        const auto english = englishWordsIn (texts);
        EXPECT_TRUE (english.isEmpty()) << english.joinIntoString ("; ");
        // The form the standalone shows, as a picture.
        if (! advancedBehindButton)
            ui_test::renderAndSave (window, "audio-settings");

        window.removeChildComponent (&selector);
    }
}
