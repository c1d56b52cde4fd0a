#pragma once

#include "Oscillator.h"

namespace corvane
{
/** Sine starting at 0 and heading negative first, from a fast rational approximation. */
class SineLFO : public Oscillator
{
public:
    using Oscillator::process;
    float process() override;
};

} // namespace corvane
