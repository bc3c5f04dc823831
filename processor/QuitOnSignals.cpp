#include "processor/QuitOnSignals.h"

#include <juce_events/juce_events.h>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <poll.h>
 #include <thread>
 #include <unistd.h>
#endif

namespace processor
{
#if JUCE_WINDOWS
void quitApplicationOnSignals() {}
#else
namespace
{
    // A signal handler may do almost nothing safely: it writes the signal's number into a pipe, and
    // a thread of its own reads the pipe and hands the request to the message thread.
    int signalPipe[2] = { -1, -1 };

    extern "C" void writeSignalToPipe (int signalNumber)
    {
        const auto savedErrno = errno;
        const auto byte = static_cast<unsigned char> (signalNumber);
        [[maybe_unused]] const auto written = ::write (signalPipe[1], &byte, 1);
        errno = savedErrno;
    }

    void askApplicationToQuit()
    {
        // Posting fails quietly once the message loop is gone, so a late signal does no harm.
        juce::MessageManager::callAsync ([] {
            if (auto* application = juce::JUCEApplicationBase::getInstance())
                application->systemRequestedQuit();
        });
    }

    // Waits on the pipe for the rest of the program's life; it holds nothing that the program's
    // end would have to wait for or clean up.
    void readSignalPipe()
    {
        pollfd readable { signalPipe[0], POLLIN, 0 };

        for (;;)
        {
            unsigned char byte = 0;
            const auto got = ::read (signalPipe[0], &byte, 1);

            if (got == 1)
                askApplicationToQuit();
            else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            {
                if (::poll (&readable, 1, -1) < 0 && errno != EINTR)
                    return;
            }
            else if (got < 0 && errno == EINTR)
                continue;
            else
                return;
        }
    }

    bool openSignalPipe()
    {
        // Both ends made close-on-exec in the same call, so a program started from another thread
        // meanwhile never inherits them; non-blocking, so the handler never blocks even should the
        // reader fall behind (the reader waits in poll instead).
        return ::pipe2 (signalPipe, O_CLOEXEC | O_NONBLOCK) == 0;
    }

    void install()
    {
        if (! openSignalPipe())
            return;

        std::thread (readSignalPipe).detach();

        struct sigaction action {};
        action.sa_handler = writeSignalToPipe;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;

        for (const auto signalNumber : { SIGTERM, SIGINT, SIGHUP })
            ::sigaction (signalNumber, &action, nullptr);
    }
} // namespace

void quitApplicationOnSignals()
{
    static const bool installed = (install(), true);
    juce::ignoreUnused (installed);
}
#endif
} // namespace processor
