#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace testing_support
{
    /** A network share that stops answering, for the tests: a small FUSE file system, mounted in a
        temporary folder and served on threads of this process, that shows the files of a backing
        folder read-only. The test chooses names (paths below the mount) whose stat (the kernel's
        lookup and getattr) or read blocks until it releases them; every other request is answered
        at once, also while some are held, except that a held stat also holds the lookups of other
        names in its folder (the kernel looks up one name of a folder at a time). The kernel caches
        nothing, so every stat and read of a held name reaches the hold.

        Without FUSE (no /dev/fuse, no right to mount) nothing is mounted and failure() says why;
        a test then fails with that text rather than skipping. Nothing is held longer than a minute,
        so code that wrongly waits for a held request fails its test rather than hanging it. The
        destructor answers every held request before it ends the connection and unmounts (lazily,
        so a file left open by a worker never stalls it); a fatal signal aborts the connection
        first, so that a crashing test process can still end. */
    class StalledShare
    {
    public:
        /** Mounts in a temporary folder of its own, or at mountPoint (an empty folder that exists,
            such as a test home's "Music", the ordinary place of a share): the folder is left where
            it was once unmounted. The mount's root itself has the name "" for the holds. */
        explicit StalledShare (const juce::File& mountPoint = {});
        ~StalledShare();

        /** Empty when mounted; otherwise the German-free reason, naming what is missing. */
        juce::String failure() const;

        /** Where the test writes files: they appear under the mount with the same names. */
        juce::File backingFolder() const;
        /** The file of that name as seen through the mount. */
        juce::File file (const juce::String& name) const;

        /** Every later stat (or read) of the name blocks until released. */
        void holdStat (const juce::String& name);
        void holdRead (const juce::String& name);

        /** Waits until a stat (or read) of the name is being held: the event a test waits for
            instead of a pause. False when the watchdog ran out first. */
        bool waitForHeldStat (const juce::String& name, int watchdogMs = 20000);
        bool waitForHeldRead (const juce::String& name, int watchdogMs = 20000);

        /** Requests of the name held now or later are answered (stat and read). */
        void release (const juce::String& name);

        /** Waits until no one has the file of that name open any more: a worker that was left in
            a held read has finished with it (tests wait for this before they end, so that no such
            worker still runs while the process exits). False when the watchdog ran out first. */
        bool waitUntilClosed (const juce::String& name, int watchdogMs = 20000);

        /** Requests of the name still held at this moment. */
        int heldNow (const juce::String& name) const;

        struct State;

    private:
        std::shared_ptr<State> state;

        JUCE_DECLARE_NON_COPYABLE (StalledShare)
    };
} // namespace testing_support
