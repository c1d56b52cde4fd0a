#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace corvane
{
/** Peak and RMS meter: the audio thread fills windows, a message-thread timer reports them.
    The only hand-over between the two is the atomic ready flag. */
class LevelMeter : public juce::Timer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void updateLevelMetersUI (float /*left*/, float /*right*/) {}
        virtual void updateLevelMetersUIRMS (float /*left*/, float /*right*/) {}
    };

    struct PeakFollower
    {
        double attack = 0.0;
        double release = 0.12459949694113394;
        double value = 0.0;
        bool decibels = false;

        float follow (float peak);
    };

    LevelMeter (const juce::String& meterName, int refreshRateHz, int windowSize,
                bool showPeak = true, bool showRms = false);
    ~LevelMeter() override;

    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeAllInstancesOf (l); }

    /** Audio thread: feeds absolute sample values; one channel feeds both meter channels. */
    void feed (const juce::AudioBuffer<float>& block, int numSamples) noexcept;

    void timerCallback() override;

    const juce::String name;
    const int rateHz;
    const bool peakEnabled;
    const bool rmsEnabled;
    const int bufferSize;

private:
    juce::Array<Listener*> listeners;
    PeakFollower followers[2];
    juce::AudioBuffer<float> displayBuffer;
    juce::AudioBuffer<float> writeBuffer;
    int writeIndex = 0;
    std::atomic<bool> ready { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

} // namespace corvane
