/*
 * Shows the AI bridge to the user and feeds their clicks back through faces.bridgeSwitch. refresh
 * takes a copy of the bridge's proposals, sets the switch and proposal buttons, and folds
 * everything shown into one signature string, so the card area repaints only when that string
 * changes. Paint draws from that copy and records which proposal it put on screen. Accept and
 * reject act only when the proposal refresh picked is the one paint drew, the overlay is visible
 * and the arming delay has run. The copy buttons put set-up text on the clipboard and show a
 * status note for a fixed number of refreshes.
 */
#include "ui/overlays/BridgeOverlay.h"

#include "bridge/plugin/AiBridge.h"
#include "bridge/plugin/BridgeProgramLocation.h"
#include "processor/BridgeSwitchControl.h"
#include "ui/overlays/BridgeOverlayTexts.h"
#include "ui/overlays/OverlayBackdrop.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/SymbolText.h"

namespace bridgeLook = ui::bridge_overlay;
namespace colours = ui::colours;

namespace
{
    // The panel has a fixed size and is centred in resized; the close button's offsets repeat
    // these two numbers.
    constexpr float panelWidth = 860.0f, panelHeight = 600.0f;
    constexpr float bridgeBackdropAlpha = 0.72f;
    // Counted in refresh calls, not in time, so how long the note stays depends on how often
    // refresh runs.
    constexpr int copyStatusRefreshes = 150; // about five seconds of a visible overlay

    // Marks the confirmation switch when it is off; when on, it uses faintWhite.
    const juce::Colour confirmOffColour { 0xffb8452fu };

   #if JUCE_WINDOWS
    // On Windows the copied JSON gets CRLF line ends and the command quotes the path in double
    // quotes; elsewhere it uses LF and single quotes for a POSIX shell.
    constexpr bool copiedTextsUseCrLf = true, copiedCommandIsPosix = false;
   #else
    constexpr bool copiedTextsUseCrLf = false, copiedCommandIsPosix = true;
   #endif

    // Asked again on every call, so a program installed while the overlay is open shows up at the
    // next paint or copy.
    juce::String programPath() { return bridge::bridgeProgramFile().getFullPathName(); }

    void drawTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
    {
        ui::drawSectionTitle (g, text, area, juce::Justification::centredLeft);
    }

    /** A block of the given height off the top of the column, or what is left of it. */
    juce::Rectangle<float> takeBlock (juce::Rectangle<float>& column, float height)
    {
        // Example: with 30 units left, a request for 64 returns the 30-high rest and leaves the
        // column empty, so later blocks are zero-high.
        return column.removeFromTop (juce::jmin (height, column.getHeight()));
    }
} // namespace

// Wires each button to its handler; the refresh at the end fills the switch texts, the proposal
// copy and the signature before the first paint.
BridgeOverlay::BridgeOverlay (const ProcessorFaces& p) : faces (p)
{
    // The blue on colour shows whenever setToggleState turns the switch on in refresh.
    bridgeToggle.setColour (juce::TextButton::buttonOnColourId, colours::blue);
    bridgeToggle.onClick = [this] { toggleBridge(); };

    confirmToggle.setTooltip (bridgeLook::texts::confirmTip());
    confirmToggle.setColour (juce::TextButton::buttonOnColourId, colours::blue);
    confirmToggle.onClick = [this] { toggleConfirmation(); };

    acceptButton.setButtonText (bridgeLook::texts::accept());
    acceptButton.setColour (juce::TextButton::buttonColourId, colours::warning);
    acceptButton.setColour (juce::TextButton::textColourOffId, colours::white);
    acceptButton.onClick = [this] { acceptShownProposal(); };

    rejectButton.setButtonText (bridgeLook::texts::reject());
    rejectButton.onClick = [this] { rejectShownProposal(); };

    desktopCopyButton.setButtonText (bridgeLook::texts::desktopCopy());
    desktopCopyButton.setTooltip (bridgeLook::texts::desktopCopyTip());
    desktopCopyButton.onClick = [this] { copyDesktopConfig(); };

    cliCopyButton.setButtonText (bridgeLook::texts::cliCopy());
    cliCopyButton.setTooltip (bridgeLook::texts::cliCopyTip());
    cliCopyButton.onClick = [this] { copyCliCommand(); };

    closeButton.setButtonText (bridgeLook::texts::close());
    closeButton.onClick = [this]
    {
        if (onClose != nullptr)
            onClose();
    };

    // Adds all seven buttons; refresh hides accept and reject until a waiting proposal exists.
    for (auto* button : { &bridgeToggle, &confirmToggle, &acceptButton, &rejectButton, &desktopCopyButton, &cliCopyButton, &closeButton })
        addAndMakeVisible (button);

    refresh();
}

