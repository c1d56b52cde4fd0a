/*
 * A one-pole smoother whose state decays towards each input sample.
 */
#pragma once

#include "AudioComponent.h"

namespace corvane
{
/** One-pole low-pass: state = (state − x) · coefficient + x. */
class SmoothingFilter : public AudioComponent
{
public:
    float process (float x) override
    {
        state = (state - x) * coefficient + x;
        // Flushing below 1e-30 keeps a decaying tail out of denormals.
        if (std::abs (state) < 1.0e-30f)
            state = 0.0f;
        return state;
    }
    using AudioComponent::process;

    void reset() noexcept { state = 0.0f; }

    float state = 0.0f;
    // 0 passes input straight through, and values nearer 1 follow more slowly.
    float coefficient = 0.0f;
    double timeMs = 0.0;
};

} // namespace corvane
