#pragma once

class AiBridge;

// The AI bridge's switch as the editor shows and flips it (message thread). The processor's timer
// follows the switch and keeps retrying after a failed switch-on; the bridge itself is created
// with the processor and lives as long as it.
class BridgeSwitchControl
{
public:
    /** The environment variable "GLANZWERK_KI_BRUECKE" is exactly "1": the bridge stays on
        whatever the state property says. */
    static bool isAiBridgeForcedOn();

    /** On when the environment variable "GLANZWERK_KI_BRUECKE" is exactly "1", otherwise the
        state property "ai_bridge" (off when missing). */
    virtual bool isAiBridgeEnabled() const = 0;

    /** The state property "ai_confirm": AI proposals wait for the user (on when missing). */
    virtual bool isAiConfirmEnabled() const = 0;

    /** The switch asks for the bridge, the timer tried to switch it on and it is still off (no
        local port, no secure token); the timer keeps retrying after its pause. */
    virtual bool aiBridgeSwitchOnFailed() const = 0;

    /** Turns the state property "ai_bridge" to the opposite of isAiBridgeEnabled(); the timer follows it. */
    virtual void flipAiBridgeSwitch() = 0;
    /** Turns the state property "ai_confirm" to the opposite of isAiConfirmEnabled(). */
    virtual void flipAiConfirmSwitch() = 0;

    /** The bridge of this instance; null only while the processor is made or taken down. */
    virtual AiBridge* bridgeInstance() = 0;

protected:
    ~BridgeSwitchControl() = default;
};