BridgeOverlay::~BridgeOverlay() = default;

//==============================================================================
juce::String BridgeOverlay::clientConfigJson() const { return bridgeLook::clientConfigJson (programPath(), copiedTextsUseCrLf); }
// Both texts are built from the current program path with this platform's line ends and quoting.
juce::String BridgeOverlay::cliCommand() const { return bridgeLook::cliCommand (programPath(), copiedCommandIsPosix); }

void BridgeOverlay::toggleBridge()
{
    // While the environment holds the bridge on, a stored "off" would do nothing but surprise
    // the user at the next start without the variable; the switch is disabled then, and this
    // guards any other way in.
    if (BridgeSwitchControl::isAiBridgeForcedOn())
        return;

    // refresh runs right away so the switch shows what the bridge reports now.
    faces.bridgeSwitch.flipAiBridgeSwitch();
    refresh();
}

void BridgeOverlay::toggleConfirmation()
{
    // The confirmation switch is not locked by the environment, so it flips without a guard.
    faces.bridgeSwitch.flipAiConfirmSwitch();
    refresh();
}

// Example: refresh finds proposal 7 (shown 7), but paint has not run yet (painted 0), so this is
// false. Once paint draws 7, it restarts the arming, and the buttons act only after that delay.
bool BridgeOverlay::canActOnShownProposal() const
{
    return shownProposalId != 0 && paintedProposalId == shownProposalId && isVisible() && proposalArming.isArmed (clock());
}

// The live list is reached only through bridgeInstance; with no bridge, or when not armed, the
// click does nothing except refresh.
void BridgeOverlay::decideShownProposal (bool accept)
{
    // The bridge acts only while that proposal still waits in its live list.
    if (auto* bridge = faces.bridgeSwitch.bridgeInstance(); canActOnShownProposal() && bridge != nullptr)
    {
        // Uses paintedProposalId, which the guard has just made equal to shownProposalId, so the
        // decision goes to the proposal the user saw.
        if (accept)
            bridge->acceptProposal (paintedProposalId);
        else
            bridge->rejectProposal (paintedProposalId);
    }

    // Refreshes after the decision so the next waiting proposal, or none, is picked up and armed
    // anew.
    refresh();
}

void BridgeOverlay::acceptShownProposal() { decideShownProposal (true); }
void BridgeOverlay::rejectShownProposal() { decideShownProposal (false); }

void BridgeOverlay::copyDesktopConfig()
{
    // Setting the status and the countdown together makes copyStatus replace the help text in
    // paintConnection for the next copyStatusRefreshes refreshes; copying again starts the count
    // over.
    juce::SystemClipboard::copyTextToClipboard (clientConfigJson());
    copyStatus = bridgeLook::texts::desktopCopied();
    copyStatusCountdown = copyStatusRefreshes;
    refresh();
}

void BridgeOverlay::copyCliCommand()
{
    // Same pattern as copyDesktopConfig, with the shell command in place of the JSON.
    juce::SystemClipboard::copyTextToClipboard (cliCommand());
    copyStatus = bridgeLook::texts::cliCopied();
    copyStatusCountdown = copyStatusRefreshes;
    refresh();
}

