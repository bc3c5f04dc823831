#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define GLANZWERK_DOUBLE_PAIR_SSE2 1
#else
#include <cmath>
#endif

// Two doubles worked on together: the left and right channel of one stereo sample, or two
// independent filter lanes. Every operation is the same IEEE-754 double operation on each lane
// as on a plain double (no reassociation, no fused multiply-add: the x86-64 baseline has no FMA
// and the build does not enable it), so code written once for double and for DoublePair gives
// the two scalar results bit for bit. On SSE2 one pair is one register; elsewhere two doubles.
struct DoublePair
{
#if GLANZWERK_DOUBLE_PAIR_SSE2
    __m128d v;

    static DoublePair of (double first, double second) noexcept { return { _mm_set_pd (second, first) }; }
    static DoublePair both (double x) noexcept { return { _mm_set1_pd (x) }; }
    static DoublePair load (const double* p) noexcept { return { _mm_loadu_pd (p) }; }
    void store (double* p) const noexcept { _mm_storeu_pd (p, v); }
    double first() const noexcept { return _mm_cvtsd_f64 (v); }
    double second() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    friend DoublePair operator+ (DoublePair a, DoublePair b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend DoublePair operator- (DoublePair a, DoublePair b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend DoublePair operator* (DoublePair a, DoublePair b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
    friend DoublePair operator/ (DoublePair a, DoublePair b) noexcept { return { _mm_div_pd (a.v, b.v) }; }

    // |x| per lane: the sign bit cleared, as std::abs does.
    friend DoublePair abs (DoublePair a) noexcept { return { _mm_andnot_pd (_mm_set1_pd (-0.0), a.v) }; }
    // std::max (a, b) per lane: (a < b) ? b : a, so a NaN in b gives a, as std::max does.
    friend DoublePair max (DoublePair a, DoublePair b) noexcept { return { _mm_max_pd (b.v, a.v) }; }
    // The correctly rounded square root per lane, as std::sqrt.
    friend DoublePair sqrt (DoublePair a) noexcept { return { _mm_sqrt_pd (a.v) }; }
#else
    double lanes[2];

    static DoublePair of (double first, double second) noexcept { return { { first, second } }; }
    static DoublePair both (double x) noexcept { return { { x, x } }; }
    static DoublePair load (const double* p) noexcept { return { { p[0], p[1] } }; }
    void store (double* p) const noexcept { p[0] = lanes[0], p[1] = lanes[1]; }
    double first() const noexcept { return lanes[0]; }
    double second() const noexcept { return lanes[1]; }

    friend DoublePair operator+ (DoublePair a, DoublePair b) noexcept { return of (a.lanes[0] + b.lanes[0], a.lanes[1] + b.lanes[1]); }
    friend DoublePair operator- (DoublePair a, DoublePair b) noexcept { return of (a.lanes[0] - b.lanes[0], a.lanes[1] - b.lanes[1]); }
    friend DoublePair operator* (DoublePair a, DoublePair b) noexcept { return of (a.lanes[0] * b.lanes[0], a.lanes[1] * b.lanes[1]); }
    friend DoublePair operator/ (DoublePair a, DoublePair b) noexcept { return of (a.lanes[0] / b.lanes[0], a.lanes[1] / b.lanes[1]); }

    friend DoublePair abs (DoublePair a) noexcept { return of (std::fabs (a.lanes[0]), std::fabs (a.lanes[1])); }
    friend DoublePair max (DoublePair a, DoublePair b) noexcept
    {
        return of (a.lanes[0] < b.lanes[0] ? b.lanes[0] : a.lanes[0], a.lanes[1] < b.lanes[1] ? b.lanes[1] : a.lanes[1]);
    }
    friend DoublePair sqrt (DoublePair a) noexcept { return of (std::sqrt (a.lanes[0]), std::sqrt (a.lanes[1])); }
#endif


    // A plain double meets a pair as the same value in both lanes.
    friend DoublePair operator+ (DoublePair a, double b) noexcept { return a + both (b); }
    friend DoublePair operator+ (double a, DoublePair b) noexcept { return both (a) + b; }
    friend DoublePair operator- (DoublePair a, double b) noexcept { return a - both (b); }
    friend DoublePair operator- (double a, DoublePair b) noexcept { return both (a) - b; }
    friend DoublePair operator* (DoublePair a, double b) noexcept { return a * both (b); }
    friend DoublePair operator* (double a, DoublePair b) noexcept { return both (a) * b; }
    friend DoublePair operator/ (DoublePair a, double b) noexcept { return a / both (b); }

    DoublePair& operator+= (DoublePair b) noexcept { return *this = *this + b; }
};

// f applied to each lane on its own, for functions without a pair form (std::tanh, std::cbrt …);
// on a plain double simply f (x), so code templated on the sample type can use it for both.
template <typename Function>
inline DoublePair eachLane (DoublePair x, Function&& f) noexcept { return DoublePair::of (f (x.first()), f (x.second())); }

template <typename Function>
inline double eachLane (double x, Function&& f) noexcept { return f (x); }
