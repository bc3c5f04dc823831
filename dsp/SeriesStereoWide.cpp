#include "SeriesStereoWide.h"

#if defined(_MSC_VER) && ! defined(__clang__)
#include <intrin.h>
#endif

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