//==============================================================================
void BridgeOverlay::visibilityChanged()
{
    // Opening (by the user or by arriving proposals) puts a proposal under the pointer anew.
    if (isVisible())
        proposalArming.restart (clock());
}

// Does every per-tick step; the repaint at the end is limited to the card and happens only when
// the signature moved.
void BridgeOverlay::refresh()
{
    auto* bridge = faces.bridgeSwitch.bridgeInstance();
    // A copy, so paint and the signature work from one snapshot even if the bridge's list changes
    // meanwhile; no bridge gives an empty list.
    proposals = bridge != nullptr ? bridge->proposals : std::vector<Proposal>();

    // A waiting proposal shows what it would replace now: an earlier one on the same parameter
    // may have been accepted since it was made, or the knob turned.
    for (auto& proposal : proposals)
        if (proposal.status == Proposal::waiting)
            bridge->takeCurrentValuesAsFrom (proposal);

    // These four flags drive the switch look, the status text and the signature below.
    const bool running = bridge != nullptr && bridge->enabled.load();
    const bool failed = faces.bridgeSwitch.aiBridgeSwitchOnFailed();
    const bool forced = BridgeSwitchControl::isAiBridgeForcedOn();
    const bool confirm = faces.bridgeSwitch.isAiConfirmEnabled();

    // The text, on state, tooltip and enabled state all come from the look function.
    const auto switchLook = bridgeLook::bridgeSwitchLook (running, failed, forced);
    ui::setTextIfChanged (bridgeToggle, switchLook.text);
    bridgeToggle.setToggleState (switchLook.on, juce::dontSendNotification);

    // Tooltip and enabled state are set only when they differ, so a refresh that changes nothing
    // touches no button.
    if (bridgeToggle.getTooltip() != switchLook.tooltip)
        bridgeToggle.setTooltip (switchLook.tooltip);

    if (bridgeToggle.isEnabled() != switchLook.enabled)
        ui::setEnabledDimmed (bridgeToggle, switchLook.enabled);

    ui::setTextIfChanged (confirmToggle, confirm ? bridgeLook::texts::confirmOn() : bridgeLook::texts::confirmOff());
    confirmToggle.setToggleState (confirm, juce::dontSendNotification);
    // The colour changes with confirm because the off state is drawn in the warning-like
    // confirmOffColour.
    ui::setColourIfChanged (confirmToggle, juce::TextButton::buttonColourId, confirm ? colours::faintWhite : confirmOffColour);

    // Picked from the same copy paint uses, so refresh and paint agree on which proposal comes
    // first.
    const auto* shown = bridgeLook::firstWaitingProposal (proposals);
    const int shownId = shown != nullptr ? shown->id : 0;

    // A new first proposal, including going to none, restarts the wait so a click meant for the
    // previous one cannot land on it.
    if (shownId != shownProposalId)
    {
        shownProposalId = shownId;
        proposalArming.restart (clock());
    }

    const bool armed = canActOnShownProposal();

    // Both buttons hide when nothing waits; while shown they stay dimmed until
    // canActOnShownProposal passes at some refresh after the delay.
    for (auto* button : { &acceptButton, &rejectButton })
    {
        button->setVisible (shown != nullptr);

        if (button->isEnabled() != armed)
            ui::setEnabledDimmed (*button, armed);
    }

    // Example: after a copy the count is 150; the 150th refresh brings it to 0 and clears the
    // note; at 0 nothing is decremented.
    if (copyStatusCountdown > 0 && --copyStatusCountdown == 0)
        copyStatus.clear();

    // Includes every input the cards draw, including each change's fromText, since the update
    // above can alter it; the bars keep neighbouring fields from running together.
    juce::String signature;
    signature << (int) running << (int) failed << (int) confirm << (int) forced << '|'
              << (bridge != nullptr ? bridge->statusText() : juce::String()) << '|'
              << (bridge != nullptr ? bridge->log.joinIntoString ("|") : juce::String()) << '|' << copyStatus;

    for (const auto& proposal : proposals)
    {
        signature << '|' << proposal.id << ':' << proposal.status;

        for (const auto& change : proposal.changes)
            signature << ':' << change.fromText;
    }

    // Only the card area is repainted, so the backdrop over the editor is not redrawn each time.
    if (signature != repaintSignature)
    {
        repaintSignature = signature;
        repaint (ui::overlay::cardArea (panelArea));
    }
}

