#pragma once

// The host's transport as the audio callback saw it at the start of a block.
struct TransportSnapshot
{
    bool isPlaying = true;
    bool hasTime = false;
    double timeSeconds = 0.0;
};
