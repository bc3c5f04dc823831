#pragma once

#include "assistant/AssistantRecords.h"
#include "assistant/ModuleTable.h"
#include "assistant/TargetCurve.h"
#include "assistant/TargetCurveBuilder.h"
#include "assistant/ToneTargets.h"
#include "dsp/BassFocusModule.h"
#include "dsp/CosineGlide.h"
#include "dsp/Crossover.h"
#include "dsp/DisplayAnalyser.h"
#include "dsp/Dither.h"
#include "dsp/DynamicsModule.h"
#include "dsp/EqBand.h"
#include "dsp/EqBandSettings.h"
#include "dsp/ImagerModule.h"
#include "dsp/ImpactModule.h"
#include "dsp/LoudnessMeter.h"
#include "dsp/MatchEqModule.h"
#include "dsp/MaximizerModule.h"
#include "dsp/ScopeFifo.h"
#include "dsp/ShortStereoDelay.h"
#include "dsp/ThirdOctaveAnalyser.h"
#include "dsp/TonalBalanceModule.h"
#include "dsp/exciter/ExciterModule.h"
#include "processor/AiBridgeLink.h"
#include "processor/AnalyserFeeds.h"
#include "processor/AssistantControl.h"
#include "processor/BridgeSwitchControl.h"
#include "processor/BridgeSwitchPacing.h"
#include "processor/HostBypass.h"
#include "processor/MatchControl.h"
#include "processor/MeterReadings.h"
#include "processor/ParameterControl.h"
#include "processor/ParameterPointers.h"
#include "processor/ProcessorFaces.h"
#include "processor/ProcessorTypes.h"
#include "processor/StateDecoding.h"
#include "reference/ReferencePlayer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class AiBridge;
struct ReferenceAnalysis;

// The plug-in's audio processor: buses, the parameter tree, the chain order, the audio callback
// and the 66 ms service timer on the message thread. Readouts written by the audio thread are
// atomics; the audio thread never takes a lock. The editor and the AI bridge see it only through
// its faces (ProcessorFaces.h); this header is for the processor's own code, the places that
// create the editor and the bridge, and tests and benchmarks that drive the whole processor.
class GlanzwerkProcessor : public juce::AudioProcessor,
                           public ParameterControl,
                           public MeterReadings,
                           public AnalyserFeeds,
                           public AssistantControl,
                           public MatchControl,
                           public BridgeSwitchControl,
                           private juce::Timer,
                           private juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Samples of the chain's control grid (see streamPosition). */
    static constexpr int controlPeriodSamples = 512;

    GlanzwerkProcessor();
    ~GlanzwerkProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void updateTrackProperties (const TrackProperties& properties) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    /** Forgets all audio heard (the host stopped processing); never allocates. */
    void reset() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** The faces for the editor and the AI bridge. */
    operator ProcessorFaces() noexcept;

    //==============================================================================
    // Parameter services (ParameterControl.h).
    void applyOrder (const int order[Modules::count]) override;
    std::array<int, Modules::count> getOrder() const override;
    bool isModuleOn (int m) const override;
    void setParameterValue (const juce::String& id, float value) override;
    EqBandSettings getEqBandSettings (int band) const override;
    bool isEqBandUsed (int band) const override;

    /** Returns every module setting to its default before an assistant run (see the .cpp for what stays). */
    void resetParametersForAssistant();

    //==============================================================================
    // AI bridge switch (BridgeSwitchControl.h).
    bool isAiBridgeEnabled() const override;
    bool isAiConfirmEnabled() const override;
    bool aiBridgeSwitchOnFailed() const override;
    void flipAiBridgeSwitch() override;
    void flipAiConfirmSwitch() override;
    AiBridge* bridgeInstance() override;

    //==============================================================================
    // Mastering assistant run, own target curve and the target-curve builder (AssistantControl.h).
    void startAssistant() override;
    void cancelAssistant() override;
    void finishListeningEarly() override;
    juce::StringArray getAssistantLog() const override;
    AssistantRecipe getAssistantRecipe() const override;
    AssistantContext getAssistantContext() const override;
    void applyAssistantResult (const AssistantRecipe& recipe) override;
    std::array<float, octaveBandCount> getTonalBalanceTarget() const override;
    void setOwnTargetCurve (const targets::Curve& curve) override;
    bool getOwnTargetCurve (targets::Curve& out) const override;
    targets::Builder& targetCurveBuilder() override;

    /** Learns target curves from song folders on its own thread for the processor's lifetime. */
    targets::Builder targetBuilder;

    /** The audio thread runs the display analyser and publishes the spectrum only while this is set
        (the AI bridge is on or the target-curve overlay is open). */
    std::atomic<bool> displayAnalysisEnabled { false };
    /** The next host block clears the display analyser (set when display analysis is switched on). */
    std::atomic<bool> displayAnalyserResetRequest { false };

    // Assistant listening window and output fine-tune, shared with the audio thread.
    std::atomic<bool> assistantQuickFinish { false };
    std::atomic<int> fineTuneGeneration { 0 };
    std::atomic<int> fineTuneResultGeneration { -1 };
    std::atomic<float> fineTuneLufs { -120.0f };
    std::atomic<int> fineTuneBlocks { 0 };

    // Match-EQ learning handshake (matchLearning is in MatchControl.h): the message thread starts
    // and asks to stop, the audio thread finishes.
    std::atomic<bool> matchLearnStopRequest { false };
    std::atomic<bool> matchLearnDone { false };

    juce::AudioProcessorValueTreeState apvts;
    std::unique_ptr<ParameterPointers> parameterPointers;

    std::atomic<bool> matchTargetDirty { true };

    /** Guards the state tree against state calls that a host makes from its own thread
        while the message thread (timer, parameter services) writes it. Never taken by the audio thread. */
    juce::CriticalSection stateLock;

    /** The 66 ms service duties on the message thread. */
    void timerCallback() override;

    /** The AI bridge of this instance: created in the constructor, released first on destruction. */
    AiBridgeOwner aiBridge;

    /** Reference songs: the audio callback plays the active one when the reference source is a file;
        the player's own worker loads songs and is stopped (never killed) when the processor goes. */
    ReferencePlayer referencePlayer;