//==============================================================================
void BridgeOverlay::resized()
{
    // Centred on the component; on a component smaller than 860 by 600 the origin goes negative
    // and the panel reaches past the edges.
    panelArea = { ((float) getWidth() - panelWidth) / 2.0f, ((float) getHeight() - panelHeight) / 2.0f, panelWidth, panelHeight };
    const int x0 = (int) panelArea.getX(), y0 = (int) panelArea.getY();

    // Both switches sit in one row under the title and subtitle.
    bridgeToggle.setBounds (x0 + 26, y0 + 72, 170, 30);
    confirmToggle.setBounds (x0 + 206, y0 + 72, 230, 30);

    // The proposal card takes the left column; the connect and log cards stack on the right with a
    // 14-unit gap (136+196=332, then 346), and both columns end at y0+530.
    proposalCard = juce::Rectangle<int> (x0 + 26, y0 + 136, 430, 394).toFloat();
    connectCard = juce::Rectangle<int> (x0 + 470, y0 + 136, 364, 196).toFloat();
    logCard = juce::Rectangle<int> (x0 + 470, y0 + 346, 364, 184).toFloat();

    const auto proposal = proposalCard.toNearestInt();
    // The buttons sit 46 up from the card's bottom, inside the 52 units paintProposal keeps free
    // below its text.
    acceptButton.setBounds (proposal.getX() + 16, proposal.getBottom() - 46, 160, 32);
    rejectButton.setBounds (proposal.getX() + 186, proposal.getBottom() - 46, 130, 32);

    const auto connect = connectCard.toNearestInt();
    // Both copy buttons span the card less 16-unit margins and end at y+150, above the help text
    // that starts at y+157.
    desktopCopyButton.setBounds (connect.getX() + 16, connect.getY() + 84, connect.getWidth() - 32, 30);
    cliCopyButton.setBounds (connect.getX() + 16, connect.getY() + 120, connect.getWidth() - 32, 30);

    // 860-166+140 leaves 26 units on the right, matching the left margin; the button ends 20 units
    // above the panel's bottom.
    closeButton.setBounds (x0 + 860 - 166, y0 + 600 - 52, 140, 32);
}

// Draws the title, subtitle and status line, then the three cards.
void BridgeOverlay::paint (juce::Graphics& g)
{
    // Beside the card only the backdrop is repainted, along its edges only its rim.
    if (ui::overlay::drawBackdropAndRim (g, colours::withAlphaFraction (colours::background, bridgeBackdropAlpha), panelArea, { colours::outline })
        != ui::overlay::CardReach::inside)
        return;

    const auto& panel = panelArea;
    const float x0 = panel.getX(), y0 = panel.getY();

    drawTitle (g, bridgeLook::texts::heading(), { x0 + 26.0f, y0 + 20.0f, 808.0f, 16.0f });

    g.setColour (colours::white);
    g.setFont (ui::makeFont (22.0f, ui::bold));
    g.drawText (bridgeLook::texts::subtitle(), juce::Rectangle<float> (x0 + 26.0f, y0 + 36.0f, 808.0f, 32.0f), juce::Justification::centredLeft, true);

    // A failed switch-on replaces the bridge's own status text and turns the line danger-coloured.
    const bool failed = faces.bridgeSwitch.aiBridgeSwitchOnFailed();
    auto* bridge = faces.bridgeSwitch.bridgeInstance();
    const auto status = bridge != nullptr ? bridge->statusText() : juce::String();
    g.setColour (failed ? colours::danger : colours::muted);
    g.setFont (ui::makeFont (12.0f, ui::plain));
    g.drawText (bridgeLook::statusLine (failed, status), juce::Rectangle<float> (x0 + 26.0f, y0 + 108.0f, 808.0f, 18.0f),
                juce::Justification::centredLeft, true);

    // The proposal card is painted first; it records paintedProposalId, which accept and reject
    // depend on.
    paintProposal (g);
    paintConnection (g);
    paintLog (g);
}

