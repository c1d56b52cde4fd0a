#include "LowpassHighpass.h"

#include "corvane_lib/dsp/ModulationMatrix.h"

namespace
{
constexpr float maxCutoff = 20000.0f;
constexpr float minLowpassCutoff = 20.0f;
constexpr float minHighpassCutoff = 1.0f;
} // namespace

LowpassHighpass::LowpassHighpass()
{
    setSampleRate (sampleRate);
}

float LowpassHighpass::cutoffModulationHz (float m) noexcept
{
    constexpr float noteZeroHz = 8.1757989156f; // 440 · 2^−5.75
    return 440.0f * std::exp2 (11.25f * m - 5.75f) - noteZeroHz;
}

void LowpassHighpass::setSampleRate (double newSampleRate)
{
    if (! isUsableRate (newSampleRate))
        return;

    AudioComponent::setSampleRate (newSampleRate);
    const juce::dsp::ProcessSpec spec { newSampleRate, 4096, 2 };
    for (auto* ladder : { &lowpass, &highpass })
    {
        ladder->prepare (spec);
        ladder->setDrive (1.0f);
        ladder->setEnabled (true);
    }
    lowpass.setMode (juce::dsp::LadderFilterMode::LPF24);
    highpass.setMode (juce::dsp::LadderFilterMode::HPF24);

    // Start from the current settings rather than gliding from the ladders' own defaults.
    lowpassApplied = {};
    highpassApplied = {};
    apply (lowpass, lowpassApplied, lowpassCutoff.load(), lowpassResonance.load());
    apply (highpass, highpassApplied, highpassCutoff.load(), highpassResonance.load());
    lowpass.reset();
    highpass.reset();
}

void LowpassHighpass::setLowpassCutoff (float hz) noexcept
{
    if (std::isfinite (hz))
        lowpassCutoff.store (juce::jlimit (minLowpassCutoff, maxCutoff, hz));
}

void LowpassHighpass::setHighpassCutoff (float hz) noexcept
{
    if (std::isfinite (hz))
        highpassCutoff.store (juce::jlimit (minHighpassCutoff, maxCutoff, hz));
}

void LowpassHighpass::setLowpassResonance (float amount) noexcept
{
    if (std::isfinite (amount))
        lowpassResonance.store (juce::jlimit (0.0f, maxResonance, maxResonance * amount));
}

void LowpassHighpass::setHighpassResonance (float amount) noexcept
{
    if (std::isfinite (amount))
        highpassResonance.store (juce::jlimit (0.0f, maxResonance, maxResonance * amount));
}

void LowpassHighpass::reset() noexcept
{
    lowpass.reset();
    highpass.reset();
}

void LowpassHighpass::apply (Ladder& ladder, Applied& applied, float cutoff, float resonance) noexcept
{
    // Only a new value restarts the ladder's glide (and costs its exponential).
    if (cutoff != applied.cutoff)
    {
        applied.cutoff = cutoff;
        ladder.setCutoffFrequencyHz (cutoff);
    }
    if (resonance != applied.resonance)
    {
        applied.resonance = resonance;
        ladder.setResonance (resonance);
    }
}

void LowpassHighpass::process (float* left, float* right, int numSamples)
{
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    const corvane::ModulationInput mLowCut (modulationMatrix, lowpassCutoffDestination);
    const corvane::ModulationInput mHighCut (modulationMatrix, highpassCutoffDestination);
    const corvane::ModulationInput mLowRes (modulationMatrix, lowpassResonanceDestination);
    const corvane::ModulationInput mHighRes (modulationMatrix, highpassResonanceDestination);

    const float lowCut = lowpassCutoff.load (std::memory_order_relaxed);
    const float highCut = highpassCutoff.load (std::memory_order_relaxed);
    const float lowRes = lowpassResonance.load (std::memory_order_relaxed);
    const float highRes = highpassResonance.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
    {
        const float lc = mLowCut.isActive() ? juce::jlimit (minLowpassCutoff, maxCutoff, lowCut + cutoffModulationHz (mLowCut[i])) : lowCut;
        const float hc = mHighCut.isActive() ? juce::jlimit (minHighpassCutoff, maxCutoff, highCut + cutoffModulationHz (mHighCut[i])) : highCut;
        const float lr = mLowRes.isActive() ? juce::jlimit (0.0f, maxResonance, lowRes + mLowRes[i]) : lowRes;
        const float hr = mHighRes.isActive() ? juce::jlimit (0.0f, maxResonance, highRes + mHighRes[i]) : highRes;

        apply (lowpass, lowpassApplied, lc, lr);
        apply (highpass, highpassApplied, hc, hr);

        lowpass.updateSmoothers();
        highpass.updateSmoothers();

        left[i] = lowpass.processSample (left[i], 0);
        right[i] = lowpass.processSample (right[i], 1);
        left[i] = highpass.processSample (left[i], 0);
        right[i] = highpass.processSample (right[i], 1);
    }
}
