// Properties that must hold for any host behaviour, checked on seeded random input so that a
// failure names the seed that reproduces it.
#include "support/ProcessorFixture.h"

#include "ThumpvaultIdentifiers.h"

#include <cmath>

namespace
{
// Matches the ProcessBlock limit: every output sample must be finite and no larger than this in
// magnitude.
constexpr float ceiling = 0.9998999834060669f;

juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Gives -1 when every sample passes, which is what each assertion here expects.
int firstBadSample (const juce::AudioBuffer<float>& b) { return testsupport::firstBadSample (b, ceiling); }

// Seven equally likely kinds of message on a random channel; pitch wheel appears twice so that its
// extremes, 0 and 16383, come up often.
juce::MidiMessage randomMessage (juce::Random& r)
{
    const int channel = 1 + r.nextInt (16);
    switch (r.nextInt (7))
    {
        case 0:  return juce::MidiMessage::noteOn (channel, r.nextInt (128), (juce::uint8) r.nextInt (128));
        case 1:  return juce::MidiMessage::noteOff (channel, r.nextInt (128), (juce::uint8) r.nextInt (128));
        case 2:  return juce::MidiMessage::pitchWheel (channel, r.nextBool() ? 0 : 16383);
        case 3:  return juce::MidiMessage::pitchWheel (channel, r.nextInt (16384));
        case 4:  return juce::MidiMessage::controllerEvent (channel, r.nextInt (128), r.nextInt (128));
        case 5:  return juce::MidiMessage::channelPressureChange (channel, r.nextInt (128));
        default: return r.nextBool() ? juce::MidiMessage::allNotesOff (channel) : juce::MidiMessage::aftertouchChange (channel, r.nextInt (128), r.nextInt (128));
    }
}

// One 8192-sample block in which note 33 starts at 0 and ends at 6000, so the release falls inside
// the same block.
juce::AudioBuffer<float> renderPhrase (juce::AudioProcessor& p)
{
    juce::AudioBuffer<float> out (2, 8192);
    out.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 33, 1.0f), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 33), 6000);
    p.processBlock (out, midi);
    return out;
}
} // namespace

class Robustness : public testsupport::ProcessorTest {};

