/*
 * Runs a bank of peaking biquads in series and maps 0 … 1 ratios onto their gain and frequency.
 * Construction spreads the bands over the spectrum at 0 dB, and createParameters registers three
 * host parameters per band and records their IDs. process marks the memories non-empty, and the
 * silence and quiet-tail methods read the filters' memories to decide when processing may stop.
 */
#include "MultiEQ.h"

#include "corvane_lib/parameters/PluginState.h"

MultiEQ::MultiEQ (int bandsInUse) : numBands (juce::jlimit (0, maxBands, bandsInUse))
{
    for (int b = 0; b < numBands; ++b)
    {
        auto& f = filters[(size_t) b];
        f.setType (Biquad::peaking);
        // Ratio 0.1 + 0.3·b on the three-decade scale from 20 Hz: band 0 ≈ 40 Hz, band 1 ≈ 317 Hz,
        // band 2 ≈ 2.5 kHz.
        f.setFrequency (std::pow (10.0, std::log10 (20.0) + 3.0 * (0.1 + 0.3 * b)));
        setGainAsRatio (b, 0.5f);
    }
    // Called after frequency and gain are set, so the first coefficients already use them.
    setSampleRate (eqSampleRate);
}

void MultiEQ::createParameters (corvane::PluginState& state)
{
    pluginState = &state;
    for (int n = 1; n <= numBands; ++n)
    {
        const juce::String number (n);
        BandIds ids { prefix + "-freq" + number, prefix + "-gain" + number, prefix + "Bandwidth" + number };
        // Normalised defaults of 0.2, about 0.467 and about 0.733 for bands 1 to 3.
        const float frequencyDefault = 0.2f + (float) (n - 1) * 0.8f / 3.0f;

        state.addAudioParameter (new corvane::PercentParameter (ids.gain, prefix + " Gain " + number, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f));
        state.addAudioParameter (new corvane::PercentParameter (ids.frequency, prefix + " Freq " + number, frequencyDefault, 0.0f, 1.0f, 0.0f, 1.0f));
        // The bandwidth default of 0.5 lies in 0.1 … 3, and the parameter's display name is its
        // ID.
        state.addAudioParameter (new corvane::PercentParameter (ids.bandwidth, ids.bandwidth, 0.5f, 0.1f, 3.0f, 0.0f, 1.0f));
        bandIds.add (ids);
    }
}

void MultiEQ::process (float* left, float* right, int numSamples)
{
    // A null right channel is passed on; only a missing left channel or an empty block is skipped.
    if (left == nullptr || numSamples <= 0)
        return;
    memoriesEmpty = false;
    Biquad::processInSeries (filters.data(), numBands, left, right, numSamples);
}

bool MultiEQ::skipSilence (int) noexcept
{
    // Empty memories stay empty on silence, so once seen empty they need no second look until a
    // block is processed; that block recomputes the coefficients too.
    if (! memoriesEmpty)
    {
        memoriesEmpty = true;
        for (int b = 0; b < numBands; ++b)
            memoriesEmpty &= filters[(size_t) b].isEmpty();
    }
    return memoriesEmpty;
}

bool MultiEQ::holdsOnlyQuietTail (int) const noexcept
{
    // With no bands at all, this counts as a quiet tail.
    for (int b = 0; b < numBands; ++b)
        if (! filters[(size_t) b].isUnder (quietFloor))
            return false;
    return true;
}

void MultiEQ::endQuietTail() noexcept
{
    for (int b = 0; b < numBands; ++b)
        filters[(size_t) b].clear();
    memoriesEmpty = true;
}

void MultiEQ::process (juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels();
    if (channels < 1 || buffer.getNumSamples() <= 0)
        return;
    // Marks the buffer as holding audio, since the filters write into it.
    buffer.setNotClear();
    process (buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr, buffer.getNumSamples());
}

void MultiEQ::setSampleRate (double newSampleRate)
{
    // A rejected rate leaves the rate and the coefficients as they were.
    if (! isUsableRate (newSampleRate))
        return;
    AudioComponent::setSampleRate (newSampleRate);
    eqSampleRate = newSampleRate;
    // All maxBands filters take the rate, not only the bands in use.
    for (auto& f : filters)
    {
        f.setSampleRate (newSampleRate);
        f.updateCoefficents();
    }
}

void MultiEQ::setGainAsRatio (int band, float ratio) noexcept
{
    if (! isBand (band) || ! std::isfinite (ratio))
        return;
    // Ratio 0.5 gives −18 + 36 × 0.5 = 0 dB; out-of-range ratios are clamped, and non-finite ones
    // are ignored.
    filters[(size_t) band].setGainDb (minGainDb + (maxGainDb - minGainDb) * juce::jlimit (0.0, 1.0, (double) ratio));
}

double MultiEQ::ratioToFrequency (double ratio) const noexcept
{
    const double lo = std::log10 (minFrequency), hi = std::log10 (maxFrequency);
    return std::pow (10.0, lo + (hi - lo) * juce::jlimit (0.0, 1.0, ratio));
}

void MultiEQ::setFrequencyAsRatio (int band, float ratio) noexcept
{
    if (isBand (band) && std::isfinite (ratio))
        filters[(size_t) band].setFrequency (ratioToFrequency (ratio));
}

void MultiEQ::setBandwidth (int band, float q) noexcept
{
    if (isBand (band) && std::isfinite (q) && q > 0.0f)
        filters[(size_t) band].setQ (q);
}

void MultiEQ::reset() noexcept
{
    for (auto& f : filters)
        f.clear();
}
