#include "helpers/ScopedHome.h"

#include "bridge/plugin/AiBridge.h"
#include "bridge/plugin/InstanceAnnouncement.h"
#include "processor/GlanzwerkProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    constexpr const char* bridgeVariable = "GLANZWERK_KI_BRUECKE";

    /** Sets the bridge variable for one test and removes it again. */
    struct ScopedBridgeVariable
    {
        explicit ScopedBridgeVariable (const char* value) { ::setenv (bridgeVariable, value, 1); }
        ~ScopedBridgeVariable() { ::unsetenv (bridgeVariable); }
    };

    juce::String announcedTrackName (const AiBridge& bridge)
    {
        for (const auto& instance : bridge::readAnnouncements())
            if (instance.id == bridge.instanceId)
                return instance.trackName;

        return "(keine Datei)";
    }
} // namespace

class BridgeSwitch : public ::testing::Test
{
protected:
    void SetUp() override { ::unsetenv (bridgeVariable); }

    void setStateProperty (const char* name, bool value)
    {
        processor.apvts.state.setProperty (name, value, nullptr);
    }

    ScopedHome home;
    GlanzwerkProcessor processor;
};

TEST_F (BridgeSwitch, AFreshInstanceHasTheBridgeOffAndConfirmationOn)
{
    EXPECT_FALSE (processor.isAiBridgeEnabled());
    EXPECT_TRUE (processor.isAiConfirmEnabled());

    processor.timerCallback();
    ASSERT_NE (processor.aiBridge, nullptr);
    EXPECT_FALSE (processor.aiBridge->enabled.load());
    EXPECT_TRUE (processor.aiBridge->confirmProposals);
    EXPECT_FALSE (processor.displayAnalysisEnabled.load());
}

TEST_F (BridgeSwitch, OnlyTheExactValueOneOfTheVariableForcesTheBridgeOn)
{
    const struct
    {
        const char* value;
        bool stateProperty;
        bool expected;
    } cases[] = {
        { "1", false, true },  { "1", true, true },    { "0", false, false }, { "0", true, true },
        { "", false, false },  { "true", false, false }, { "1 ", false, false }, { " 1", true, true },
    };

    for (const auto& c : cases)
    {
        ScopedBridgeVariable variable (c.value);
        setStateProperty ("ai_bridge", c.stateProperty);
        EXPECT_EQ (processor.isAiBridgeEnabled(), c.expected) << "\"" << c.value << "\", ai_bridge " << c.stateProperty;
    }
}

TEST_F (BridgeSwitch, TheTimerFollowsTheSwitchAndTheConfirmationSetting)
{
    setStateProperty ("ai_bridge", true);
    setStateProperty ("ai_confirm", false);
    processor.timerCallback();

    EXPECT_TRUE (processor.aiBridge->enabled.load());
    EXPECT_GT (processor.aiBridge->port.load(), 0);
    EXPECT_TRUE (processor.displayAnalysisEnabled.load());
    EXPECT_FALSE (processor.aiBridge->confirmProposals);

    setStateProperty ("ai_bridge", false);
    setStateProperty ("ai_confirm", true);
    processor.timerCallback();

    EXPECT_FALSE (processor.aiBridge->enabled.load());
    EXPECT_FALSE (processor.displayAnalysisEnabled.load());
    EXPECT_TRUE (processor.aiBridge->confirmProposals);

    processor.curveViewOpen = true;
    processor.timerCallback();
    EXPECT_TRUE (processor.displayAnalysisEnabled.load()) << "the curve overlay needs the analysis without the bridge";
    EXPECT_FALSE (processor.aiBridge->enabled.load());
}

TEST_F (BridgeSwitch, TheHostsTrackNameReachesTheAnnouncement)
{
    juce::AudioProcessor::TrackProperties properties;
    properties.name = "Master";
    processor.updateTrackProperties (properties);
    EXPECT_EQ (processor.aiBridge->getTrackName(), "Master");

    setStateProperty ("ai_bridge", true);
    processor.timerCallback();
    EXPECT_EQ (announcedTrackName (*processor.aiBridge), "Master");

    properties.name = "Bus 2";
    processor.updateTrackProperties (properties);
    EXPECT_EQ (announcedTrackName (*processor.aiBridge), "Bus 2");

    properties.name = {};
    processor.updateTrackProperties (properties);
    EXPECT_EQ (announcedTrackName (*processor.aiBridge), "");
}
