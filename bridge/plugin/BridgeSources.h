#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class AssistantControl;
class MatchControl;
class ReferencePlayer;

// What the bridge reads from the Match-EQ reference, the reference player and the own target
// curve, each through one function, so that every reply built from them has a single source.
namespace bridge
{
    /** The Match-EQ reference as "analyse" reports it. */
    struct MatchReferenceReading
    {
        bool loaded = false;       ///< a reference curve is present
        juce::String name;         ///< only meaningful when loaded
        float lufs = -14.0f;       ///< its integrated loudness, only meaningful when loaded
        bool analysing = false;    ///< a reference file is being analysed right now
    };

    /** One track of the reference player. */
    struct ReferenceTrackReading
    {
        juce::String name;
        float lufs = -70.0f;
        float truePeak = -120.0f;
        float lra = 0.0f;
    };

    /** The reference player's tracks in player order and the index of the active one (-1: none). */
    struct ReferencePlayerReading
    {
        std::vector<ReferenceTrackReading> tracks;
        int active = -1;
    };

    /** The user's own target curve as "info" reports it. */
    struct OwnTargetCurveReading
    {
        bool present = false;
        juce::String name;
        float lufs = -11.0f;
    };

    MatchReferenceReading readMatchReference (const MatchControl& match);
    ReferencePlayerReading readReferencePlayer (const ReferencePlayer& player);
    OwnTargetCurveReading readOwnTargetCurve (const AssistantControl& assistant);

    /** Starts the background analysis of the file as the Match-EQ reference (it supersedes one
        still running). Returns false, with the German reason in error, when it did not start. */
    bool startMatchReferenceAnalysis (MatchControl& match, const juce::File& file, juce::String& error);
} // namespace bridge