private:
    static BusesProperties makeBuses();
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void writeOrderProperty();

    /** Timer duty: follows the bridge switch and the confirmation setting. */
    void serviceAiBridgeSwitch();

    //==============================================================================
    // Audio thread.
    void processChunk (float* left, float* right, int n, const float* sidechainLeft, const float* sidechainRight);
    void processModule (int m, float* left, float* right, int n);
    void readTransport();
    void listenToAssistantWindow (const float* left, const float* right, int n);
    void judgeListeningPeriod (const float* left, const float* right, int n, int generation);
    void renderReference (float* referenceLeft, float* referenceRight, int n, const float* sidechainLeft, const float* sidechainRight);
    void runChain (float* left, float* right, int n);
    void mixListeningSources (float* left, float* right, int n, const float* dryLeft, const float* dryRight,
                              const float* referenceLeft, const float* referenceRight);
    void setListeningTargets();
    void measureOutputCorrelationAndPeaks (const float* left, const float* right, int n);
    void publishBlockReadouts();

    void prepareModules();
    void processEqualizer (float* left, float* right, int n);
    void processMatchEq (float* left, float* right, int n);
    void processTonalBalance (float* left, float* right, int n);
    void processDynamics (float* left, float* right, int n);
    void processBassFocus (float* left, float* right, int n);
    void processImpact (float* left, float* right, int n);
    void processExciter (float* left, float* right, int n);
    void processImager (float* left, float* right, int n);
    void processMaximizer (float* left, float* right, int n);
    void publishGainReductionHolds (int blockLength);

    double sampleRate = 48000.0;
    bool prepared = false;
    std::vector<float> scratchRight;

    // The chain's control grid. Chunks are cut at every multiple of controlPeriodSamples samples of the
    // stream (counted from prepare or reset) as well as at the host's block ends. Only a chunk
    // that starts a period reads the parameters and takes the per-chunk steps (settings, glides,
    // switch and layout decisions); a chunk that continues a period goes on with what its start
    // decided. So the host's block size never changes a single bit of the output: an offline
    // bounce and real-time playback null.
    juce::int64 streamPosition = 0; // samples the chain has run since prepare or reset
    bool periodStarts = true;       // the current chunk starts a control period
    int periodChainOrder[Modules::count] {};
    bool periodModuleOn[Modules::count] {};
    bool periodSwitchCrossfades[Modules::count] {}; // the module's on/off crossfade runs in this period
    bool periodLayoutCrossfades[Modules::count] {}; // the module's band-layout crossfade runs in this period
    bool periodEqTypeCrossfades[Modules::eqBandCount] {};
    MaximizerParams periodMaximizerParams;
    float periodListenTargets[3] = { 1.0f, 0.0f, 0.0f };
    bool periodListenCrossfades = false;
    int periodDither = 0;

    EqBand eqBands[Modules::eqBandCount];
    MatchEqModule matchEq;
    TonalBalanceModule tonalBalance;
    DynamicsModule dynamics;
    BassFocusModule bassFocus;
    ImpactModule impact;
    ExciterModule exciter;
    ImagerModule imager;
    MaximizerModule maximizer;
    float maximizerHoldState = 0.0f;
    float dynamicsHoldState[Modules::maxModuleBands] {};

    Dither dither;
    LoudnessMeter inputMeter, outputMeter, fineTuneMeter;
    int fineTuneMeterGeneration = -1;
    juce::SmoothedValue<float> inputGainSmoother, outputGainSmoother, dryMatchSmoother, referenceMatchSmoother;

    TransportSnapshot transport;
    StereoDelayBuffer sidechainRing;
    int sidechainRingIndex = 0;
    LoudnessMeter sidechainMeter;
    float listenMix[3] = { 1.0f, 0.0f, 0.0f }; // processed, unprocessed, reference
    StereoDelayBuffer dryDelay;
    int dryDelayIndex = 0;
    double correlationSums[3] = {}; // smoothed L·R, L², R²
    double correlationCoef = 0.0;

    ThirdOctaveAnalyser assistantAnalyser;
    LoudnessMeter assistantMeter;
    Crossover assistantCrossover;
    double assistantMidEnergy[3] = {}, assistantSideEnergy[3] = {};
    double assistantPeak = 0.0;
    double assistantSumSquares = 0.0;
    juce::int64 assistantSamples = 0;
    float assistantPeriodLeft[controlPeriodSamples] {}, assistantPeriodRight[controlPeriodSamples] {};
    int assistantPeriodFill = 0; // samples of the current control period gathered for the window

    // Assistant run. Each start bumps the run generation; the audio thread resets the listening
    // window when it sees a new one and notes the generation it measured before moving 1 → 2,
    // so a measurement finished for a cancelled run is never evaluated as the new run's.
    std::atomic<int> assistantRunGeneration { 0 };
    std::atomic<int> assistantMeasuredGeneration { -1 };
    int assistantListenGeneration = -1; // audio thread only
    int fineTuneSteps = 0;              // message thread only
    int fineTuneWaitTicks = 0;          // message thread only: ticks spent waiting for the current reading
    AssistantRecipe assistantRecipe;
    juce::StringArray assistantLog;
    juce::CriticalSection assistantLock; // guards assistantRecipe and assistantLog

    void resetListeningWindow();        // audio thread
    void publishTonalBalanceTarget();
    void serviceAssistant();
    void evaluateListeningWindow();
    void fineTuneOutput();
    void finishFineTune (const juce::String& reportLine);

    // Own target curve, read by the timer and the assistant; ownTargetLock is held only for copies.
    targets::Curve ownTargetCurve;
    bool hasOwnTargetCurve = false;
    juce::CriticalSection ownTargetLock;
    void readTargetCurveState (const juce::String& savedText);
    bool readOwnTargetOctaveLevels (std::array<float, octaveBandCount>& out) const;
    void fillOwnTargetContext (AssistantContext& context) const;

    ThirdOctaveAnalyser matchLearnAnalyser;
    DisplayAnalyser displayAnalyser;

    EqBandParamPointers eqBandParams[Modules::eqBandCount];
    std::atomic<float>* moduleOnParams[Modules::count] {};
    std::atomic<int> chainOrder[Modules::count];

    //==============================================================================
    // Click-free changes (audio thread): a switched module, a changed band layout and a changed
    // EQ filter type crossfade over 20 ms between the old and the new sound.
    struct LayoutCrossfade
    {
        int bandCount = 0;          // the layout the module ran with last; 0 before its first chunk
        int outgoingBandCount = 0;  // the layout the outgoing copy finishes with
        CosineGlide weight;         // of the new layout against the outgoing one
    };
    CosineGlide moduleWeight[Modules::count]; // of each switched module against its input
    bool moduleWeightsPrimed = false;         // the weights start at the switches after prepare or reset
    LayoutCrossfade layoutCrossfade[Modules::count];
    DynamicsModule dynamicsOutgoing;
    ImpactModule impactOutgoing;
    ExciterModule exciterOutgoing;
    ImagerModule imagerOutgoing;
    EqBand eqBandOutgoing[Modules::eqBandCount];
    CosineGlide eqTypeWeight[Modules::eqBandCount];
    ShortStereoDelay exciterOffDelay; // the exciter's latency while it is switched off

    int chainLatencySamples() const;
    void prepareCrossfades();
    void runSwitchedModule (int m, float* left, float* right, int n);
    void resetModule (int m);
    // Band b's settings and type crossfade; outside a crossfade the band joins series (run later
    // by EqBand::processInSeries), inside one the bands gathered so far run first.
    void processEqualizerBand (int b, float* left, float* right, int n, EqBand* series[], int& seriesLength);
    template <typename Module, typename SetLayout>
    void runWithLayoutCrossfade (int m, Module& module, Module& outgoing, int bandCount, float* left, float* right, int n,
                                 SetLayout&& setLayout);

    // Host bypass (audio thread): the input delayed by the reported latency, crossfaded with the chain.
    HostBypass hostBypass;
    void runBlock (juce::AudioBuffer<float>& buffer, bool bypassed);

    // When the timer tries to switch the AI bridge on again after a failure (message thread).
    BridgeSwitchPacing bridgeSwitchPacing;

    //==============================================================================
    // Saved state: the MATCH and REFPLAYER children. The timer keeps them current; a restore
    // queues the saved songs and leaves their selection and loop for the first tick after the
    // last load, unless the user chose a song or a loop before. The REFPLAYER members below are
    // guarded by stateLock (a host may restore on a thread of its own).
