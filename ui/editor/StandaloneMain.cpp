// The standalone program's entry: JUCE's own, after a look at the display. JUCE's standalone window
// takes its size from the first screen and crashes when there is none, which is the case whenever
// the X server cannot be reached: no DISPLAY (over ssh, on a machine without a screen) or a stale
// one (tmux, an old ssh session). Such a start ends with a German message naming the display and
// what to do, status 1, before the program creates or saves anything.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>

// The application JUCE's standalone client creates (its own unit defines it).
juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
    const juce::String remedies = juce::String::fromUTF8 (
        "In einer grafischen Sitzung starten, per \xc2\xbbssh -X\xc2\xab verbinden oder ohne Bildschirm "
        "mit \xc2\xbbxvfb-run Glanzwerk\xc2\xab (im Quellbaum startet scripts/run-standalone.sh eine eigene "
        "virtuelle Anzeige).");

    juce::String noDisplayMessage()
    {
        return juce::String::fromUTF8 ("Glanzwerk kann kein Fenster \xc3\xb6""ffnen: DISPLAY ist nicht gesetzt, es gibt keine Anzeige. ")
               + remedies;
    }

    juce::String unreachableDisplayMessage (const juce::String& display)
    {
        return juce::String::fromUTF8 ("Glanzwerk kann die Anzeige \xc2\xbb") + display
               + juce::String::fromUTF8 ("\xc2\xab (DISPLAY) nicht \xc3\xb6""ffnen: Dort antwortet kein X-Server, oder er l\xc3\xa4sst "
                                         "Glanzwerk nicht zu. DISPLAY auf eine laufende Anzeige setzen (in tmux oder nach einer "
                                         "neuen ssh-Anmeldung ist es oft veraltet). ")
               + remedies;
    }

    int refuseStart (const juce::String& message)
    {
        std::cerr << message.toStdString() << std::endl;
        return 1;
    }
} // namespace

int main (int argc, char* argv[])
{
    // Set first: JUCE opens the display for an application differently than for a plug-in.
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;

    const auto* display = std::getenv ("DISPLAY");

    // JUCE would try ":0" without DISPLAY, a guess that may show the window on someone else's screen.
    if (display == nullptr || *display == 0)
        return refuseStart (noDisplayMessage());

    // JUCE connects to the display once for the whole run; the application started below uses the
    // connection made here.
    const juce::ScopedJuceInitialiser_GUI gui;

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return refuseStart (unreachableDisplayMessage (juce::String::fromUTF8 (display)));

    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
