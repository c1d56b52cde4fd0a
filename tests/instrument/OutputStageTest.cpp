/*
 * Tests the instrument's output path by replacing renderVoice with a fixed 80 Hz test signal and
 * checking what processBlock delivers. SignalProcessor adds its signal to each slice and keeps a
 * sample position across calls, so the tone stays continuous between blocks. The fixture gives
 * each test a fresh content folder, deletes it afterwards, and sets parameters by their ranged
 * values. The tests cover several cases: extreme, square and non-finite input stays finite and
 * under a fixed ceiling at many rates and block sizes; overs are limited near the ceiling; quiet
 * input passes at the master gain; and mono buffers are limited too.
 */
#include "support/ProcessorFixture.h"

#include "ThumpvaultIdentifiers.h"

namespace
{
constexpr double pi = 3.14159265358979323846;

/** The instrument with a stand-in voice that plays a fixed test signal into every slice. */
class SignalProcessor : public ThumpvaultAudioProcessor
{
public:
    // overs is an 8× sine, about 18 dB over full scale. fullScaleSquare is ±1. garbage mixes
    // infinities, NaNs and 1e30-scaled samples. quietSine has a peak of 0.1.
    enum class Signal { overs, fullScaleSquare, garbage, quietSine };
    Signal signal = Signal::overs;
    double rate = 44100.0;

protected:
    // The signal is added to whatever the slice already holds, starting at start. The right
    // channel receives it inverted.
    void renderVoice (juce::AudioBuffer<float>& block, juce::MidiBuffer&, int start, int numSamples) override
    {
        float* left = block.getWritePointer (0, start);
        // For a mono buffer there is no right channel, so only the left is written.
        float* right = block.getNumChannels() > 1 ? block.getWritePointer (1, start) : nullptr;
        for (int i = 0; i < numSamples; ++i, ++position)
        {
            const double s = std::sin (2.0 * pi * 80.0 * (double) position / rate);
            float v = 0.0f;
            switch (signal)
            {
                case Signal::overs: v = (float) (8.0 * s); break;
                case Signal::fullScaleSquare: v = s >= 0.0 ? 1.0f : -1.0f; break;
                case Signal::quietSine: v = (float) (0.1 * s); break;
                case Signal::garbage:
                    // The test for 7 comes first, so a position divisible by both 7 and 5, such as
                    // 35, gives infinity rather than NaN.
                    v = position % 7 == 0 ? std::numeric_limits<float>::infinity()
                      : position % 5 == 0 ? std::nanf ("") : (float) (1.0e30 * s);
                    break;
            }
            left[i] += v;
            if (right != nullptr)
                right[i] -= v;
        }
    }

private:
    // The position is never reset, so the 80 Hz phase continues from one slice and block to the
    // next.
    juce::int64 position = 0;
};

class OutputStage : public ::testing::Test
{
protected:
    void SetUp() override { folder = testsupport::useFreshContentFolder(); }
    void TearDown() override { folder.deleteRecursively(); }

    static void set (SignalProcessor& p, const juce::String& id, float ranged)
    {
        auto& param = p.pluginState.getParameter (id);
        // normalise maps the ranged value, for example 3 dB of master gain, onto the 0 to 1 range
        // that setValue expects.
        param.setValue (param.normalise (ranged));
    }

    juce::File folder;
};
} // namespace

TEST_F (OutputStage, NothingLeavesOutsideTheClampAtAnyRateOrBlockSize)
{
    using Signal = SignalProcessor::Signal;
    for (auto signal : { Signal::overs, Signal::fullScaleSquare, Signal::garbage })
        for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            SignalProcessor p;
            p.signal = signal;
            p.rate = rate;
            // Master gain, overdrive and makeup are pushed high, and every effect stage is
            // switched on, so the clamp is tested behind the loudest chain.
            set (p, MASTER_GAIN, 3.0f);
            for (auto id : { AMP_ON, COMP_ON, EQ_ON, CHORUS_ON, LOWPASSHIGHPASS_ON })
                set (p, id, 1.0f);
            set (p, OVERDRIVE_AMT, 4.0f);
            set (p, COMP_MAKEUP, 24.0f);
            p.prepareToPlay (rate, 512);

            float peak = 0.0f;
            bool finite = true;
            // The block sizes include 0 and sizes above the 512 given to prepareToPlay, and all of
            // them run through the same prepared processor.
            for (int size : { 0, 1, 17, 512, 4096, 5000 })
            {
                juce::AudioBuffer<float> buffer (2, size);
                juce::MidiBuffer midi;
                p.processBlock (buffer, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < size; ++i)
                    {
                        // finite and peak accumulate over every block, so one bad sample anywhere
                        // fails the case.
                        finite = finite && std::isfinite (buffer.getSample (c, i));
                        peak = std::max (peak, std::abs (buffer.getSample (c, i)));
                    }
            }
            EXPECT_TRUE (finite) << "signal " << (int) signal << " at " << rate;
            EXPECT_LE (peak, 0.9998999834060669f) << "signal " << (int) signal << " at " << rate;
        }
}

TEST_F (OutputStage, LimiterHoldsOversNearItsCeilingAfterTheMasterGain)
{
    SignalProcessor p;
    p.signal = SignalProcessor::Signal::overs;
    p.rate = 48000.0;
    set (p, AMP_ON, 0.0f);
    set (p, MASTER_GAIN, 0.0f);
    // With the amp off and master gain at 0 dB, the overs reach the limiter unchanged.
    p.prepareToPlay (48000.0, 480);

    juce::AudioBuffer<float> buffer (2, 48000);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    // A second one-second block is measured, so the limiter has settled on the overs.
    p.processBlock (buffer, midi);
    const auto peakDb = 20.0 * std::log10 (buffer.getMagnitude (0, 0, 48000));
    EXPECT_GT (peakDb, -0.5) << "an 18 dB over is limited, not crushed: " << peakDb;
    // The peak must sit between −0.5 and −0.1 dB: high enough to show limiting rather than
    // crushing, and low enough to show the limiter held it before the final clamp.
    EXPECT_LT (peakDb, -0.1) << "held by the limiter, not just the final clamp";
}

TEST_F (OutputStage, QuietSignalsPassAtTheMasterGain)
{
    SignalProcessor p;
    p.signal = SignalProcessor::Signal::quietSine;
    p.rate = 48000.0;
    set (p, MASTER_GAIN, -6.0f);
    p.prepareToPlay (48000.0, 480);

    juce::AudioBuffer<float> buffer (2, 48000);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    // Only the second half of the second is measured, and its peak is taken relative to the input
    // peak of 0.1.
    const auto gainDb = 20.0 * std::log10 (buffer.getMagnitude (0, 24000, 24000) / 0.1);
    EXPECT_NEAR (gainDb, -6.0, 0.05) << "the default amp and the limiter below its ceiling are transparent";
}

TEST_F (OutputStage, MonoBuffersAreLimitedToo)
{
    SignalProcessor p;
    p.signal = SignalProcessor::Signal::overs;
    p.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (1, 4096);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_LE (buffer.getMagnitude (0, 0, 4096), 0.9998999834060669f);
    // A mono buffer must also stay under the ceiling, and must still carry a strong signal above
    // 0.5, not silence.
    EXPECT_GT (buffer.getMagnitude (0, 0, 4096), 0.5f);
}