TEST_F (Robustness, RandomParametersMidiBlockSizesAndRateChangesGiveFiniteBoundedAudio)
{
    const double rates[] { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    // Each seed fixes the parameters, rates, sizes and messages, so the seed in a failure message
    // replays the run exactly.
    for (int seed = 1; seed <= 12; ++seed)
    {
        juce::Random r (seed);
        ThumpvaultAudioProcessor p;
        testsupport::randomiseParameters (p, seed);
        p.prepareToPlay (rates[r.nextInt (5)], 512);

        for (int block = 0; block < 120; ++block)
        {
            // Hosts change the rate between blocks without a release, and hand over 0- and
            // 1-sample blocks as well as blocks longer than they announced.
            if (r.nextInt (20) == 0)
                p.prepareToPlay (rates[r.nextInt (5)], 1 + r.nextInt (2048));
            // About one block in ten moves a random parameter to a random value between blocks.
            if (r.nextInt (10) == 0)
                p.getParameters()[r.nextInt (p.getParameters().size())]->setValue (r.nextFloat());

            const int sizes[] { 0, 1, 2, 64, 333, 512, 5000 };
            // Sizes run from 0 to 5000, and 5000 is longer than any block size announced in this
            // test.
            const int n = sizes[r.nextInt (7)];
            juce::AudioBuffer<float> buffer (2, n);
            buffer.clear();
            juce::MidiBuffer midi;
            // Adds r.nextInt (6) events, 0 to 5, each at an offset inside the block; an empty
            // block puts them at offset 0.
            for (int e = r.nextInt (6); --e >= 0;)
                midi.addEvent (randomMessage (r), n > 0 ? r.nextInt (n) : 0);

            p.processBlock (buffer, midi);
            // ASSERT stops this test at the first bad block, so the message names the first
            // failure only.
            ASSERT_EQ (firstBadSample (buffer), -1) << "seed " << seed << " block " << block << " size " << n;
        }
    }
}

TEST_F (Robustness, StateRestoredBeforeTheFirstPrepareToPlaySoundsLikeAfterIt)
{
    testsupport::randomiseParameters (*processor, 5);
    // Whatever else the dice chose, the phrase must be heard: sub on, sequencer off.
    for (auto [id, value] : { std::pair (SUB_ON, 1.0f), { SEQUENCER_ON, 0.0f }, { MASTER_GAIN, 1.0f } })
        state().getParameter (id).setValue (value);
    // The source state is taken from a prepared instance with the sub on, the sequencer off and
    // full master gain.
    processor->prepareToPlay (48000.0, 512);
    const auto block = stateOf (*processor);

    // early receives the state before its first prepareToPlay and late receives it after; both
    // must end up with the same parameters and the same audio.
    ThumpvaultAudioProcessor early, late;
    early.setStateInformation (block.getData(), (int) block.getSize());
    early.prepareToPlay (48000.0, 512);
    late.prepareToPlay (48000.0, 512);
    late.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (testsupport::parameterValues (early), testsupport::parameterValues (late));
    const auto a = renderPhrase (early);
    const auto b = renderPhrase (late);
    EXPECT_EQ (firstBadSample (a), -1);
    // The phrase must not be silent, otherwise matching sample for sample would prove nothing.
    EXPECT_GT (a.getMagnitude (0, a.getNumSamples()), 0.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

TEST_F (Robustness, HostStateRestoredIntoASecondInstanceIsWrittenBackByteIdentical)
{
    // A full sound: moved knobs, a pattern and an embedded sample.
    auto& s = state();
    testsupport::randomiseParameters (*processor, 17);
    s.sequencerSteps.addStep (0, 2, 1.5f, false);
    s.sequencerSteps.addStep (5, 9, 0.25f, true);
    const auto wavFile = contentFolder.getChildFile ("Kick.wav");
    {
        // The writer is destroyed when this block ends, so the WAV is complete before loadFileNow
        // reads it: 900 mono samples of a decaying sine, 24-bit at 44.1 kHz.
        juce::AudioBuffer<float> audio (1, 900);
        for (int i = 0; i < 900; ++i)
            audio.setSample (0, i, 0.7f * std::sin ((float) i * 0.03f) * std::exp (-(float) i / 300.0f));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (wavFile.createOutputStream().release(), 44100.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, 900);
    }
    ASSERT_TRUE (processor->wave.loadFileNow (wavFile));

    // The state is written back once from an unprepared second instance and once from a prepared
    // one.
    for (bool prepared : { false, true })
    {
        const auto written = stateOf (*processor);
        ThumpvaultAudioProcessor second;
        if (prepared)
            second.prepareToPlay (44100.0, 256);
        second.setStateInformation (written.getData(), (int) written.getSize());
        const auto back = stateOf (second);
        ASSERT_EQ (back.getSize(), written.getSize()) << "prepared " << prepared;
        // Skips the 8-byte header and the final zero byte to get the XML text, as in the
        // StateBlock layout test.
        const auto backText = juce::String::fromUTF8 ((const char*) back.getData() + 8, (int) back.getSize() - 9);
        const auto writtenText = juce::String::fromUTF8 ((const char*) written.getData() + 8, (int) written.getSize() - 9);
        int at = 0;
        // at ends on the first character that differs, and the failure message shows 80 characters
        // on each side of it.
        while (at < backText.length() && backText[at] == writtenText[at])
            ++at;
        EXPECT_TRUE (back == written) << "prepared " << prepared << ", first difference at " << at << ":\n"
                                      << backText.substring (juce::jmax (0, at - 80), at + 80) << "\n---\n"
                                      << writtenText.substring (juce::jmax (0, at - 80), at + 80);
    }
}
