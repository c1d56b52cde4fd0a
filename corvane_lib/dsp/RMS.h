#pragma once

#include "SmoothingFilter.h"

namespace corvane
{
/** Running root-mean-square: the square of the input through a one-pole smoother whose step
    response falls to 1 % in timeMs milliseconds. */
class RMS : public AudioComponent
{
public:
    explicit RMS (double timeMs = 300.0);

    float process (float x) override;
    using AudioComponent::process;

    void setSampleRate (double newSampleRate) override;
    void setTimeMs (double newTimeMs);
    void reset() noexcept { filter.reset(); }

    SmoothingFilter filter;

private:
    void updateCoefficient();
};

} // namespace corvane