// Paint has a side effect: it sets paintedProposalId and may restart the arming delay.
void BridgeOverlay::paintProposal (juce::Graphics& g)
{
    const auto& card = proposalCard;
    ui::drawCard (g, card, 12.0f);
    drawTitle (g, bridgeLook::texts::proposalTitle(), { card.getX() + 16.0f, card.getY() + 12.0f, card.getWidth() - 32.0f, 16.0f });

    // The content ends above the two buttons.
    auto column = juce::Rectangle<float>::leftTopRightBottom (card.getX() + 16.0f, card.getY() + 34.0f, card.getRight() - 16.0f,
                                                              card.getBottom() - 52.0f);
    // An id of 0 stands for no waiting proposal, the same as shownProposalId uses.
    const auto* proposal = bridgeLook::firstWaitingProposal (proposals);
    const int painting = proposal != nullptr ? proposal->id : 0;

    // The wait counts from the moment the user can see the card, not from when the list changed:
    // a click aimed at the card before it must not land on this one.
    if (painting != paintedProposalId)
    {
        paintedProposalId = painting;
        proposalArming.restart (clock());
    }

    // With nothing waiting, the card explains whether the bridge is running, failed or off, and
    // accept and reject are hidden by refresh.
    if (proposal == nullptr)
    {
        auto* bridge = faces.bridgeSwitch.bridgeInstance();
        const bool running = bridge != nullptr && bridge->enabled.load();
        g.setColour (colours::muted);
        g.setFont (ui::makeFont (12.5f, ui::italic));
        g.drawFittedText (bridgeLook::idleCardText (running, faces.bridgeSwitch.aiBridgeSwitchOnFailed()), column.toNearestInt(),
                          juce::Justification::topLeft, 10, 1.0f);
        return;
    }

    g.setColour (colours::accent);
    g.setFont (ui::makeFont (14.0f, ui::bold));
    // The heading counts the other proposals still waiting besides this one.
    g.drawText (bridgeLook::proposalHeading (*proposal, bridgeLook::waitingCount (proposals)), takeBlock (column, 20.0f),
                juce::Justification::centredLeft, true);

    // The reason gets at most 64 units, about four lines, in German quotation marks.
    if (proposal->reason.isNotEmpty())
    {
        ui::drawTextWithSymbols (g, juce::String::fromUTF8 ("„") + proposal->reason + juce::String::fromUTF8 ("“"),
                                 ui::makeFont (12.5f, ui::italic), colours::text, takeBlock (column, 64.0f), juce::Justification::topLeft, 4, 1.0f);
    }

    takeBlock (column, 4.0f);

    // An assistant-kind proposal gets an extra line saying it reruns the assistant and resets all
    // modules.
    if (proposal->kind == Proposal::assistantKind)
    {
        g.setColour (colours::white);
        g.setFont (ui::makeFont (12.5f, ui::bold));
        g.drawText (bridgeLook::texts::assistantRun(), takeBlock (column, 18.0f), juce::Justification::centredLeft, true);
    }

    const auto rowFont = ui::makeFont (12.0f, ui::plain);

    // Each row is 17 units high; name and value split the width in half, and the overflow row
    // spans the whole line.
    for (const auto& row : bridgeLook::changeRows (*proposal))
    {
        auto line = takeBlock (column, 17.0f);

        if (row.more)
        {
            ui::drawTextWithSymbols (g, row.name, rowFont, colours::muted, line, juce::Justification::centredLeft);
            continue;
        }

        ui::drawTextWithSymbols (g, row.name, rowFont, colours::muted, line.removeFromLeft (line.getWidth() / 2.0f),
                                 juce::Justification::centredLeft);
        ui::drawTextWithSymbols (g, row.values, rowFont, colours::white, line, juce::Justification::centredLeft);
    }

    // A new module order gets up to two lines at the end; an empty text means the order stays.
    if (const auto order = bridgeLook::orderText (*proposal); order.isNotEmpty())
    {
        ui::drawTextWithSymbols (g, order, rowFont, colours::white, takeBlock (column, 34.0f), juce::Justification::topLeft, 2, 0.7f);
    }
}

