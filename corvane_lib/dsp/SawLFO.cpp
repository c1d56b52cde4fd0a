/*
 * Steps the phase once per call and maps 0→1 to +1→−1.
 */
#include "SawLFO.h"

namespace corvane
{
float SawLFO::process()
{
    advancePhase();
    return (float) (1.0 - 2.0 * phase);
}

} // namespace corvane
