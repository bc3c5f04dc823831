#pragma once

#include "assistant/AssistantRecords.h"

/** Turns what the listening window measured and the user's targets into a complete setting of the
    mastering chain: low cut and up to six correcting bells, three-band dynamics, imager, exciter,
    tonal balance and maximizer, with German report lines and the loudness target for the output
    fine-tune. Pure; every value lies in its parameter's range and is finite even when the
    measurement holds non-finite numbers. Settings are meant to be applied in list order after all
    parameters were reset to their defaults. */
AssistantRecipe buildAssistantRecipe (const AssistantMeasurement& measurement, const AssistantContext& context,
                                      double sampleRate);
