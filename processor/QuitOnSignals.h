#pragma once

// The standalone program ends the way its close button ends it (state saved, AI bridge announcement
// removed, exit status 0) also when the desktop or a terminal asks: SIGTERM at logout, shutdown or
// `kill`, SIGINT from Ctrl+C, SIGHUP when the terminal goes away. The default action would end the
// process on the spot and lose the user's settings.
namespace processor
{
    /** From now on SIGTERM, SIGINT and SIGHUP ask the running JUCE application to quit on the
        message thread (JUCEApplicationBase::systemRequestedQuit), as the close button does.
        Replaces JUCE's own Ctrl+C handling, which quits without saving. Installs once; later calls
        do nothing. A no-op where these signals do not exist. */
    void quitApplicationOnSignals();
} // namespace processor
