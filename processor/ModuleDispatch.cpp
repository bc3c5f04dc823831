#include "processor/GlanzwerkProcessor.h"

// Runs module m of the chain on one chunk in place. The modules join here one by one;
// a module without a processor yet passes the audio unchanged.
void GlanzwerkProcessor::processModule (int, float*, float*, int) {}
