#pragma once

#include "assistant/ModuleTable.h"

#include <atomic>

namespace juce { class AudioProcessorValueTreeState; }

using RawParameter = std::atomic<float>*;

// Raw values of the parameters the audio thread reads, looked up once in the processor's
// constructor: the audio thread never looks a parameter up by name. The values behind the
// pointers are the framework's atomic real values (dB, Hz, percent, choice index).
struct ParameterPointers
{
    RawParameter inGain = nullptr;
    RawParameter outGain = nullptr;
    RawParameter dither = nullptr;
    RawParameter compare = nullptr;
    RawParameter matchLevel = nullptr;
    RawParameter refListen = nullptr;
    RawParameter refSource = nullptr;
    RawParameter refFollow = nullptr;
    RawParameter refLock = nullptr;
    RawParameter refLoop = nullptr;
    RawParameter analyzer = nullptr;

    RawParameter dynBands = nullptr;
    RawParameter dynMix = nullptr;
    RawParameter dynSplit[3] {};
    RawParameter impSplit[3] {};
    RawParameter excSplit[3] {};
    RawParameter imgSplit[3] {};

    RawParameter dynThreshold[Modules::maxModuleBands] {};
    RawParameter dynRatio[Modules::maxModuleBands] {};
    RawParameter dynAttack[Modules::maxModuleBands] {};
    RawParameter dynRelease[Modules::maxModuleBands] {};
    RawParameter dynGain[Modules::maxModuleBands] {};

    RawParameter impBands = nullptr;
    RawParameter excBands = nullptr;
    RawParameter excMix = nullptr;
    RawParameter imgBands = nullptr;
    RawParameter impPunch[Modules::maxModuleBands] {};
    RawParameter excDrive[Modules::maxModuleBands] {};
    RawParameter excMode[Modules::maxModuleBands] {};
    RawParameter imgWidth[Modules::maxModuleBands] {};
    RawParameter imgStereoize[Modules::maxModuleBands] {};

    RawParameter bassLo = nullptr;
    RawParameter bassHi = nullptr;
    RawParameter bassContrast = nullptr;
    RawParameter bassGain = nullptr;

    RawParameter balAmount = nullptr;
    RawParameter balSpeed = nullptr;
    RawParameter balTarget = nullptr;
    RawParameter balTilt = nullptr;
    RawParameter balClarity = nullptr;

    RawParameter maxGain = nullptr;
    RawParameter maxCeiling = nullptr;
    RawParameter maxCharacter = nullptr;
    RawParameter maxMode = nullptr;
    RawParameter maxTransients = nullptr;
    RawParameter maxLink = nullptr;
    RawParameter maxTruePeak = nullptr;

    RawParameter matchAmount = nullptr;
    RawParameter matchSmooth = nullptr;

    /** Tonbalance target in dB per octave band 31.5 Hz … 16 kHz; written by the timer, read by the audio thread. */
    std::atomic<float> tonalBalanceTarget[10];

    /** Looks every pointer up in the parameter tree; returns how many ids it did not find (0 when complete). */
    int lookUp (juce::AudioProcessorValueTreeState& apvts);
};

// Raw values of one EQ band's twelve parameters.
struct EqBandParamPointers
{
    RawParameter used = nullptr;
    RawParameter on = nullptr;
    RawParameter type = nullptr;
    RawParameter freq = nullptr;
    RawParameter gain = nullptr;
    RawParameter q = nullptr;
    RawParameter slope = nullptr;
    RawParameter range = nullptr;
    RawParameter thresh = nullptr;
    RawParameter attack = nullptr;
    RawParameter release = nullptr;
    RawParameter place = nullptr;

    /** Looks the band's pointers up; returns how many ids it did not find. */
    int lookUp (juce::AudioProcessorValueTreeState& apvts, int band);
};
