/*
 * Measures audio levels in windows of bufferSize samples. feed() writes absolute sample values
 * into writeBuffer on the audio thread, and when a window is full it copies it into displayBuffer
 * and sets ready, but only if the timer has taken the previous window. timerCallback() then passes
 * each channel's peak through its follower and reads the RMS directly, reports both to the
 * listeners, and clears ready so that feed() may hand over the next window.
 */
#include "LevelMeter.h"

namespace corvane
{
float LevelMeter::PeakFollower::follow (float peak)
{
    const auto coefficient = value < peak ? attack : release;
    // Moves value toward peak by the share (1 - coefficient) of the gap: with attack 0 a rise
    // lands on the peak at once, while a fall from 1.0 to 0 with a coefficient of 0.5 gives 0.5.
    value = peak + (value - peak) * coefficient;

    if (! decibels)
        return (float) value;
    // Zero reads as -96 dB; a level of 0.1 gives -20 dB.
    return value > 0.0 ? (float) (20.0 * std::log10 (value)) : -96.0f;
}

LevelMeter::LevelMeter (const juce::String& meterName, int refreshRateHz, int windowSize, bool showPeak, bool showRms)
    : name (meterName),
      rateHz (refreshRateHz),
      peakEnabled (showPeak),
      rmsEnabled (showRms),
      bufferSize (juce::jmax (1, windowSize)),
      displayBuffer (2, bufferSize),
      writeBuffer (2, bufferSize)
{
    displayBuffer.clear();
    writeBuffer.clear();
}

LevelMeter::~LevelMeter()
{
    stopTimer();
}

void LevelMeter::feed (const juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    const auto channels = block.getNumChannels();
    if (channels != 1 && channels != 2)
        return;

    const auto* left = block.getReadPointer (0);
    const auto* right = block.getReadPointer (channels - 1);

    for (int i = 0; i < numSamples; ++i)
    {
        if (writeIndex >= bufferSize)
        {
            // While the timer still holds the last window, this full one is not handed over and is
            // written over from the start.
            if (! ready.load (std::memory_order_acquire))
            {
                displayBuffer.makeCopyOf (writeBuffer, true);
                ready.store (true, std::memory_order_release);
            }
            writeIndex = 0;
        }

        writeBuffer.setSample (0, writeIndex, std::abs (left[i]));
        writeBuffer.setSample (1, writeIndex, std::abs (right[i]));
        ++writeIndex;
    }
}

void LevelMeter::timerCallback()
{
    if (! ready.load (std::memory_order_acquire))
        return;

    if (peakEnabled)
    {
        const auto l = followers[0].follow (displayBuffer.getMagnitude (0, 0, bufferSize));
        const auto r = followers[1].follow (displayBuffer.getMagnitude (1, 0, bufferSize));
        for (int i = listeners.size(); --i >= 0;)
            listeners.getUnchecked (i)->updateLevelMetersUI (l, r);
    }

    if (rmsEnabled)
    {
        const auto l = displayBuffer.getRMSLevel (0, 0, bufferSize);
        const auto r = displayBuffer.getNumChannels() > 1 ? displayBuffer.getRMSLevel (1, 0, bufferSize) : 0.0f;
        for (int i = listeners.size(); --i >= 0;)
            listeners.getUnchecked (i)->updateLevelMetersUIRMS (l, r);
    }

    // Cleared only after both readings, so feed() cannot replace displayBuffer while it is being
    // read.
    ready.store (false, std::memory_order_release);
}

} // namespace corvane
