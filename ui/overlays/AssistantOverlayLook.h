#pragma once

#include <juce_graphics/juce_graphics.h>

// What the assistant overlay shows for each assistant state, as plain functions the component and
// its tests share. States: 0 idle, 1 listening, 2 evaluating, 3 fine-tuning, 4 done.
namespace ui::assistant_overlay
{
    struct Look
    {
        bool busy = false;             // 1, 2 or 3: the targets are dimmed and disabled
        bool startVisible = true;
        juce::String startText;        // "Zuhören starten" or "Nochmal zuhören"
        bool evaluateVisible = false;  // "Jetzt auswerten", only while listening, where Start was
        bool cancelVisible = false;
        juce::String closeText;        // "Schließen", "Ausblenden" or "Fertig"
        juce::String heading;
        juce::String hint;             // above the progress bar while busy, empty otherwise
    };

    Look lookFor (int assistantState);

    /** The progress in whole percent, rounded to nearest: 0.504 → "50 %". */
    juce::String progressText (float progress);

    /** Width of the bar's fill: the share of the track, at least an 18-unit stub and at most the track. */
    float progressFillWidth (float trackWidth, float progress);

    /** "Jetzt auswerten" ignores clicks this long after it appeared in Start's place. */
    constexpr double evaluateArmingMs = 500.0;

    namespace texts
    {
        juce::String title();
        juce::String introduction();
        juce::String reportFooter();
        juce::String start();
        juce::String evaluate();
        juce::String evaluateTip();
        juce::String cancel();
        juce::String curves();
        juce::String curvesTip();
        juce::String loudness();
        juce::String loudnessTip();
        juce::String tone();
        juce::String toneTip();
        juce::String intensity();
        juce::String intensityTip();
    } // namespace texts
} // namespace ui::assistant_overlay
