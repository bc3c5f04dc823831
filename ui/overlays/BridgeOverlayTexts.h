#pragma once

#include "bridge/plugin/ProposalQueue.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// What the bridge overlay shows and copies, as plain functions the component and its tests share.
namespace ui::bridge_overlay
{
    /** The first proposal with status "waiting" in list order, or null: the one the card shows. */
    using bridge::firstWaitingProposal;
    int waitingCount (const std::vector<Proposal>&);

    /** "#4 von KI", followed by "  (2 weitere warten)" when others wait behind it. */
    juce::String proposalHeading (const Proposal&, int waiting);

    /** One line of the change list: the parameter's name and "from  →  to" (with " (begrenzt)"),
        or, after ten changes, a single "+ n weitere" row across the full width. */
    struct ChangeRow
    {
        juce::String name, values;
        bool more = false;
    };

    constexpr int maxChangeRows = 10;
    std::vector<ChangeRow> changeRows (const Proposal&);

    /** "Neue Reihenfolge: " and the module names joined with " → "; empty without an order. */
    juce::String orderText (const Proposal&);

    /** The bridge switch: the bridge's real state, not only what was asked for. */
    struct SwitchLook
    {
        juce::String text, tooltip;
        bool on = false;      // toggle state: the bridge is running
        bool enabled = true;  // false while the environment variable holds the bridge on
    };

    SwitchLook bridgeSwitchLook (bool running, bool switchOnFailed, bool forcedOn);

    /** The status line under the switches: the bridge's own status, or why switching on failed. */
    juce::String statusLine (bool switchOnFailed, const juce::String& bridgeStatus);

    /** The proposal card's text when no proposal waits. */
    juce::String idleCardText (bool running, bool switchOnFailed);

    /** Log lines that fit a log card of this height: 16 units each from 32 below its top, leaving
        a 16-unit foot (eight in the card's 184). */
    int visibleLogLines (float cardHeight);

    /** The word for a copied text meant for a shell: the text in single quotes, a quote inside
        written as '\'' (POSIX shells expand nothing inside single quotes, not even $). */
    juce::String quoteForPosixShell (const juce::String&);

    /** The entry for claude_desktop_config.json: {"mcpServers": {"glanzwerk": {"command": path}}},
        multi-line, its lines ending in CR LF or LF. */
    juce::String clientConfigJson (const juce::String& programPath, bool crlf);

    /** "claude mcp add glanzwerk -- " and the path: in double quotes for the Windows shells,
        quoted for a POSIX shell elsewhere. */
    juce::String cliCommand (const juce::String& programPath, bool posixShell);

    namespace texts
    {
        juce::String heading();
        juce::String subtitle();
        juce::String proposalTitle();
        juce::String connectTitle();
        juce::String logTitle();
        juce::String assistantRun();
        juce::String emptyLog();
        juce::String programFound();
        juce::String programMissing();
        juce::String localHelp();
        juce::String confirmOn();
        juce::String confirmOff();
        juce::String confirmTip();
        juce::String accept();
        juce::String reject();
        juce::String desktopCopy();
        juce::String desktopCopyTip();
        juce::String desktopCopied();
        juce::String cliCopy();
        juce::String cliCopyTip();
        juce::String cliCopied();
        juce::String close();
    } // namespace texts
} // namespace ui::bridge_overlay