public:
    /** Writes the MATCH child from the Match-EQ reference and source (created when missing). */
    void writeMatchState();
    /** Timer duty: applies a restored selection once the songs are loaded (dropped once the user
        chose a song or a loop) and writes the child when the songs, the selection or the loop changed. */
    void writeReferencePlayerState();

private:
    void readMatchState (const state::MatchRecord& saved);
    void readReferencePlayerState (const state::ReferencePlayerRecord& saved);
    /** Sets each saved parameter value again where the tree's restore left it a float off. */
    void restoreExactValues (const juce::XmlElement& saved);

    state::ReferencePlayerRecord refPlayerRestored;  // the last restore's songs, selection and loop
    bool refPlayerRestorePending = false;            // its selection waits for the loads
    juce::uint32 refPlayerChoicesAtRestore = 0;      // the player's count of user choices then
    juce::StringArray refPlayerKeptPaths;            // its songs the player has not taken (yet)
    juce::String refPlayerStateSignature;            // what the child holds now

    //==============================================================================
    // Match-EQ reference and learning. The reference loader takes referenceLock only to publish;
    // the message thread takes it for every read and write of the guarded members below; the audio
    // thread never takes it and reads only matchGainsDb and the learning flags.
public:
    // The Match-EQ reference and learning (MatchControl.h).
    bool loadReference (const juce::File& file) override;
    void clearReference() override;

    void startMatchLearning() override;
    void stopMatchLearning() override;

    /** The wanted Match-EQ correction in dB: the smoothed, scaled difference of the normalised
        reference and source curves; all 0 without both curves. */
    BandCurve computeMatchCorrection() const;
    /** Fits the bell gains to the correction and publishes them in matchGainsDb. */
    void updateMatchTarget();

    BandCurve getMatchReferenceCurve() const override;
    BandCurve getMatchSourceCurve() const override;
    float getReferenceLufs() const override;
    juce::String getReferenceName() const override;
    bool isReferenceValid() const override;
    bool isSourceValid() const override;
    juce::String getReferenceError() const override;

    /** The MATCH state child must be written again (curves, names or flags changed). */
    std::atomic<bool> matchStateDirty { false };

