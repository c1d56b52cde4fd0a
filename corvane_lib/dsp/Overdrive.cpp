#include "Overdrive.h"

#include "FastMath.h"
#include "ModulationMatrix.h"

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

    for (int i = 0; i < numSamples; ++i)
    {
        const float c = drive.getNextValue() + 4.0f * m[i];
        if (c > 1.0f)
        {
            left[i] = fastTanh (c * left[i]);
            right[i] = fastTanh (c * right[i]);
        }
    }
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
