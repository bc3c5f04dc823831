/*
 * Turns the integer assistant state into a Look: which buttons show, their labels, the heading and
 * the hint. It also formats the progress label, computes the progress fill width and holds the
 * fixed German texts. Each function depends only on its arguments, so the component and its tests
 * can call them in any order.
 */
#include "ui/overlays/AssistantOverlayLook.h"
#include "processor/GermanText.h"

#include <cmath>

namespace ui::assistant_overlay
{
namespace
{

    // Start shows startAgain only in state 4, so the same button restarts a finished run.
    constexpr const char* startFirst = "Zuhören starten";
    constexpr const char* startAgain = "Nochmal zuhören";
    constexpr const char* closeIdle = "Schließen";
    constexpr const char* closeBusy = "Ausblenden";
    constexpr const char* closeDone = "Fertig";

    // Indexed by state; lookFor sends any state outside 1 to 4 to entry 0, so 7 or -1 shows the
    // idle heading.
    constexpr const char* headings[] = { "Lass Glanzwerk zuhören", "Ich höre zu …", "Werte aus …",
                                         "Feinabstimmung der Lautheit …", "Fertig – dein Master steht" };

    constexpr const char* listeningHint = "Spiel den Song ab (Refrain oder lautester Teil). Stille wird übersprungen.";
    constexpr const char* settingHint = "Die Module sind eingestellt. Lass den Song weiterlaufen, damit die Lautheit am Ausgang stimmt.";
} // namespace

Look lookFor (int state)
{
    Look look;
    // Example, state 4: busy is false, so Start shows with startAgain, Evaluate and Cancel hide,
    // the close button reads closeDone and the hint stays empty.
    look.busy = state == 1 || state == 2 || state == 3;
    look.startVisible = ! look.busy;
    look.startText = utf8 (state == 4 ? startAgain : startFirst);
    look.evaluateVisible = state == 1;
    look.cancelVisible = look.busy;
    look.closeText = utf8 (state == 4 ? closeDone : look.busy ? closeBusy : closeIdle);
    look.heading = utf8 (headings[state >= 1 && state <= 4 ? state : 0]);

    // Listening has its own hint; evaluating and fine-tuning share settingHint.
    if (state == 1)
        look.hint = utf8 (listeningHint);
    else if (look.busy)
        look.hint = utf8 (settingHint);

    return look;
}

juce::String progressText (float progress)
{
    // NaN or infinity becomes 0 % rather than reaching roundToInt; finite values are not clamped,
    // so 1.2 gives "120 %".
    if (! std::isfinite (progress))
        progress = 0.0f;

    return juce::String (juce::roundToInt (progress * 100.0f)) + " %";
}

float progressFillWidth (float trackWidth, float progress)
{
    if (! std::isfinite (progress))
        progress = 0.0f;

    // Example, track 300: progress 0.02 gives 6, raised to the 18 stub; 0.5 gives 150; 1.3 gives
    // 390, cut to 300. A track narrower than 18 gets its own width.
    return juce::jmin (trackWidth, juce::jmax (trackWidth * progress, 18.0f));
}

namespace texts
{
    // Texts with characters beyond ASCII pass through utf8, and plain ASCII ones are built
    // directly; each call builds a fresh string.
    juce::String title() { return "MASTERING-ASSISTENT"; }

    juce::String introduction()
    {
        return utf8 ("Spiele den lautesten, typischsten Teil deines Songs ab, am besten den Refrain. Der Assistent hört "
                     "15 Sekunden zu, misst Klangbalance, Dynamik, Stereobild und Lautheit und stellt danach Equalizer, "
                     "Tonbalance, Dynamik, Imager, Exciter und Maximizer ein. Zum Schluss gleicht er die Lautheit am "
                     "Ausgang fein ab.");
    }

    juce::String reportFooter()
    {
        return utf8 ("Alle Einstellungen sind normale Regler: Klicke die Module in der Kette an, um sie anzupassen. "
                     "Mit »Original hören« vergleichst du pegelgleich mit dem Ausgangsmaterial.");
    }

    juce::String start() { return utf8 (startFirst); }
    juce::String evaluate() { return "Jetzt auswerten"; }
    juce::String evaluateTip() { return utf8 ("Mit dem bisher Gehörten auswerten (mindestens 3 Sekunden)"); }
    juce::String cancel() { return "Abbrechen"; }
    juce::String curves() { return utf8 ("Zielkurven …"); }
    juce::String curvesTip() { return utf8 ("Eigene Zielkurve aus deinen Lieblings-Masters lernen oder wählen"); }
    juce::String loudness() { return "Lautheit"; }
    juce::String loudnessTip() { return "Wie laut der fertige Master werden soll"; }
    juce::String tone() { return "Klangziel"; }
    juce::String toneTip() { return "Tonale Ausrichtung"; }
    juce::String intensity() { return utf8 ("Intensität"); }
    juce::String intensityTip() { return "Wie weit der Assistent eingreift: wenig = behutsam, viel = deutlich"; }
} // namespace texts
} // namespace ui::assistant_overlay
