#pragma once

#include <cmath>
#include <vector>

// An 8th-order Butterworth high- or low-pass as four second-order sections, in double: the
// tests' ear for what lies far above (or below) a test signal's band.
struct Butterworth8
{
    struct Section
    {
        double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
    };
    std::vector<Section> sections;

    Butterworth8 (double cornerHz, double sampleRate, bool highPass)
    {
        const double w = 2.0 * 3.14159265358979323846 * cornerHz / sampleRate, cosw = std::cos (w);
        for (double q : { 0.50979558, 0.60134489, 0.89997622, 2.56291545 })
        {
            const double alpha = std::sin (w) / (2.0 * q), a0 = 1.0 + alpha;
            const double b = highPass ? (1.0 + cosw) / 2.0 : (1.0 - cosw) / 2.0;
            sections.push_back ({ b / a0, (highPass ? -2.0 : 2.0) * b / a0, b / a0, -2.0 * cosw / a0, (1.0 - alpha) / a0 });
        }
    }

    double process (double x)
    {
        for (auto& s : sections)
        {
            const double y = s.b0 * x + s.z1;
            s.z1 = s.b1 * x - s.a1 * y + s.z2;
            s.z2 = s.b2 * x - s.a2 * y;
            x = y;
        }
        return x;
    }
};
