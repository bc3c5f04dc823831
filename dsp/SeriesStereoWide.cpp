#include "SeriesStereoWide.h"

bool seriesStereoWideAvailable() noexcept
{
#if GLANZWERK_SERIES_STEREO_WIDE
    // Asked once; the answer cannot change while the program runs.
    static const bool available = __builtin_cpu_supports ("avx");
    return available;
#else
    return false;
#endif
}
