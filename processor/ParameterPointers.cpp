/*
 * Resolves parameter ids to the tree's raw atomic values once and stores each pointer in a field
 * of ParameterPointers or EqBandParamPointers. Both lookUp functions route every id through one
 * counting lambda, so an id the tree does not hold leaves its field null and adds one to the
 * returned count. Ids for banded modules and EQ bands are built by makeModuleBandParamId and
 * makeEqBandParamId. The caller can test the result against 0 to know that every field may be
 * dereferenced.
 */
#include "processor/ParameterPointers.h"

#include <juce_audio_processors/juce_audio_processors.h>

int ParameterPointers::lookUp (juce::AudioProcessorValueTreeState& apvts)
{
    int missing = 0;
    // The count is captured by reference, so each call adds to the one total that lookUp returns;
    // the pointer itself is returned either way, null when missing.
    auto raw = [&apvts, &missing] (const juce::String& id)
    {
        auto* value = apvts.getRawParameterValue (id);
        missing += value == nullptr ? 1 : 0;
        return value;
    };

    inGain = raw ("in_gain");
    outGain = raw ("out_gain");
    dither = raw ("dither");
    compare = raw ("compare");
    matchLevel = raw ("match_level");
    refListen = raw ("ref_listen");
    refSource = raw ("ref_source");
    refFollow = raw ("ref_follow");
    refLock = raw ("ref_lock");
    refLoop = raw ("ref_loop");
    analyzer = raw ("analyzer");

    dynBands = raw ("dyn_bands");
    dynMix = raw ("dyn_mix");

    // Three split ids per module: i = 0 builds "_x1", giving "dyn_x1", "imp_x1", "exc_x1" and
    // "img_x1", up to "_x3".
    for (int i = 0; i < 3; ++i)
    {
        const auto split = "_x" + juce::String (i + 1);
        dynSplit[i] = raw ("dyn" + split);
        impSplit[i] = raw ("imp" + split);
        excSplit[i] = raw ("exc" + split);
        imgSplit[i] = raw ("img" + split);
    }

    // One id per band for k = 0 … maxModuleBands - 1; the arrays share that size, so every index
    // stays in bounds.
    for (int k = 0; k < Modules::maxModuleBands; ++k)
    {
        dynThreshold[k] = raw (makeModuleBandParamId ("dyn", k, "thresh"));
        dynRatio[k] = raw (makeModuleBandParamId ("dyn", k, "ratio"));
        dynAttack[k] = raw (makeModuleBandParamId ("dyn", k, "attack"));
        dynRelease[k] = raw (makeModuleBandParamId ("dyn", k, "release"));
        dynGain[k] = raw (makeModuleBandParamId ("dyn", k, "gain"));
    }

    impBands = raw ("imp_bands");
    excBands = raw ("exc_bands");
    excMix = raw ("exc_mix");
    imgBands = raw ("img_bands");

    // Same band loop for the other three modules' per-band ids.
    for (int k = 0; k < Modules::maxModuleBands; ++k)
    {
        impPunch[k] = raw (makeModuleBandParamId ("imp", k, "punch"));
        excDrive[k] = raw (makeModuleBandParamId ("exc", k, "drive"));
        excMode[k] = raw (makeModuleBandParamId ("exc", k, "mode"));
        imgWidth[k] = raw (makeModuleBandParamId ("img", k, "width"));
        imgStereoize[k] = raw (makeModuleBandParamId ("img", k, "stereoize"));
    }

    bassLo = raw ("bass_lo");
    bassHi = raw ("bass_hi");
    bassContrast = raw ("bass_contrast");
    bassGain = raw ("bass_gain");

    balAmount = raw ("bal_amount");
    balSpeed = raw ("bal_speed");
    balTarget = raw ("bal_target");
    balTilt = raw ("bal_tilt");
    balClarity = raw ("bal_clarity");

    maxGain = raw ("max_gain");
    maxCeiling = raw ("max_ceiling");
    maxCharacter = raw ("max_char");
    maxMode = raw ("max_mode");
    maxTransients = raw ("max_trans");
    maxLink = raw ("max_link");
    maxTruePeak = raw ("max_tp");

    matchAmount = raw ("match_amount");
    matchSmooth = raw ("match_smooth");
    // 0 only when all fields above, arrays included, were found; tonalBalanceTarget is not touched
    // here.
    return missing;
}

// The band number is captured by value and passed to makeEqBandParamId for each of the twelve
// suffixes, so the returned count runs from 0 to 12.
int EqBandParamPointers::lookUp (juce::AudioProcessorValueTreeState& apvts, int band)
{
    int missing = 0;
    auto raw = [&apvts, &missing, band] (const char* suffix)
    {
        auto* value = apvts.getRawParameterValue (makeEqBandParamId (band, suffix));
        missing += value == nullptr ? 1 : 0;
        return value;
    };

    used = raw ("used");
    on = raw ("on");
    type = raw ("type");
    freq = raw ("freq");
    gain = raw ("gain");
    q = raw ("q");
    slope = raw ("slope");
    range = raw ("range");
    thresh = raw ("thresh");
    attack = raw ("attack");
    release = raw ("release");
    place = raw ("place");
    return missing;
}