private:
    // What the reference analysis worker shares with the processor. The worker may be stuck in a
    // read that nothing interrupts (a network share that stopped answering): it owns this record
    // and what it reads, and reaches the processor only through it, under its mutex, while the
    // processor lives. The processor never waits for the worker to end and never ends it.
    struct ReferenceLoader
    {
        std::mutex mutex;
        GlanzwerkProcessor* processor = nullptr; // guarded by mutex; null once the processor is gone
        std::atomic<bool> alive { true };        // the analysis's stop request, read between blocks
        // The newest request; an analysis of an older one stops at its next block, and one stuck
        // in a read has its result thrown away when the read returns. Counted up under mutex.
        std::atomic<juce::uint64> latestRequest { 0 };
    };

    /** Publishes a finished analysis, or the German reason it failed (under the loader's mutex). */
    void storeReferenceAnalysis (const std::optional<ReferenceAnalysis>& analysis, const juce::String& error);
    /** Asks a running analysis to stop and cuts it off from the processor, without waiting for it. */
    void detachReferenceLoader();
    /** Every analysis asked for so far stops, and whatever it finds is thrown away (a reset, a restore). */
    void supersedeReferenceAnalysis();
    /** Timer duties: the stop time-out and the completion of a finished learning. */
    void serviceMatchLearning();

    juce::CriticalSection referenceLock;
    BandCurve referenceCurveDb {}, sourceCurveDb {};
    bool referenceValid = false, sourceValid = false;
    juce::String referenceName;
    float referenceLufs = -14.0f;
    int matchLearnTicks = 0; // message thread only

    // The last reference analysis that failed, for the Match panel's reference row: a file that
    // cannot be analysed changes nothing else, so without it the row would fall back to "keine".
    juce::String referenceError; // guarded by referenceLock

    std::shared_ptr<ReferenceLoader> referenceLoader = std::make_shared<ReferenceLoader>();
    friend struct ReferenceAnalysisTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlanzwerkProcessor)
};
