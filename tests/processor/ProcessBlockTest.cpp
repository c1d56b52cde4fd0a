/*
 * Checks what the processor tells a host about itself and what processBlock does with audio, MIDI,
 * rate changes and block sizes. It also checks the master gain's dB text, tempo reports from the
 * play head, and the LevelMeter's windowing and release. Each test drives the fixture's processor
 * directly and pumps messages wherever the result arrives through the message loop.
 */
#include "support/ProcessorFixture.h"

#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/processor/LevelMeter.h"

using testsupport::ProcessorTest;

namespace
{
// Stops at the first sample that is NaN, infinite or larger than limit in magnitude; with a limit
// of 0, every sample must be zero.
bool allFiniteAndBelow (const juce::AudioBuffer<float>& buffer, float limit)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto v = buffer.getSample (c, i);
            if (! std::isfinite (v) || std::abs (v) > limit)
                return false;
        }
    return true;
}
} // namespace

class ProcessBlock : public ProcessorTest {};

TEST_F (ProcessBlock, HostFacingAnswers)
{
    EXPECT_EQ (processor->getName(), "Corvane Thumpvault");
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getOutputChannelName (1), "2");
    EXPECT_EQ (processor->getBusCount (true), 0) << "an instrument with an audio input is not one to every host";
    EXPECT_EQ (processor->getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);

    auto layout = processor->getBusesLayout();
    // Swapping the stereo output for mono must be refused.
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (processor->checkBusesLayoutSupported (layout)) << "the output is stereo only";
}

TEST_F (ProcessBlock, InputIsDiscardedAndEveryBlockSizeWorks)
{
    // The sizes include 0 and 1, and also 4096, 4097 and 10000, all above the 512 announced to
    // prepareToPlay.
    const int sizes[] = { 0, 1, 7, 512, 4096, 4097, 10000 };
    auto loudInput = [] (int size)
    {
        // The input is filled with 3.0, far above both limits, so any input left in the output
        // fails the check.
        juce::AudioBuffer<float> buffer (2, size);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < size; ++i)
                buffer.setSample (c, i, 3.0f);
        return buffer;
    };

    for (double rate : { 22050.0, 44100.0, 192000.0 })
    {
        // A new instance for each rate, so notes from the previous rate do not sound into the
        // silent pass.
        auto fresh = std::make_unique<ThumpvaultAudioProcessor>();
        fresh->prepareToPlay (rate, 512);
        for (int size : sizes)
        {
            auto buffer = loudInput (size);
            juce::MidiBuffer midi;
            fresh->processBlock (buffer, midi);
            // With no MIDI the output must be exact silence, because the input is thrown away.
            EXPECT_TRUE (allFiniteAndBelow (buffer, 0.0f)) << "input is discarded; rate " << rate << " size " << size;
        }

        for (int size : sizes)
        {
            auto buffer = loudInput (size);
            juce::MidiBuffer midi;
            // A full-velocity note at offset 0 in every block, including the zero-length one.
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 0);
            fresh->processBlock (buffer, midi);
            EXPECT_TRUE (allFiniteAndBelow (buffer, 0.9998999834060669f)) << "rate " << rate << " size " << size;
            // The MIDI buffer is empty after the call, so the incoming events are not passed
            // through.
            EXPECT_TRUE (midi.isEmpty()) << "the processor produces no MIDI";
        }
    }
}

TEST_F (ProcessBlock, MasterGainFollowsItsParameterInDecibels)
{
    auto& gain = state().getParameter (MASTER_GAIN);
    // normalise turns dB into the parameter's 0 to 1 range, and the text reads back with a sign
    // and two decimals.
    gain.setValue (gain.normalise (0.0f));
    EXPECT_EQ (gain.getCurrentValueAsText(), "+0.00 dB");
    gain.setValue (gain.normalise (-24.0f));
    EXPECT_EQ (gain.getCurrentValueAsText(), "-24.00 dB");
}

TEST_F (ProcessBlock, TempoFromThePlayHeadReachesListenersOnlyWhenItChanges)
{
    // Every call reports 140 BPM in 7/8, so the second block sees no change.
    struct FixedPlayHead : juce::AudioPlayHead
    {
        double bpm = 140.0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setTimeSignature (TimeSignature { 7, 8 });
            return info;
        }
    } playHead;

    struct Listener : corvane::BPMAndTimeSignature::Listener
    {
        int calls = 0;
        double bpm = 0;
        int numerator = 0, denominator = 0;
        void BPMOrTimeSigChanged (double b, int n, int d) override { ++calls; bpm = b; numerator = n; denominator = d; }
    } listener;

    state().tempo.addListener (&listener);
    processor->setPlayHead (&playHead);
    // The play head is attached before prepareToPlay and before the first block reads it.
    processor->prepareToPlay (48000, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    // The listener is called through the message loop, so its counters are read only after
    // pumping.
    testsupport::pumpMessages (400);

    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (listener.bpm, 140.0);
    EXPECT_EQ (listener.numerator, 7);
    EXPECT_EQ (listener.denominator, 8);

    processor->processBlock (buffer, midi);
    testsupport::pumpMessages (400);
    EXPECT_EQ (listener.calls, 1) << "same tempo, no new message";

    // The play head is a local of this test, so it is detached before the test ends and the
    // fixture's processor cannot reach it afterwards.
    processor->setPlayHead (nullptr);
    state().tempo.removeListener (&listener);
}

TEST (LevelMeterTest, HandsAFullWindowToTheTimerAndFallsByTheReleaseFactor)
{
    struct Listener : corvane::LevelMeter::Listener
    {
        std::vector<std::pair<float, float>> peaks;
        void updateLevelMetersUI (float l, float r) override { peaks.emplace_back (l, r); }
    } listener;

    corvane::LevelMeter meter ("Meter", 24, 256);
    meter.addListener (&listener);

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    // A peak is the absolute value: -0.5 on the left reads as 0.5.
    block.setSample (0, 10, -0.5f);
    block.setSample (1, 20, 0.25f);

    meter.feed (block, 256);
    meter.timerCallback();
    EXPECT_TRUE (listener.peaks.empty()) << "the window is handed over only when the next sample arrives";

    block.clear();
    // A single silent sample after the 256 completes the window, so the timer hands over 0.5 and
    // 0.25.
    meter.feed (block, 1);
    meter.timerCallback();
    ASSERT_EQ (listener.peaks.size(), 1u);
    EXPECT_FLOAT_EQ (listener.peaks[0].first, 0.5f);
    EXPECT_FLOAT_EQ (listener.peaks[0].second, 0.25f);

    meter.feed (block, 256);
    meter.timerCallback();
    ASSERT_EQ (listener.peaks.size(), 2u);
    // A fully silent window lets the left peak fall to 0.5 times the release constant.
    EXPECT_NEAR (listener.peaks[1].first, 0.5f * 0.12459949694113394f, 1.0e-6f);

    juce::AudioBuffer<float> mono (1, 257);
    mono.clear();
    mono.setSample (0, 3, 0.75f);
    // A 257-sample mono block fills both meter channels; 0.75 at sample 3 shows up on the right
    // channel as well.
    meter.feed (mono, 257);
    meter.timerCallback();
    ASSERT_EQ (listener.peaks.size(), 3u);
    EXPECT_FLOAT_EQ (listener.peaks[2].second, 0.75f) << "a mono block feeds both meter channels";
    meter.removeListener (&listener);
}
