#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace testsupport
{
/** Frequency from rising zero crossings, each located by linear interpolation between samples.
    Returns 0 when fewer than two crossings were found. */
inline double measureFrequency (const std::vector<float>& x, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t n = 1; n < x.size(); ++n)
    {
        if (x[n - 1] < 0.0f && x[n] >= 0.0f)
        {
            const double t = (double) (n - 1) + x[n - 1] / (double) (x[n - 1] - x[n]);
            if (crossings == 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
}

/** Amplitude of one sinusoidal component (exact when the signal holds whole cycles of it). */
inline double toneAmplitude (const std::vector<float>& x, double frequency, double sampleRate)
{
    std::complex<double> sum;
    const double w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
    for (size_t n = 0; n < x.size(); ++n)
        sum += (double) x[n] * std::polar (1.0, -w * (double) n);
    return 2.0 * std::abs (sum) / (double) x.size();
}

inline std::vector<float> sineCycle (int length)
{
    std::vector<float> t ((size_t) length);
    for (int k = 0; k < length; ++k)
        t[(size_t) k] = (float) std::sin (2.0 * 3.14159265358979323846 * k / length);
    return t;
}

/** Rising saw from -1 to just below +1: every harmonic present, falling as 1/h. */
inline std::vector<float> sawCycle (int length)
{
    std::vector<float> t ((size_t) length);
    for (int k = 0; k < length; ++k)
        t[(size_t) k] = (float) (2.0 * k / length - 1.0);
    return t;
}

} // namespace testsupport
