#pragma once

#include "EqBandSettings.h"
#include "FilterCore.h"
#include "StereoFilter.h"

// One band of the eight-band equaliser: a designBand filter with gliding parameters, a
// click-free switch on and off, a choice of the channels it acts on (EqPlacement) and an optional
// dynamic gain that follows the level of the band's own frequency region.
//
// The stream is worked in sub-blocks on a grid of 16 samples counted from prepare, carried from
// call to call, so how the stream is cut into calls never changes the output. While a setting of
// the filter or of its dynamic gain glides a sub-block is one sample long; after a glide the next
// one only reaches the grid again. At each sub-block's start frequency and Q glide in the log
// domain and gain, threshold and range in dB, each with a time constant of 20 ms, the band is
// redesigned, and the on/off weight moves on linearly, so a switch takes 1.33 ms (64 samples at
// 48 kHz). The detector's attack and release times glide in the log domain too, with the same time
// constant, a step per sub-block (they only change how fast the envelope moves). Every glide and
// fade follows the time a sub-block lasts, so it is the same at every rate. The level detector
// listens to the sub-block's samples as they come and sets the dynamic gain at its end, for the
// next sub-block's design. A band that is off and fully faded out leaves the samples untouched.
//
// Plain value type; nothing here allocates. Audio thread only.
struct EqBand
{
    static constexpr int subBlockSize = 16;

    double sampleRate = 44100.0;
    EqBandSettings target;   // what the parameters ask for; written by the owner before each chunk
    EqBandSettings smoothed; // what the band designs with; its active flag: audible (fully or fading)
    // Per section, lane 0 left, mid or side and lane 1 right.
    StereoFilterState filterStates[FilterCascade::maxStages];
    StereoFilterState detectorState; // level detector, lane 0 the detected channel (1 right when stereo)
    double envelope = 0.0;     // detector envelope, linear peak
    float dynamicGainDb = 0.0f; // current dynamic gain in dB (the readout)
    float levelDb = -120.0f;    // detected level of the last sub-block in dB; −120 while the dynamic option is off
    float fade = 0.0f;          // on/off weight, 0 … 1
    bool primed = false;        // smoothed has been taken over from target

    // The sub-block in progress (none when subBlockLength is 0): its length, the samples done,
    // the weight it fades from and to, and whether it is skipped (the band off and faded out).
    int gridPhase = 0;          // samples since prepare, modulo subBlockSize
    int subBlockLength = 0;
    int subBlockDone = 0;
    float subBlockFrom = 0.0f, subBlockTo = 0.0f;
    bool subBlockSkipped = false;

    // Takes the rate (Hz) and the band's current settings as its target and clears the filter
    // and detector memory and the dynamic gain. The first process then starts from the target
    // without gliding or fading: on at full weight, or off; levelDb keeps its value until then.
    void prepare (double newSampleRate, const EqBandSettings& current) noexcept;

    // Processes count samples of both channels in place.
    void process (float* left, float* right, int count) noexcept;

    // Whether the next process call is settled: whatever its length, it would filter the whole
    // chunk through the present design at full weight on both channels, with nothing gliding,
    // no level detector and no redesign.
    bool isSteady() const noexcept;

    // Runs count samples through bands[0 … bandCount − 1] in turn, exactly as calling each one's
    // process in order would. Neighbouring steady bands (isSteady) work together: band j a block
    // of 16 samples behind band j − 1, so in each step the bands filter different samples and
    // the processor overlaps their filter recursions, where band after band it would wait on one
    // band's at a time; where the registers hold four doubles two such bands share them (unless
    // pairWide is false, which the tests use to check both forms). The others run their own
    // process.
    static void processInSeries (EqBand* const bands[], int bandCount, float* left, float* right, int count,
                                 bool pairWide = true) noexcept;

    // The level detector over n samples of the sub-block in progress: follows them with the envelope.
    void detectLevel (const float* left, const float* right, int n) noexcept;

    // Runs the cascade over n samples (part of a sub-block, or a run of sub-blocks at a steady
    // weight), blending dry and filtered with a weight that moves linearly from fadeFrom to
    // fadeTo over length samples, of which these are the samples first … first + n − 1 (fadeTo
    // is reached on sample length − 1).
    void applyFilter (const FilterCascade& cascade, float* left, float* right, int n, float fadeFrom, float fadeTo,
                      int first, int length) noexcept;

private:
    void clearMemory() noexcept;
    // Ends the sub-block in progress: the detected level and the dynamic gain it sets.
    void endSubBlock() noexcept;
    // Moves the grid on by n samples of the sub-block in progress, ending it when it is full.
    void advance (int n) noexcept;
    static void runSteadyInSeries (EqBand* const bands[], int bandCount, float* left, float* right, int count, bool pairWide) noexcept;
    // What a steady process call of count samples does besides filtering.
    void finishSteadyChunk (int count) noexcept;
    // Whether the sub-block in progress, if any, filters at the full weight throughout.
    bool isAtFullWeight() const noexcept;
    // The settings each sub-block designs with: smoothed with what it takes over from target.
    EqBandSettings nextSmoothed (int n) const noexcept;
    // The dynamic gain after n samples of decay towards 0 (while no detector sets it).
    float decayedDynamicGain (int n) const noexcept;
    bool isDesignedFor (const EqBandSettings& settings, float gainDb) const noexcept;
    void redesign (float gainDb) noexcept;

    // The last results of the pure functions a sub-block needs, with the exact inputs they were
    // computed from: a settled band asks for the same values sub-block after sub-block.
    struct Glide
    {
        float current = 0.0f, target = 0.0f, result = 0.0f;
        int samples = 0;
        double sampleRate = 0.0;
        bool valid = false;
    };
    Glide frequencyGlide, qGlide;
    struct Design
    {
        EqBandSettings settings; // type, freqHz, q and slopeIndex are what the design reads
        float gainDb = 0.0f;
        double sampleRate = 0.0;
        bool valid = false;
        FilterCascade cascade;
    };
    Design design;
    struct Detector
    {
        EqBandSettings settings; // type, freqHz, q, attackMs and releaseMs
        double sampleRate = 0.0;
        bool valid = false;
        FilterStage stage;
        double attackCoef = 0.0, releaseCoef = 0.0;
    };
    Detector detector;
};

// The dynamic gain in dB for a detected level: 0.75 dB per dB above the threshold, never more
// than |rangeDb|, with the sign of rangeDb (a negative range cuts, a positive one boosts).
float eqDynamicGainDb (float levelDb, float thresholdDb, float rangeDb) noexcept;
