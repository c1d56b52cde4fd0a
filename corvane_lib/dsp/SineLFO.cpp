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
    // The sines of a whole piece are worked out together: exactly what numSamples process()
    // calls give.
    stepInPieces (numSamples, [out] (const double* phases, int first, int n) { sinesAt (phases, out + first, n); });
}

} // namespace corvane
