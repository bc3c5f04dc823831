#pragma once

// The standalone program ends the way its close button ends it (state saved, AI bridge announcement
// removed, exit status 0) also when the desktop or a terminal asks: SIGTERM at logout, shutdown or
// `kill`, SIGINT from Ctrl+C, SIGHUP when the terminal goes away. The default action would end the
// process on the spot and lose the user's settings.
//
// A signal ignored by whoever started the program is taken over all the same, on purpose. A shell
// without job control starts a background program with SIGINT ignored, and that is how
// scripts/launch-standalone.sh starts it before handing Ctrl+C on to it as SIGINT; and each of the
// three asks the program to end, which it must do with a save, never drop. So `nohup Glanzwerk &`
// still ends on SIGHUP, with its settings saved: to keep it running past its terminal, start it
// with setsid (no terminal, no hangup) or from the desktop.
namespace processor
{
    /** From now on SIGTERM, SIGINT and SIGHUP ask the running JUCE application to quit on the
        message thread (JUCEApplicationBase::systemRequestedQuit), as the close button does.
        Replaces JUCE's own Ctrl+C handling, which quits without saving. Installs once; later calls
        do nothing. A no-op where these signals do not exist. */
    void quitApplicationOnSignals();
} // namespace processor
