/*
 * Tests the processor's AI bridge switch, first the BridgeSwitchPacing decision table on its own
 * and then GlanzwerkProcessor driving the bridge from the ai_bridge and ai_confirm state
 * properties and an environment variable. isAiBridgeEnabled reads the switch at once, but the
 * bridge itself, display analysis and the confirmation flag follow it only when timerCallback
 * runs. Fixture tests also check that the host's track name reaches the announcement, and that
 * failing to open a port is logged once per series and retried only after a pause.
 */
#include "helpers/ScopedBridgeVariable.h"
#include "helpers/ScopedHome.h"
#include "helpers/ScopedNoNewDescriptors.h"

#include "bridge/plugin/AiBridge.h"
#include "bridge/plugin/InstanceAnnouncement.h"
#include "processor/GlanzwerkProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
    // Finds this bridge's own entry among all announcements by instanceId; the fallback text keeps
    // "no announcement" apart from an announcement with an empty track name.
    juce::String announcedTrackName (const AiBridge& bridge)
    {
        for (const auto& instance : bridge::readAnnouncements())
            if (instance.id == bridge.instanceId)
                return instance.trackName;

        return "(keine Datei)";
    }
} // namespace

TEST (BridgeSwitchPacing, SwitchesOnAtOnceAndRetriesAFailureQuietlyAfterThePause)
{
    using Action = BridgeSwitchPacing::Action;
    // With the first attempt on tick 1, the quiet retry comes on tick pause + 1, so a run of pause
    // failing ticks still ends in none.
    constexpr int pause = BridgeSwitchPacing::retryPauseTicks;

    // Ticks with the switch (wanted) and the bridge (enabled): what the timer does at each.
    const struct
    {
        const char* what;
        std::vector<std::pair<bool, bool>> ticks;
        // Only the decision of the last tick is checked; earlier ticks just bring the pacing into
        // its state.
        Action lastAction;
        bool lastLogs;
    } cases[] = {
        { "settled off", { { false, false } }, Action::none, true },
        { "settled on", { { true, true } }, Action::none, true },
        { "switched on", { { false, false }, { true, false } }, Action::switchOn, true },
        { "switched off", { { true, true }, { false, true } }, Action::switchOff, true },
        { "waits after a failure", { { true, false }, { true, false } }, Action::none, false },
        { "still waits one tick before the pause ends",
          std::vector<std::pair<bool, bool>> ((size_t) pause, { true, false }), Action::none, false },
        { "retries quietly after the pause",
          std::vector<std::pair<bool, bool>> ((size_t) pause + 1, { true, false }), Action::switchOn, false },
        { "switching off and on again starts a new series",
          { { true, false }, { true, false }, { false, false }, { true, false } }, Action::switchOn, true },
        { "a bridge that went off by itself starts a new series",
          { { true, false }, { true, true }, { true, false } }, Action::switchOn, true },
    };

    // A fresh pacing per case, so no failure series carries over from one case to the next.
    for (const auto& c : cases)
    {
        BridgeSwitchPacing pacing;
        BridgeSwitchPacing::Decision decision;

        for (const auto& [wanted, enabled] : c.ticks)
            decision = pacing.tick (wanted, enabled);

        EXPECT_EQ (decision.action, c.lastAction) << c.what;
        EXPECT_EQ (decision.logFailure, c.lastLogs) << c.what;
    }
}

// home is declared before processor, so it is built first and outlives the processor.
class BridgeSwitch : public ::testing::Test
{
protected:
    // Writes straight into the parameter state tree with no undo manager; the processor picks the
    // value up on its next query or timer tick.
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

    // One tick so the bridge's fields reflect the defaults rather than their construction values.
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
        // Only the exact text "1" forces the bridge on; "0", "", "true", "1 " and " 1" all leave
        // the ai_bridge property in charge, e.g. " 1" with the property true gives true.
        bool expected;
    } cases[] = {
        { "1", false, true },  { "1", true, true },    { "0", false, false }, { "0", true, true },
        { "", false, false },  { "true", false, false }, { "1 ", false, false }, { " 1", true, true },
    };

    for (const auto& c : cases)
    {
        // Built inside the loop, so each case's variable is gone before the next case sets its
        // own.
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

    // The open curve view keeps display analysis running although the bridge stays off.
    processor.curveViewOpen = true;
    processor.timerCallback();
    EXPECT_TRUE (processor.displayAnalysisEnabled.load()) << "the curve overlay needs the analysis without the bridge";
    EXPECT_FALSE (processor.aiBridge->enabled.load());
}

