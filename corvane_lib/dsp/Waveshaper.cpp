#include "Waveshaper.h"

#include "FastMath.h"
#include "ModulationMatrix.h"
#include "VectorClones.h"

namespace corvane
{
namespace
{
// A drive this close to 0 makes atan (k x) ÷ atan (k) a 0 ÷ 0: such a sample passes unchanged.
constexpr float zeroDrive = 1.0e-6f;
} // namespace

void Waveshaper::process (float* left, float* right, int numSamples)
{
    const float a = amount.load (std::memory_order_relaxed);
    if (a <= 1.0f || left == nullptr || right == nullptr || numSamples <= 0)
        return;

    drive.setTargetValue (a);
    const ModulationInput m (modulationMatrix, destination);
    for (int start = 0; start < numSamples; start += chunk)
        processChunk (left + start, right + start, juce::jmin (chunk, numSamples - start), m, start);
}

CORVANE_VECTOR_CLONES void Waveshaper::processChunk (float* left, float* right, int n, const ModulationInput& m, int offset) noexcept
{
    // Per sample: the drive, and one gain that folds the stage scale and atan (k)'s reciprocal.
    // The ramp steps sample by sample; the rest runs as vector passes.
    float k[chunk], gain[chunk], dryLeft[chunk], dryRight[chunk];
    m.copyTo (k, offset, n);
    if (drive.isSmoothing())
        for (int i = 0; i < n; ++i)
            k[i] = drive.getNextValue() + 4.0f * k[i];
    else
    {
        const float held = drive.getTargetValue();
        for (int i = 0; i < n; ++i)
            k[i] = held + 4.0f * k[i];
    }
    int undriven = 0;
    for (int i = 0; i < n; ++i)
    {
        // The shaping is symmetric in k; the stage gain is taken on its size so that negative
        // modulation cannot drive the denominator through zero.
        const float g = 1.0f / juce::jmin (0.32f * std::abs (k[i]) + 1.0f, 8.0f);
        gain[i] = g / fastAtan (k[i]);
        undriven += std::abs (k[i]) > zeroDrive ? 0 : 1;
    }
    const bool anyUndriven = undriven > 0;
    if (anyUndriven)
    {
        std::copy (left, left + n, dryLeft);
        std::copy (right, right + n, dryRight);
    }

    // Stage by stage over the whole chunk: samples do not depend on each other, so each pass
    // vectorises.
    const int stages = juce::jlimit (0, 64, numStages);
    for (int s = 0; s < stages; ++s)
    {
        const float sign = (alternatePolarity && (s % 2) == 0) ? -1.0f : 1.0f;
        for (int i = 0; i < n; ++i)
        {
            left[i] = sign * gain[i] * fastAtan (k[i] * left[i]);
            right[i] = sign * gain[i] * fastAtan (k[i] * right[i]);
        }
    }

    if (anyUndriven)
        for (int i = 0; i < n; ++i)
            if (! (std::abs (k[i]) > zeroDrive))
            {
                left[i] = dryLeft[i];
                right[i] = dryRight[i];
            }
}

bool Waveshaper::passesUnchanged (int) noexcept
{
    return amount.load (std::memory_order_relaxed) <= 1.0f;
}

bool Waveshaper::skipSilence (int numSamples) noexcept
{
    // Below an amount of 1 processing leaves the ramp where it is, so skipping does too.
    const float a = amount.load (std::memory_order_relaxed);
    if (a > 1.0f)
    {
        drive.setTargetValue (a);
        advanceDrive (numSamples);
    }
    return true;
}

} // namespace corvane
