#include "Overdrive.h"

#include "FastMath.h"
#include "ModulationMatrix.h"
#include "VectorClones.h"

namespace corvane
{
void Overdrive::pickUpAmount() noexcept
{
    drive.setTargetValue (amount.load (std::memory_order_relaxed));
}

float Overdrive::process (float x)
{
    pickUpAmount();
    const float a = drive.getNextValue() + offset;
    return a > 1.0f ? fastTanh (a * x) : x;
}

void Overdrive::process (float* left, float* right, int numSamples)
{
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    // At its lowest amount, settled and unmodulated, no sample would change.
    if (passesUnchanged (numSamples))
        return;
    const ModulationInput m (modulationMatrix, destination);

    // The ramp steps sample by sample; the shaping, free of state, then runs as one vector pass.
    constexpr int chunk = 256;
    float c[chunk];
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = juce::jmin (chunk, numSamples - start);
        for (int i = 0; i < n; ++i)
            c[i] = drive.getNextValue() + 4.0f * m[start + i];
        shape (left + start, right + start, c, n);
    }
}

CORVANE_VECTOR_CLONES void Overdrive::shape (float* __restrict x, const float* __restrict c, int n) noexcept
{
    // Both sides of the choice are worked out, so the loop needs no branch.
    for (int i = 0; i < n; ++i)
    {
        const float driven = vectorTanh (c[i] * x[i]);
        x[i] = c[i] > 1.0f ? driven : x[i];
    }
}

void Overdrive::shape (float* left, float* right, const float* c, int n) noexcept
{
    shape (left, c, n);
    shape (right, c, n);
}

bool Overdrive::passesUnchanged (int) noexcept
{
    // Skipping would only move a ramp that is not moving.
    pickUpAmount();
    return ! ModulationInput (modulationMatrix, destination).isActive() && ! drive.isSmoothing()
           && drive.getTargetValue() <= 1.0f;
}

bool Overdrive::skipSilence (int numSamples) noexcept
{
    pickUpAmount();
    advanceDrive (numSamples);
    return true;
}

} // namespace corvane
