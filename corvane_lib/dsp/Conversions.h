#pragma once

#include <cmath>

namespace corvane
{
/** Frequency of a (possibly fractional) MIDI note number, A4 = 440 Hz. */
inline double noteToHz (double note) noexcept { return 440.0 * std::exp2 ((note - 69.0) / 12.0); }

/** Linear gain of a level in decibels. exp2 of dB·log2(10)/20 rather than pow (10, dB/20): the
    stored reference renders were made with this exact rounding. */
inline float decibelsToGain (float dB) noexcept { return (float) std::exp2 (dB * 0.16609640474436813); }
} // namespace corvane
