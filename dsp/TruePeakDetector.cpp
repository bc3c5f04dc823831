#include "TruePeakDetector.h"

TruePeakDetector::TruePeakDetector() noexcept
{
    constexpr double pi = 3.14159265358979323846;

    for (int p = 0; p < phases; ++p)
        for (int i = 0; i < taps; ++i)
        {
            // Position of tap i for phase p in quarter samples, centred on tap 6.
            const double c = p + 4.0 * (i - 6);
            const double x = pi * c / 4.0;
            const double sinc = std::abs (c / 4.0) < 1e-9 ? 1.0 : std::sin (x) / x;
            const double window = 0.5 + 0.5 * std::cos (pi * c / 25.0);
            coefficients[p][i] = (float) (sinc * window);
        }

    clear();
}

void TruePeakDetector::clear() noexcept
{
    for (float& h : history)
        h = 0.0f;
    writePosition = 0;
}
