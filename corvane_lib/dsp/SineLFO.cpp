#include "SineLFO.h"

#include "VectorClones.h"

namespace corvane
{
namespace
{
CORVANE_VECTOR_CLONES void sinesAt (const double* phases, float* out, int n) noexcept
{
    for (int k = 0; k < n; ++k)
        out[k] = SineLFO::valueAt (phases[k]);
}
} // namespace

void SineLFO::processRun (float* out, int numSamples) noexcept
{
    // The phases step as a vector pass wherever the steps are equal, then the sines of a whole
    // stretch are worked out together: exactly what numSamples process() calls give.
    constexpr int stretch = 64;
    double phases[stretch];
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int n = std::min (stretch, numSamples - start);
        phase = stepPhases (phase, increment, phases, n);
        sinesAt (phases, out + start, n);
    }
}

} // namespace corvane
