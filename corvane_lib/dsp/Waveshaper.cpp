#include "Waveshaper.h"

#include "ModulationMatrix.h"

namespace corvane
{
namespace
{
// A drive this close to 0 makes atan (k x) ÷ atan (k) a 0 ÷ 0: such a sample passes unchanged.
constexpr float zeroDrive = 1.0e-6f;
} // namespace

Waveshaper::Waveshaper()
{
    drive.reset (sampleRate, rampSeconds);
    drive.setCurrentAndTargetValue (1.0f);
}

void Waveshaper::setAmount (float newAmount) noexcept
{
    if (std::isfinite (newAmount))
        amount.store (newAmount, std::memory_order_relaxed);
}

void Waveshaper::setSampleRate (double newSampleRate)
{
    AudioComponent::setSampleRate (newSampleRate);
    const auto target = drive.getTargetValue();
    drive.reset (sampleRate, rampSeconds);
    drive.setCurrentAndTargetValue (target);
}

void Waveshaper::process (float* left, float* right, int numSamples)
{
    const float a = amount.load (std::memory_order_relaxed);
    if (a <= 1.0f || left == nullptr || right == nullptr || numSamples <= 0)
        return;

    drive.setTargetValue (a);
    const ModulationInput m (modulationMatrix, destination);
    const int stages = juce::jlimit (0, 64, numStages);

    for (int i = 0; i < numSamples; ++i)
    {
        const float k = drive.getNextValue() + 4.0f * m[i];
        if (! (std::abs (k) > zeroDrive))
            continue;

        // The shaping is symmetric in k; the stage gain is taken on its size so that negative
        // modulation cannot drive the denominator through zero.
        const double g = 1.0 / juce::jmin (0.32 * (double) std::abs (k) + 1.0, 8.0);
        const double norm = 1.0 / (double) std::atan (k);

        float l = left[i], r = right[i];
        for (int s = 0; s < stages; ++s)
        {
            const double gs = (alternatePolarity && (s % 2) == 0) ? -g : g;
            l = (float) (gs * (double) std::atan (k * l) * norm);
            r = (float) (gs * (double) std::atan (k * r) * norm);
        }
        left[i] = l;
        right[i] = r;
    }
}

} // namespace corvane
