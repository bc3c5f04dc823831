#pragma once

// Measuring steady tones in test output: the complex amplitude of a known frequency, fitted by
// least squares together with a constant, so any window length gives the exact value for a pure
// tone (plus DC) without leakage.

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace tone_measure
{
constexpr double pi = 3.14159265358979323846;

// x[n] = amplitude · sin(2π·hz·n/fs), n counted from 0.
inline std::vector<float> sine (double sampleRate, double hz, std::size_t count, double amplitude = 1.0)
{
    std::vector<float> x (count);
    for (std::size_t n = 0; n < count; ++n)
        x[n] = (float) (amplitude * std::sin (2.0 * pi * hz * (double) n / sampleRate));
    return x;
}

// The phasor A with x[n] ≈ Re(A · e^{j·2π·hz·n/fs}) + c over samples [from, to), n counted from 0
// like the signals above. For the input sine above A = −j·amplitude, so output/input phasors give
// the complex gain of the path.
inline std::complex<double> phasorOf (const float* x, std::size_t from, std::size_t to, double sampleRate, double hz)
{
    // Normal equations of the fit x ≈ a·cos + b·sin + c.
    double cc = 0, ss = 0, cs = 0, c1 = 0, s1 = 0, n1 = 0, xc = 0, xs = 0, x1 = 0;
    for (std::size_t n = from; n < to; ++n)
    {
        const double w = 2.0 * pi * hz * (double) n / sampleRate;
        const double c = std::cos (w), s = std::sin (w), v = x[n];
        cc += c * c; ss += s * s; cs += c * s; c1 += c; s1 += s; n1 += 1.0;
        xc += v * c; xs += v * s; x1 += v;
    }
    // Solve the symmetric 3×3 system by Cramer's rule.
    const double m[3][3] = { { cc, cs, c1 }, { cs, ss, s1 }, { c1, s1, n1 } };
    const double r[3] = { xc, xs, x1 };
    auto det3 = [] (const double a[3][3])
    {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
               + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det3 (m);
    double solved[2];
    for (int col = 0; col < 2; ++col)
    {
        double t[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                t[i][j] = j == col ? r[i] : m[i][j];
        solved[col] = det3 (t) / d;
    }
    // a·cos + b·sin = Re((a − j·b)·e^{jw})
    return { solved[0], -solved[1] };
}

inline double dbOf (double linear) { return 20.0 * std::log10 (linear); }
} // namespace tone_measure