// Draws whether the bridge program file exists, its full path and the help or copy-status text.
void BridgeOverlay::paintConnection (juce::Graphics& g)
{
    const auto& card = connectCard;
    const float x = card.getX() + 16.0f, w = card.getWidth() - 32.0f;
    ui::drawCard (g, card, 12.0f);
    drawTitle (g, bridgeLook::texts::connectTitle(), { x, card.getY() + 12.0f, w, 16.0f });

    // Checked on every paint, so installing the program updates the card without a restart.
    const auto program = bridge::bridgeProgramFile();
    g.setColour (colours::muted);
    g.setFont (ui::makeFont (12.0f, ui::plain));
    g.drawText (program.existsAsFile() ? bridgeLook::texts::programFound() : bridgeLook::texts::programMissing(),
                juce::Rectangle<float> (x, card.getY() + 34.0f, w, 17.0f), juce::Justification::centredLeft, true);

    g.setColour (colours::white);
    g.setFont (ui::makeFont (11.5f, ui::plain));
    g.drawFittedText (program.getFullPathName(), juce::Rectangle<float> (x, card.getY() + 51.0f, w, 30.0f).toNearestInt(),
                      juce::Justification::topLeft, 2, 0.8f);

    // Starts at y+157, below the second copy button, and runs to the card's bottom.
    const auto help = juce::Rectangle<float>::leftTopRightBottom (x, card.getY() + 157.0f, x + w, card.getBottom());

    // While the countdown runs, the copy note takes the help text's place.
    if (copyStatus.isNotEmpty())
    {
        g.setColour (colours::accent);
        g.setFont (ui::makeFont (11.5f, ui::bold));
        g.drawFittedText (copyStatus, help.toNearestInt(), juce::Justification::topLeft, 3, 1.0f);
    }
    else
    {
        g.setColour (colours::muted);
        g.setFont (ui::makeFont (11.5f, ui::italic));
        g.drawFittedText (bridgeLook::texts::localHelp(), help.toNearestInt(), juce::Justification::topLeft, 3, 1.0f);
    }
}

// Lists the log lines that fit in the card, the first one highlighted.
void BridgeOverlay::paintLog (juce::Graphics& g)
{
    const auto& card = logCard;
    const float x = card.getX() + 16.0f, w = card.getWidth() - 32.0f;
    ui::drawCard (g, card, 12.0f);
    drawTitle (g, bridgeLook::texts::logTitle(), { x, card.getY() + 12.0f, w, 16.0f });

    const auto lineFont = ui::makeFont (11.5f, ui::plain);
    g.setFont (lineFont);
    auto* bridge = faces.bridgeSwitch.bridgeInstance();
    // A copy of the bridge's log; no bridge leaves it empty and shows the empty-log text.
    const auto lines = bridge != nullptr ? bridge->log : juce::StringArray();

    if (lines.isEmpty())
    {
        g.setColour (colours::muted);
        g.drawText (bridgeLook::texts::emptyLog(), juce::Rectangle<float> (x, card.getY() + 32.0f, w, 16.0f), juce::Justification::centredLeft, true);
        return;
    }

    // Newest first.
    const int shown = juce::jmin (lines.size(), bridgeLook::visibleLogLines (card.getHeight()));

    for (int i = 0; i < shown; ++i)
    {
        // Line i sits 32+16i below the card's top; only index 0 uses the brighter text colour.
        ui::drawTextWithSymbols (g, lines[i], lineFont, i == 0 ? colours::text : colours::muted, { x, card.getY() + 32.0f + 16.0f * (float) i, w, 16.0f },
                                 juce::Justification::centredLeft);
    }
}
