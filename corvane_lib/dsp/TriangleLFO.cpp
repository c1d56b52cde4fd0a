/*
 * Doubles the stepped phase and folds values above 1 back: phase 0.75 gives 0.5.
 */
#include "TriangleLFO.h"

namespace corvane
{
float TriangleLFO::process()
{
    advancePhase();
    const double y = 2.0 * phase;
    return (float) (y < 1.0 ? y : 2.0 - y);
}

} // namespace corvane
