#pragma once

#include "Oscillator.h"

namespace corvane
{
/** Falling saw from +1 to -1. */
class SawLFO : public Oscillator
{
public:
    using Oscillator::process;
    float process() override;
};

} // namespace corvane
