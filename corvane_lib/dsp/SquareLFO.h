#pragma once

#include "Oscillator.h"

namespace corvane
{
/** +1 for the first half of the cycle (phase up to and including 0.5), -1 after. */
class SquareLFO : public Oscillator
{
public:
    using Oscillator::process;
    float process() override;
};

} // namespace corvane
