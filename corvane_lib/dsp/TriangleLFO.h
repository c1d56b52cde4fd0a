#pragma once

#include "Oscillator.h"

namespace corvane
{
/** Unipolar triangle: 0 at the cycle start, 1 at half, back to 0. */
class TriangleLFO : public Oscillator
{
public:
    using Oscillator::process;
    float process() override;
};

} // namespace corvane