TEST_F (BridgeSwitch, TheHostsTrackNameReachesTheAnnouncement)
{
    juce::AudioProcessor::TrackProperties properties;
    properties.name = "Master";
    // The name goes to the bridge without a timer tick; once the bridge is on, later names reach
    // the announcement without a tick as well.
    processor.updateTrackProperties (properties);
    EXPECT_EQ (processor.aiBridge->getTrackName(), "Master");

    setStateProperty ("ai_bridge", true);
    processor.timerCallback();
    EXPECT_EQ (announcedTrackName (*processor.aiBridge), "Master");

    properties.name = "Bus 2";
    processor.updateTrackProperties (properties);
    EXPECT_EQ (announcedTrackName (*processor.aiBridge), "Bus 2");

    // An empty name gives "", not the fallback: the announcement stays, only its track name is
    // empty.
    properties.name = {};
    processor.updateTrackProperties (properties);
    EXPECT_EQ (announcedTrackName (*processor.aiBridge), "");
}

TEST_F (BridgeSwitch, ABridgeThatCannotOpenItsPortLogsOnceAndRetriesOnlyAfterAPause)
{
    int changes = 0;
    int analyserResets = 0;
    // Counts bridge change notifications; each failed attempt gives one, hence 2 below.
    processor.aiBridge->onChange = [&changes] { ++changes; };

    auto tick = [this, &analyserResets]
    {
        processor.timerCallback();

        // exchange (false) consumes the request, so each reset is counted once.
        if (processor.displayAnalyserResetRequest.exchange (false))
            ++analyserResets;
    };

    setStateProperty ("ai_bridge", true);

    {
        ScopedNoNewDescriptors noSockets;

        for (int i = 0; i < 100; ++i)
            tick();
    }

    // Two attempts in 100 ticks (at once and after the pause), one log line for both.
    EXPECT_FALSE (processor.aiBridge->enabled.load());
    EXPECT_TRUE (processor.aiBridgeSwitchOnFailed());
    // Two failed attempts but one line, because the retry after the pause is quiet.
    ASSERT_EQ (processor.aiBridge->log.size(), 1) << processor.aiBridge->log.joinIntoString ("\n");
    EXPECT_TRUE (processor.aiBridge->log[0].endsWith (juce::String::fromUTF8 ("Brücke konnte keinen lokalen Port öffnen")));
    EXPECT_EQ (changes, 2);
    EXPECT_EQ (analyserResets, 2);

    // Once a port can be had again, the next quiet retry switches the bridge on within one pause.
    int ticks = 0;

    // Bounded by one pause so a retry that never comes fails the check instead of looping forever.
    while (! processor.aiBridge->enabled.load() && ticks < BridgeSwitchPacing::retryPauseTicks)
    {
        tick();
        ++ticks;
    }

    EXPECT_TRUE (processor.aiBridge->enabled.load()) << ticks;
    EXPECT_FALSE (processor.aiBridgeSwitchOnFailed());
    // The earlier failure line plus one for switching on.
    EXPECT_EQ (processor.aiBridge->log.size(), 2);

    // Switching off and on again is a new series: its first failure is logged at once.
    setStateProperty ("ai_bridge", false);
    // This tick with the switch off ends the failure series, so the next failure counts as a first
    // one.
    tick();
    setStateProperty ("ai_bridge", true);
    EXPECT_FALSE (processor.aiBridgeSwitchOnFailed()); // asked for, not tried yet

    {
        ScopedNoNewDescriptors noSockets;
        // The first tick tries and fails with a log line; the second only waits.
        tick();
        tick();
    }

    EXPECT_FALSE (processor.aiBridge->enabled.load());
    EXPECT_EQ (processor.aiBridge->log.size(), 4); // on, off, one failure
    EXPECT_TRUE (processor.aiBridge->log[0].endsWith (juce::String::fromUTF8 ("Brücke konnte keinen lokalen Port öffnen")));
}
