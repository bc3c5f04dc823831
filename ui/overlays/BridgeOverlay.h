#pragma once

#include "bridge/plugin/Proposal.h"
#include "processor/ProcessorFaces.h"
#include "ui/overlays/ArmingDelay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The user's side of the AI bridge: the bridge and confirmation switches, the status line, the
    first waiting proposal with "Übernehmen" and "Verwerfen", the MCP client set-up texts to copy
    and the activity log. Message thread only; it reads the bridge's members directly and switches
    the bridge only through the state properties that the processor timer follows. */
class BridgeOverlay : public juce::Component
{
public:
    explicit BridgeOverlay (const ProcessorFaces&);
    ~BridgeOverlay() override;

    /** Takes a fresh copy of the proposals, brings the switches and buttons in line and repaints
        when anything shown changed. */
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

    /** The set-up texts with the expected path of the bridge program, in this platform's form. */
    juce::String clientConfigJson() const;
    juce::String cliCommand() const;

    void toggleBridge();
    void toggleConfirmation();

    /** Act on the proposal that was painted, and only once it has been on screen long enough. */
    void acceptShownProposal();
    void rejectShownProposal();

    void copyDesktopConfig();
    void copyCliCommand();

    std::function<void()> onClose;
    ProcessorFaces faces;
    juce::Rectangle<float> panelArea, proposalCard, connectCard, logCard;
    juce::TextButton bridgeToggle, confirmToggle, acceptButton, rejectButton, desktopCopyButton, cliCopyButton, closeButton;
    std::vector<Proposal> proposals;
    juce::String repaintSignature;
    juce::String copyStatus;
    int copyStatusCountdown = 0;

    /** Steady milliseconds; tests set their own. */
    ui::OverlayClock clock = ui::steadyOverlayClock();

    /** The proposal can change under the pointer (the overlay opens by itself over every panel,
        an accepted proposal makes room for the next): its buttons act only once the proposal has
        been painted and on screen for 600 ms. */
    static constexpr double proposalArmingMs = 600.0;
    ui::ArmingDelay proposalArming { proposalArmingMs };

    int shownProposalId = 0;   ///< the first waiting proposal of the copy, 0 when none
    int paintedProposalId = 0; ///< the proposal the last paint showed, 0 when none

private:
    bool canActOnShownProposal() const;
    void decideShownProposal (bool accept);
    void paintProposal (juce::Graphics&);
    void paintConnection (juce::Graphics&);
    void paintLog (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BridgeOverlay)
};
