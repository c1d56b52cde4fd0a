/*
 * Steps the phase once per call and maps it to two levels.
 */
#include "SquareLFO.h"

namespace corvane
{
float SquareLFO::process()
{
    advancePhase();
    return phase > 0.5 ? -1.0f : 1.0f;
}

} // namespace corvane
