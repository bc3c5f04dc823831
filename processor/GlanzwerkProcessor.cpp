#include "processor/GlanzwerkProcessor.h"

#include "assistant/ToneTargets.h"
#include "dsp/MaximizerLookahead.h"
#include "processor/GermanJuceTexts.h"
#include "processor/QuitOnSignals.h"

namespace
{
    bool isMonoOrStereo (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    }

    constexpr int serviceTimerPeriodMs = 66;
} // namespace

juce::AudioProcessor::BusesProperties GlanzwerkProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

GlanzwerkProcessor::GlanzwerkProcessor()
    : juce::AudioProcessor (makeBuses()),
      apvts (*this, nullptr, "GLANZWERK", createParameterLayout())
{
    parameterPointers = std::make_unique<ParameterPointers>();
    referenceLoader->processor = this;

    for (int b = 0; b < Modules::eqBandCount; ++b)
    {
        eqBandParams[b].lookUp (apvts, b);
        eqDynamicGainDb[b].store (0.0f);
    }

    for (int m = 0; m < Modules::count; ++m)
    {
        moduleOnParams[m] = apvts.getRawParameterValue (juce::String (moduleKeys[m]) + "_on");
        chainOrder[m].store (m);
    }

    parameterPointers->lookUp (apvts);

    for (int k = 0; k < octaveBandCount; ++k)
        parameterPointers->tonalBalanceTarget[k].store (builtinToneCurves[0][k]);

    apvts.addParameterListener ("match_amount", this);
    apvts.addParameterListener ("match_smooth", this);

    for (auto& value : spectrumDb)
        value.store (-140.0f);

    writeOrderProperty();

    // Written now rather than by the first tick: a host that saves before it must get the same
    // bytes as one that saves after.
    writeMatchState();
    writeReferencePlayerState();

    // Hosts may read the latency before the first prepare: report the default rate's already.
    setLatencySamples (chainLatencySamples());

    aiBridge = createAiBridge (*this);

    startTimer (serviceTimerPeriodMs);
}

GlanzwerkProcessor::~GlanzwerkProcessor()
{
    stopTimer();

    // The pointer is cleared before the bridge goes: it switches off and deletes its announcement.
    aiBridge.reset();

    detachReferenceLoader();

    apvts.removeParameterListener ("match_amount", this);
    apvts.removeParameterListener ("match_smooth", this);
}

//==============================================================================
const juce::String GlanzwerkProcessor::getName() const { return "Glanzwerk"; }

void GlanzwerkProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = newSampleRate;
    scratchRight.assign ((size_t) std::max (512, maximumExpectedSamplesPerBlock), 0.0f);

    prepareModules();

    for (auto* meter : { &inputMeter, &outputMeter, &fineTuneMeter, &assistantMeter, &sidechainMeter })
        meter->prepare (sampleRate);

    assistantAnalyser.prepare (sampleRate);
    matchLearnAnalyser.prepare (sampleRate);
    displayAnalyser.prepare (sampleRate);
    referencePlayer.setSampleRate (sampleRate);

    // The listening window splits mid and side into three bands at 150 Hz and 3 kHz.
    const float assistantSplits[Crossover::maxSplits] = { 150.0f, 3000.0f, 20000.0f };
    assistantCrossover.sampleRate = sampleRate;
    assistantCrossover.primed = false;
    assistantCrossover.reset();
    assistantCrossover.setSplits (3, assistantSplits);

    const auto latency = chainLatencySamples();
    dryDelay.resize (std::max (1, latency));
    sidechainRing.resize (std::max (1, latency));
    dryDelayIndex = 0;
    sidechainRingIndex = 0;
    streamPosition = 0;

    if (latency != getLatencySamples())
        setLatencySamples (latency);

    const auto& p = *parameterPointers;
    inputGainSmoother.reset ((int) std::floor (0.02 * sampleRate));
    outputGainSmoother.reset ((int) std::floor (0.02 * sampleRate));
    dryMatchSmoother.reset ((int) std::floor (0.05 * sampleRate));
    referenceMatchSmoother.reset ((int) std::floor (0.1 * sampleRate));
    inputGainSmoother.setCurrentAndTargetValue (std::pow (10.0f, p.inGain->load() / 20.0f));
    outputGainSmoother.setCurrentAndTargetValue (std::pow (10.0f, p.outGain->load() / 20.0f));
    dryMatchSmoother.setCurrentAndTargetValue (1.0f);
    referenceMatchSmoother.setCurrentAndTargetValue (1.0f);

    correlationCoef = std::exp (-1.0 / (0.3 * sampleRate));

    matchTargetDirty.store (true);

    // Last, once the latency is final. The bypass follows the latency reported at each block, so
    // the line keeps room for a latency that grows by up to 10 ms without a new preparation.
    hostBypass.prepare (sampleRate, getLatencySamples() + (int) std::ceil (0.01 * sampleRate));

    prepared = true;
}

void GlanzwerkProcessor::releaseResources() {}

double GlanzwerkProcessor::getTailLengthSeconds() const { return 0.05; }
bool GlanzwerkProcessor::acceptsMidi() const { return false; }
bool GlanzwerkProcessor::producesMidi() const { return false; }

bool GlanzwerkProcessor::hasEditor() const { return true; }

GlanzwerkProcessor::operator ProcessorFaces() noexcept
{
    return { apvts, *this, *this, *this, *this, *this, *this, referencePlayer };
}

AiBridge* GlanzwerkProcessor::bridgeInstance() { return aiBridge.get(); }

int GlanzwerkProcessor::getNumPrograms() { return 1; }
int GlanzwerkProcessor::getCurrentProgram() { return 0; }
void GlanzwerkProcessor::setCurrentProgram (int) {}

// VST3 hosts list the single program and treat an unnamed one as a fault.
const juce::String GlanzwerkProcessor::getProgramName (int) { return "Standard"; }

void GlanzwerkProcessor::changeProgramName (int, const juce::String&) {}

bool GlanzwerkProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (! isMonoOrStereo (output))
        return false;

    if (layouts.getMainInputChannelSet() != output)
        return false;

    if (layouts.inputBuses.size() >= 2)
    {
        const auto& sidechain = layouts.inputBuses.getReference (1);

        if (! sidechain.isDisabled() && ! isMonoOrStereo (sidechain))
            return false;
    }

    return true;
}

//==============================================================================
void GlanzwerkProcessor::parameterChanged (const juce::String&, float)
{
    // Amount or smoothing changed: the timer refits the Match-EQ gains.
    matchTargetDirty.store (true);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // In the standalone program (not inside a host), JUCE's window shows its texts in German from
    // its first paint, and an end asked for by a signal saves like the close button.
    if (juce::JUCEApplicationBase::isStandaloneApp())
    {
        processor::useGermanJuceTexts();
        processor::quitApplicationOnSignals();
    }

    return new GlanzwerkProcessor();
}
