/*
 * Mirrors a backing folder read-only through a FUSE mount served by this process, where a stat or
 * read of a name the test holds blocks until the test releases it. The constructor creates the
 * folders, mounts and starts a receiver thread; the receiver polls the FUSE device and an eventfd
 * and hands each request to a detached worker thread, whose getattr or read callback may block in
 * State::wait. All hold, held, open-file and running-request counts live in State under one mutex,
 * and one condition variable wakes every waiter on each change. Shutdown must go in order: let
 * held requests through, stop the receiver, wait for workers, then unmount and free descriptors. A
 * process-wide signal handler aborts registered connections so that a crashing test can still
 * exit.
 */
#include "helpers/StalledShare.h"

// This selects the libfuse 3.1 API, whose callback signatures (getattr with a fuse_file_info,
// readdir with flags, init with a fuse_config) are the ones used below.
#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <fuse_lowlevel.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace testing_support
{
    namespace
    {
        // A held request outlives no test: should the code under test wait for it (the fault a
        // test looks for), it is answered after this long and the test fails instead of hanging.
        constexpr auto holdLifetime = std::chrono::seconds (60);

        // A request the file system has taken can only end with its answer, and this process is
        // the one to give it. Should the process die with one held (a crash, an abort), its
        // serving threads are gone and the dying threads would wait for ever: on a fatal signal
        // every share's connection is aborted through the kernel's FUSE control files first.
        constexpr int maxShares = 16;
        // These hold the abort-file descriptors of live shares, with −1 meaning free. They are
        // atomics so the signal handler can read them without a lock while constructors and
        // close() claim and free slots by compare-exchange. A share that finds no free slot simply
        // has no abort registered.
        std::atomic<int> abortFiles[maxShares];
        std::once_flag handlersInstalled;
        // This is indexed by signal number, so the handler can restore whatever disposition was in
        // place before it.
        struct sigaction previousHandlers[NSIG];

        // Writing to an abort file makes the kernel fail the pending requests of that connection,
        // which frees threads stuck in it. Re-raising the signal after restoring the old handler
        // lets the process end as it would have without this handler.
        void abortConnectionsAndDie (int signal)
        {
            for (auto& file : abortFiles)
                if (const int fd = file.load(); fd >= 0)
                    [[maybe_unused]] const auto written = ::write (fd, "1", 1);

            ::sigaction (signal, &previousHandlers[signal], nullptr);
            ::raise (signal);
        }

        void installFatalSignalHandlers()
        {
            std::call_once (handlersInstalled, [] {
                // Slots in static storage start at zero, which would read as descriptor 0, so they
                // are set to −1 here, before any handler is installed.
                for (auto& file : abortFiles)
                    file.store (-1);

                struct sigaction action {};
                action.sa_handler = abortConnectionsAndDie;
                sigemptyset (&action.sa_mask);

                for (const int signal : { SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTERM, SIGINT })
                    ::sigaction (signal, &action, &previousHandlers[signal]);
            });
        }

        /** Opens the control file that aborts the connection of the FUSE file system at mountPoint;
            −1 when the control files are not to be had. */
        int openAbortFile (const juce::File& mountPoint)
        {
            struct stat info {};

            if (::stat (mountPoint.getFullPathName().toRawUTF8(), &info) != 0)
                return -1;

            // The connection's control folder is named by the minor number of the mount's device;
            // a minor of 45 gives /sys/fs/fuse/connections/45/abort.
            const auto path = "/sys/fs/fuse/connections/" + juce::String ((int) minor (info.st_dev)) + "/abort";

            // If that mount fails, the open below fails too and −1 is returned.
            if (::access (path.toRawUTF8(), W_OK) != 0)
                ::mount ("fusectl", "/sys/fs/fuse/connections", "fusectl", 0, nullptr); // mounted at boot on most systems

            return ::open (path.toRawUTF8(), O_WRONLY | O_CLOEXEC);
        }
    } // namespace

    // State is shared through a shared_ptr and reaches the callbacks as FUSE's private_data.
    struct StalledShare::State
    {
        juce::File base, backing, mountPoint;
        juce::String failure;
        struct fuse* fuse = nullptr;
        int wakeFd = -1;
        int abortFd = -1;
        std::thread receiver;

        std::mutex mutex;
        std::condition_variable changed;
        bool closing = false;
        // All of the fields from here on are guarded by mutex: holds are the names the test chose,
        // and held counts are the requests blocked right now.
        std::set<std::string> statHolds, readHolds;
        std::map<std::string, int> heldStats, heldReads; // requests waiting in a hold now
        std::map<std::string, int> openFiles;            // open handles by name
        int requestsRunning = 0;

        // Only one leading slash is stripped, so "/a.wav" becomes "a.wav" and the root "/" becomes
        // "", which is why the root is named "" for the holds.
        static std::string nameOf (const char* path) { return path[0] == '/' ? path + 1 : path; }

        void countOpen (const char* path, int change)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            openFiles[nameOf (path)] += change;
            changed.notify_all();
        }

        // FUSE paths start with '/', so appending one gives a path under the backing folder.
        std::string backingPath (const char* path) const { return (backing.getFullPathName() + juce::String::fromUTF8 (path)).toStdString(); }

        /** Blocks the calling request while its name is held for this kind of request. */
        void wait (const std::set<std::string>& holds, std::map<std::string, int>& held, const char* path)
        {
            const auto name = nameOf (path);
            std::unique_lock<std::mutex> lock (mutex);

            // Once closing is set, new requests of a held name also pass straight through.
            if (closing || holds.count (name) == 0)
                return;

            // The count is raised and announced before waiting, so waitForHeld and heldNow see the
            // request while it is blocked.
            ++held[name];
            changed.notify_all();
            // After holdLifetime the request goes on even if it is still held, and it is answered
            // normally.
            changed.wait_for (lock, holdLifetime, [&] { return closing || holds.count (name) == 0; });
            --held[name];
            changed.notify_all();
        }

        // The predicate is rechecked on every notify, so this returns true as soon as at least one
        // request of the name is blocked.
        bool waitForHeld (const std::map<std::string, int>& held, const juce::String& name, int watchdogMs)
        {
            std::unique_lock<std::mutex> lock (mutex);
            const auto key = name.toStdString();
            return changed.wait_for (lock, std::chrono::milliseconds (watchdogMs), [&] {
                const auto found = held.find (key);
                return found != held.end() && found->second > 0;
            });
        }

        void receive();
        void close();
    };

    namespace
    {
        StalledShare::State& stateOf() { return *static_cast<StalledShare::State*> (fuse_get_context()->private_data); }

        // Returning the context's private_data keeps the State pointer as private_data for every
        // later callback.
        void* init (struct fuse_conn_info*, struct fuse_config* config)
        {
            // Nothing is cached, so every stat and read of a held name comes to the hold.
            config->entry_timeout = 0.0;
            config->attr_timeout = 0.0;
            config->negative_timeout = 0.0;
            // Bypassing the page cache makes every read reach the read callback.
            config->direct_io = 1;
            config->kernel_cache = 0;
            return fuse_get_context()->private_data;
        }

        int getattr (const char* path, struct stat* info, struct fuse_file_info*)
        {
            auto& state = stateOf();
            state.wait (state.statHolds, state.heldStats, path);
            // lstat shows links in the backing folder as links, and failures become negative errno
            // as FUSE expects.
            return ::lstat (state.backingPath (path).c_str(), info) == 0 ? 0 : -errno;
        }

        int readdir (const char* path, void* buffer, fuse_fill_dir_t fill, off_t, struct fuse_file_info*, enum fuse_readdir_flags)
        {
            // The offset is ignored and no stat is passed, so the whole listing is filled in one
            // call; listings are never held.
            auto* folder = ::opendir (stateOf().backingPath (path).c_str());

            if (folder == nullptr)
                return -errno;

            while (auto* entry = ::readdir (folder))
                fill (buffer, entry->d_name, nullptr, 0, (enum fuse_fill_dir_flags) 0);

            ::closedir (folder);
            return 0;
        }

        int open (const char* path, struct fuse_file_info* info)
        {
            // Only read-only opens are allowed, matching the "ro" mount option.
            if ((info->flags & O_ACCMODE) != O_RDONLY)
                return -EROFS;

            const int fd = ::open (stateOf().backingPath (path).c_str(), O_RDONLY | O_CLOEXEC);

            if (fd < 0)
                return -errno;

            // Keeping the backing descriptor in fh lets read and release use it without reopening
            // the file.
            info->fh = (uint64_t) fd;
            info->direct_io = 1;
            // Counts are kept per name; waitUntilClosed waits for this count to fall back to zero.
            stateOf().countOpen (path, 1);
            return 0;
        }

        int read (const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* info)
        {
            auto& state = stateOf();
            state.wait (state.readHolds, state.heldReads, path);
            // This reads at the request's own offset, so concurrent workers never share a file
            // position.
            const auto got = ::pread ((int) info->fh, buffer, size, offset);
            return got < 0 ? -errno : (int) got;
        }

        int release (const char* path, struct fuse_file_info* info)
        {
            ::close ((int) info->fh);
            stateOf().countOpen (path, -1);
            return 0;
        }

        struct fuse_operations operations()
        {
            struct fuse_operations ops {};
            ops.init = init;
            ops.getattr = getattr;
            ops.readdir = readdir;
            ops.open = open;
            ops.read = read;
            ops.release = release;
            return ops;
        }
    } // namespace

    // Each request is served on a thread of its own, so one held request never delays another.
    void StalledShare::State::receive()
    {
        // The loop runs until the eventfd is written or the device reports an error or hangup.
        auto* session = fuse_get_session (fuse);
        const int fd = fuse_session_fd (session);

        for (;;)
        {
            struct pollfd watched[2] = { { fd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };

            if (::poll (watched, 2, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                return;
            }

            if (watched[1].revents != 0 || (watched[0].revents & (POLLERR | POLLHUP)) != 0)
                return;

            struct fuse_buf buffer {};
            const int got = fuse_session_receive_buf (session, &buffer);

            // Interrupted, would-block or empty receives free the buffer and try again.
            if (got == -EINTR || got == -EAGAIN || got == 0)
            {
                std::free (buffer.mem);
                continue;
            }

            if (got < 0)
            {
                std::free (buffer.mem);
                return;
            }

            {
                const std::lock_guard<std::mutex> lock (mutex);
                // The count is raised before the worker starts, so close() can never see zero
                // while a request is about to run.
                ++requestsRunning;
            }

            // The lambda captures its own copy of the fuse_buf, so the next receive starts fresh.
            // The worker frees the memory, and close() waits on requestsRunning because the worker
            // uses this State.
            std::thread ([this, session, buffer]() mutable {
                fuse_session_process_buf (session, &buffer);
                std::free (buffer.mem);

                const std::lock_guard<std::mutex> lock (mutex);
                --requestsRunning;
                changed.notify_all();
            }).detach();
        }
    }

    void StalledShare::State::close()
    {
        // Held requests are answered first: a worker of the code under test may be waiting in one.
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // Setting closing first lets blocked requests finish, so the workers counted by
            // requestsRunning can end.
            closing = true;
            changed.notify_all();
        }

        if (receiver.joinable())
        {
            const uint64_t one = 1;
            // The eventfd write wakes the receiver's poll, and the receiver then returns.
            [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
            receiver.join();
        }

        {
            std::unique_lock<std::mutex> lock (mutex);
            // Workers must finish before the session and this State go away.
            changed.wait (lock, [this] { return requestsRunning == 0; });
        }

        // Closes the device, which ends the connection (a request nobody took fails at once), and
        // unmounts lazily, so that a file still open elsewhere never stalls it.
        if (fuse != nullptr)
        {
            fuse_unmount (fuse);
            fuse_destroy (fuse);
            fuse = nullptr;
        }

        if (wakeFd >= 0)
            ::close (wakeFd);

        if (abortFd >= 0)
        {
            for (auto& file : abortFiles)
            {
                // A slot is cleared only if it still holds this share's descriptor, and this
                // happens before close, so the handler never writes to a reused descriptor number.
                int expected = abortFd;
                file.compare_exchange_strong (expected, -1);
            }

            ::close (abortFd);
        }

        // Removing base also removes the backing folder; a mount point given by the caller lies
        // outside base and is left in place.
        base.deleteRecursively();
    }

    StalledShare::StalledShare (const juce::File& mountPoint) : state (std::make_shared<State>())
    {
        auto& s = *state;
        s.base = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("glanzwerk-netz-" + juce::Uuid().toString());
        s.backing = s.base.getChildFile ("daten");
        // A default-constructed juce::File means no mount point was given.
        s.mountPoint = mountPoint != juce::File() ? mountPoint : s.base.getChildFile ("netz");
        s.backing.createDirectory();
        s.mountPoint.createDirectory();

        if (::access ("/dev/fuse", R_OK | W_OK) != 0)
        {
            s.failure = "FUSE is missing: /dev/fuse cannot be opened (" + juce::String (std::strerror (errno))
                        + "); the stalled-share tests need libfuse3 and /dev/fuse";
            return;
        }

        const char* argv[] = { "glanzwerk-tests", "-o", "fsname=glanzwerk-netz,ro" };
        struct fuse_args args = FUSE_ARGS_INIT (3, const_cast<char**> (argv));
        const auto ops = operations();
        // state.get() becomes FUSE's private_data and is read back by stateOf.
        s.fuse = fuse_new (&args, &ops, sizeof (ops), state.get());
        fuse_opt_free_args (&args);

        if (s.fuse == nullptr)
        {
            s.failure = "FUSE is missing: fuse_new failed";
            return;
        }

        if (fuse_mount (s.fuse, s.mountPoint.getFullPathName().toRawUTF8()) != 0)
        {
            fuse_destroy (s.fuse);
            s.fuse = nullptr;
            s.failure = "FUSE is missing: mounting a FUSE file system at " + s.mountPoint.getFullPathName()
                        + " was refused (no permission to mount?)";
            return;
        }

        // The eventfd must exist before the receiver starts polling it.
        s.wakeFd = ::eventfd (0, EFD_CLOEXEC);
        // The reference stays valid because the shared_ptr owned by this object keeps State alive
        // until after close().
        s.receiver = std::thread ([&s] { s.receive(); });

        installFatalSignalHandlers();
        s.abortFd = openAbortFile (s.mountPoint);

        for (auto& file : abortFiles)
        {
            int expected = -1;

            // The descriptor takes the first free slot; with no abort file, nothing is registered.
            if (s.abortFd < 0 || file.compare_exchange_strong (expected, s.abortFd))
                break;
        }
    }

    StalledShare::~StalledShare()
    {
        state->close();
    }

    juce::String StalledShare::failure() const { return state->failure; }
    juce::File StalledShare::backingFolder() const { return state->backing; }
    juce::File StalledShare::file (const juce::String& name) const { return state->mountPoint.getChildFile (name); }

    // A hold affects only requests that arrive later, so nobody needs waking here.
    void StalledShare::holdStat (const juce::String& name)
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        state->statHolds.insert (name.toStdString());
    }

    void StalledShare::holdRead (const juce::String& name)
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        state->readHolds.insert (name.toStdString());
    }

    bool StalledShare::waitForHeldStat (const juce::String& name, int watchdogMs)
    {
        return state->waitForHeld (state->heldStats, name, watchdogMs);
    }

    bool StalledShare::waitForHeldRead (const juce::String& name, int watchdogMs)
    {
        return state->waitForHeld (state->heldReads, name, watchdogMs);
    }

    void StalledShare::release (const juce::String& name)
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        // The name is removed from both kinds of hold, and the notify wakes requests blocked in
        // wait().
        state->statHolds.erase (name.toStdString());
        state->readHolds.erase (name.toStdString());
        state->changed.notify_all();
    }

    bool StalledShare::waitUntilClosed (const juce::String& name, int watchdogMs)
    {
        std::unique_lock<std::mutex> lock (state->mutex);
        const auto key = name.toStdString();
        // operator[] adds a zero entry for a name that was never opened, so such a name counts as
        // closed at once.
        return state->changed.wait_for (lock, std::chrono::milliseconds (watchdogMs), [&] { return state->openFiles[key] <= 0; });
    }

    int StalledShare::heldNow (const juce::String& name) const
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        const auto key = name.toStdString();
        const auto stats = state->heldStats.find (key);
        const auto reads = state->heldReads.find (key);
        // find is used so that asking about an unknown name adds nothing to the maps and gives 0.
        return (stats != state->heldStats.end() ? stats->second : 0) + (reads != state->heldReads.end() ? reads->second : 0);
    }
} // namespace testing_support
