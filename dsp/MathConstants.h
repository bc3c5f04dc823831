#pragma once

// Constants the signal code shares, written out once so that every unit rounds them alike.
namespace math_constants
{
constexpr double pi = 3.14159265358979323846;
// ln(10)/20: 10^(dB/20) = exp(dB·ln(10)/20)
constexpr double dbToNaturalLog = 0.11512925464970229;
} // namespace math_constants
