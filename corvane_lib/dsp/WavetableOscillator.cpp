#include "WavetableOscillator.h"

namespace corvane
{
WavetableOscillator::WavetableOscillator()
{
    outputGain.reset (rateForIncrement, 0.05);
    outputGain.setCurrentAndTargetValue (1.0f);
}

void WavetableOscillator::setSampleRate (double newSampleRate)
{
    if (! isUsableRate (newSampleRate))
        return;

    Oscillator::setSampleRate (newSampleRate);
    outputGain.reset (newSampleRate, 0.05);
}

void WavetableOscillator::setWavetable (Wavetable* newTable)
{
    table.store (newTable);
    lastIndex = newTable != nullptr ? newTable->getLength() - 1 : -1;
}

void WavetableOscillator::setMatrixOutput (float* target, const float* amount) noexcept
{
    matrixTarget = target;
    matrixAmount = amount;
    matrixEnabled = target != nullptr;
}

void WavetableOscillator::setOutputGain (float gain) noexcept
{
    if (std::isfinite (gain))
        outputGain.setTargetValue (gain);
}

WavetableOscillator::BlockRead::BlockRead (WavetableOscillator& oscillator) noexcept : osc (oscillator)
{
    if (auto* t = osc.table.load())
    {
        reader.emplace (*t);
        osc.heldData = reader->data();
        osc.heldSize = reader->size();
    }
}

WavetableOscillator::BlockRead::~BlockRead()
{
    osc.heldData = nullptr;
    osc.heldSize = 0;
}

bool WavetableOscillator::nextValue (double& value) noexcept
{
    if (heldData != nullptr)
        return readTable (heldData, heldSize, value);

    auto* t = table.load();
    if (t == nullptr)
        return false;

    const Wavetable::Reader reader (*t);
    return readTable (reader.data(), reader.size(), value);
}

void WavetableOscillator::advanceWithoutOutput (int numSamples) noexcept
{
    if (heldData == nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
            process();
        return;
    }

    lastIndex = heldSize - 1;
    if (heldSize < 2 || numSamples <= 0)
        return;
    for (int i = 0; i < numSamples; ++i)
        advancePhase();
    if (outputGain.isSmoothing())
        for (int i = 0; i < numSamples; ++i)
            outputGain.getNextValue();
}

bool WavetableOscillator::readTable (const float* d, int n, double& value) noexcept
{
    lastIndex = n - 1;
    if (n < 2)
        return false;

    advancePhase();

    const double x = phase * n;
    const int i = juce::jmin ((int) x, n - 1);
    const int j = i + 1 < n ? i + 1 : 0;
    const double f = x - i;
    double v = d[i] + ((double) d[j] - d[i]) * f;

    if (std::abs (v) < 1.0e-20)
        v = 0.0;

    value = bipolar ? v : (v + 1.0) * 0.5;
    return true;
}

float WavetableOscillator::process()
{
    double v = 0.0;
    if (! nextValue (v))
        return 0.0f;
    return (float) (v * outputGain.getNextValue());
}

void WavetableOscillator::processToMatrix()
{
    if (! matrixEnabled || matrixTarget == nullptr)
        return;

    double v = 0.0;
    if (! nextValue (v))
    {
        *matrixTarget = 0.0f;
        return;
    }

    float amount = matrixAmount != nullptr ? *matrixAmount : 1.0f;
    if (! std::isfinite (amount))
        amount = 0.0f;
    *matrixTarget = (float) (v * amount * outputGain.getNextValue());
}

} // namespace corvane
