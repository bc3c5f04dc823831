#pragma once

#include "bridge/plugin/Proposal.h"
#include "bridge/plugin/Snapshot.h"
#include "processor/ProcessorFaces.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace bridge
{
    struct ReferenceFileCheck;
}

/** The plug-in side of the AI bridge, one per processor.

    Switched on, it listens on 127.0.0.1 (a port the system chooses), announces itself in its
    file in the announcement folder and runs a server thread that serves its connections side by
    side; each connection carries one request line and gets one reply line. The server thread
    never touches the plug-in: it checks the request and the access token, hands the request to
    the message thread and waits at most 15 s for the answer. Everything else (requests,
    proposals, log, status, switching) runs on the message thread, except setTrackName. */
class AiBridge : public juce::Thread
{
public:
    explicit AiBridge (const ProcessorFaces& owner);

    /** Turns late message-thread calls into no-ops, then switches off (thread stopped,
        announcement deleted). */
    ~AiBridge() override;

    /** The server loop (bridge thread). */
    void run() override;

    //==============================================================================
    /** Message thread. Switching on opens the listener, draws a new token, writes the
        announcement and starts the thread; switching off stops the thread, closes the listener
        and deletes the announcement. Asking for the current state does nothing. */
    void setEnabled (bool shouldBeEnabled);

    /** Any thread. Stores the host's track name; when it changed while the bridge is on, the
        announcement is rewritten on the message thread. */
    void setTrackName (const juce::String& newName);
    juce::String getTrackName() const;

    /** Calls onChange when it is set. */
    void notifyChange();

    //==============================================================================
    /** Message thread: runs one request that passed the token check and returns its result;
        a non-empty error means failure (the result is then dropped). "referenz_laden" asks the
        file system on the calling thread here; the server uses answerRequest. */
    juce::var handleRequest (const juce::String& method, const juce::var& parameter,
                             const juce::String& client, juce::String& error);

    /** A request's result and error (non-empty: failure), handed over on the message thread. */
    using Answer = std::function<void (const juce::var& result, const juce::String& error)>;

    /** Message thread: runs one request as handleRequest does and hands its answer to answer,
        once. A request that must look at a file first ("referenz_laden") looks on a worker and
        is answered from the message thread afterwards: the message thread never waits for a
        share that stopped answering. It then starts nothing once stillWanted says its client
        has stopped waiting for the answer. */
    void answerRequest (const juce::String& method, const juce::var& parameter, const juce::String& client,
                        Answer answer, std::function<bool()> stillWanted);

    //==============================================================================
    // Proposal queue (message thread).

    /** Numbers, logs and queues the proposal, applies it at once when confirmation is off, and
        returns its JSON form (with the "hinweis" while it waits). */
    juce::var submitProposal (Proposal proposal);
    void acceptProposal (int id);
    void rejectProposal (int id);
    void applyProposal (const Proposal& proposal);
    int pendingProposalCount() const;
    juce::var proposalToJson (const Proposal& proposal) const;

    /** Sets every change's "from" to its parameter's value now. A waiting proposal is shown with
        the values it would replace at this moment (an earlier proposal on the same parameter may
        have been accepted meanwhile, or the user turned the knob); a decided one keeps the values
        it replaced when the user decided. */
    void takeCurrentValuesAsFrom (Proposal& proposal) const;

    /** "vorschlag": the newest eight proposals, or the one numbered "vorschlag". */
    juce::var getProposals (const juce::var& parameter) const;

    //==============================================================================
    // Activity log and status (message thread).

    /** Adds "HH:MM:SS  message" at the top; keeps the newest 40 lines. */
    void addLogEntry (const juce::String& message);
    juce::String statusText() const;

    //==============================================================================
    // Announcement file (message thread).

    /** Removes announcements of unreachable instances, then writes this instance's file. */
    void writeAnnouncementFile();
    void deleteAnnouncementFile();

    //==============================================================================
    // Requests of the AI client (message thread). A handler that fails returns void and sets error.

    /** "info": product, instance, track, sample rate, latency, chain and the assistant's targets. */
    juce::var getInfo() const;
    /** "analyse": what the output measures now, the spectrum against the tone target, references. */
    juce::var getAnalysis() const;

    /** "einstellungen": the parameters the AI may change, per module ("modul", "alle"). */
    juce::var getSettings (const juce::var& parameter) const;
    /** Adds the object of one module (0 … 8, or -1 for the global parameters) to the reply. */
    void describeModule (int moduleIndex, bool all, juce::var& reply) const;

    /** "aendern": the change rules turn the request into one proposal. */
    juce::var proposeChanges (const juce::var& parameter, const juce::String& client, juce::String& error);
    /** False for the locked ids and for ids without a parameter. */
    bool isChangeable (const juce::String& id) const;

    /** "assistent_starten": proposes the assistant's targets and a run. */
    juce::var proposeAssistantRun (const juce::var& parameter, const juce::String& client, juce::String& error);
    /** "assistent_status": state, progress and report of the assistant. */
    juce::var getAssistantStatus() const;

    /** "schnappschuss_speichern", "schnappschuss_laden" and "referenz_laden". */
    juce::var saveSnapshot (const juce::var& parameter, juce::String& error);
    juce::var proposeSnapshotLoad (const juce::var& parameter, const juce::String& client, juce::String& error);
    juce::var loadReferenceFile (const juce::var& parameter, juce::String& error);
    /** "referenz_laden" after its file checks (bridge::checkReferenceFile): starts the analysis. */
    juce::var loadCheckedReferenceFile (const bridge::ReferenceFileCheck& check, juce::String& error);

    static constexpr int maxSnapshots = 12;

    /** Stored settings by name (trimmed, at most 40 characters), in code-point order. */
    std::map<juce::String, Snapshot> snapshots;

    //==============================================================================
    static constexpr int maxProposals = 30;
    static constexpr int maxLogLines = 40;

    /** AI changes wait for the user's confirmation; written by the processor timer. */
    bool confirmProposals = true;

    /** A failing switch-on writes its log line; the processor timer clears this for its quiet
        retries, so a series of failures is logged once. */
    bool logSwitchOnFailures = true;

    /** Optional notification after state changes (the user interface polls instead). */
    std::function<void()> onChange;

    /** Hands a call to the message thread. */
    std::function<void (std::function<void()>)> post;

    /** The processor as the bridge reads and changes it. */
    ProcessorFaces faces;

    /** 8 lowercase hex digits, fixed for the object's life. */
    const juce::String instanceId;

    std::atomic<bool> enabled { false };
    std::atomic<int> port { 0 };
    std::atomic<int> requestCount { 0 };

    std::vector<Proposal> proposals; ///< oldest first
    int nextProposalId = 1;
    juce::StringArray log;           ///< newest first
    juce::String lastClient;
    juce::int64 lastRequestMs = 0;

    /** The announcement could not be written (its folder is a link, a file, not writable or
        another user's): AI programs cannot find this instance. Message thread. */
    bool unannounced = false;

private:
    void switchOn();
    void switchOff();
    /** Counts a request that passed the token check and remembers its client and time. */
    void countRequest (const juce::String& client);

    juce::String token; ///< 48 lowercase hex digits, new at every switch-on
    juce::String trackName;
    juce::CriticalSection lock; ///< guards trackName
    std::unique_ptr<juce::StreamingSocket> listener;
    std::shared_ptr<bool> alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AiBridge)
};
