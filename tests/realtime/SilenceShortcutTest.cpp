// Effects at rest skip silent blocks. Skipping must change nothing: a note after a long silence
// sounds exactly, sample for sample, as it does when every effect processes every silent block.

#include "ReferenceScenarios.h"

namespace
{
using perfstates::Preset;

class SilenceShortcut : public referencescenarios::WithPerformanceContent {};

struct Render
{
    juce::AudioBuffer<float> audio;
    std::uint64_t skipped = 0;
};

/** Every effect on (the worst-case preset, its sequencer playing while a key is down): a note, a
    silence long enough for every tail to reach exact zero, then two more notes. */
/** Settings moved while every effect rests: they must reach the next note as they would have
    had every block been processed. */
void moveSettingsDuringSilence (ThumpvaultAudioProcessor& p, double seconds)
{
    if (seconds == 4.0)
    {
        perfstates::setRanged (p, CHORUS_RATE, 2.5f);
        perfstates::setRanged (p, CHORUS_MIX, 0.8f);
        perfstates::setRanged (p, LOWPASS_CUTOFF, 900.0f);
    }
    else if (seconds == 6.0)
    {
        perfstates::setRanged (p, CHORUS_DEPTH, 12.0f);
        perfstates::setRanged (p, HIGHPASS_CUTOFF, 120.0f);
        perfstates::setRanged (p, p.effectRack->equaliser->bandIds[0].gain, 0.2f);
    }
}

Render renderNoteSilenceNote (const juce::File& content, double rate, int block, bool shortcut, bool moveSettings = false,
                              int matrixRows = 8, double earlyNote = 0.0)
{
    auto p = perfstates::makeProcessor (Preset::worstRealistic, content);
    perfstates::routeMatrixRows (*p, matrixRows);
    p->effectRack->skipSilentEffects = shortcut;
    p->setRateAndBufferSizeDetails (rate, block);
    p->prepareToPlay (rate, block);

    // An early note lands while tails are ending or the compressor's followers still decay.
    std::vector<std::tuple<double, int, bool>> keys { { 0.0, 36, true }, { 0.3, 36, false }, { 7.5, 36, true },
                                                      { 7.8, 36, false }, { 7.9, 43, true }, { 8.1, 43, false } };
    if (earlyNote > 0.0)
        keys.insert (keys.begin() + 2, { { earlyNote, 31, true }, { earlyNote + 0.1, 31, false } });
    const auto total = (int) (8.3 * rate) / block * block;
    Render r;
    r.audio.setSize (2, total);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int position = 0; position < total; position += block)
    {
        buffer.clear();
        midi.clear();
        if (moveSettings)
            for (double seconds : { 4.0, 6.0 })
                if (const auto at = (int) std::llround (seconds * rate) - position; at >= 0 && at < block)
                    moveSettingsDuringSilence (*p, seconds);
        for (auto [time, note, on] : keys)
            if (const auto at = (int) std::llround (time * rate) - position; at >= 0 && at < block)
                midi.addEvent (on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, note), at);
        p->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            r.audio.copyFrom (c, position, buffer, c, 0, block);
    }
    r.skipped = p->effectRack->silentBlocksSkipped;
    return r;
}

int tenthOfASecond (double rate) { return (int) (0.1 * rate); }

TEST_F (SilenceShortcut, NotesAfterSkippedSilenceSoundExactlyAsWithout)
{
    // Sixteen rows also modulate the compressor's threshold and the high-pass cutoff.
    struct Case { double rate; int block; bool moveSettings; int rows; double earlyNote; };
    for (const auto c : { Case { 48000.0, 128, false, 8, 0.0 }, Case { 44100.0, 32, false, 8, 0.0 }, Case { 96000.0, 512, false, 8, 0.0 },
                          Case { 48000.0, 32, true, 8, 0.0 }, Case { 44100.0, 256, true, 16, 0.0 },
                          Case { 48000.0, 64, false, 8, 0.55 }, Case { 44100.0, 128, false, 8, 0.9 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, block " + juce::String (c.block) + ", " + juce::String (c.rows) + " rows"
                      + (c.moveSettings ? ", settings moved in the silence" : "")
                      + (c.earlyNote > 0.0 ? ", a note at " + juce::String (c.earlyNote) + " s" : ""));
        const auto reference = renderNoteSilenceNote (content, c.rate, c.block, false, c.moveSettings, c.rows, c.earlyNote);
        const auto shortcut = renderNoteSilenceNote (content, c.rate, c.block, true, c.moveSettings, c.rows, c.earlyNote);
        EXPECT_EQ (reference.skipped, 0u);
        // Compressor, equaliser, chorus and low/high-pass all rest for more than the last second.
        EXPECT_GT (shortcut.skipped, (std::uint64_t) (4.0 * c.rate / c.block)) << "the shortcut never engaged";

        const auto second = (int) (7.5 * c.rate);
        // This preset plays quietly in the test content folder (as in the recorded references);
        // what matters is that the later notes sound at all after exact silence.
        EXPECT_GT (reference.audio.getMagnitude (second, (int) (0.3 * c.rate)), 1.0e-6f) << "the second note sounds";
        EXPECT_EQ (reference.audio.getMagnitude (second - tenthOfASecond (c.rate), tenthOfASecond (c.rate)), 0.0f) << "silence before it";
        int differing = 0, first = -1;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < reference.audio.getNumSamples(); ++i)
                if (reference.audio.getSample (ch, i) != shortcut.audio.getSample (ch, i))
                {
                    ++differing;
                    if (first < 0)
                        first = i;
                }
        EXPECT_EQ (differing, 0) << "first at sample " << first;
    }
}

} // namespace

// An amp at its lowest amount passes blocks without the rack asking about silence. Against a rack
// that runs every effect on every block, the amount rising, ramping back down to the lowest,
// being modulated and the waveshaper alone being driven change nothing either.
TEST_F (SilenceShortcut, AnAmpPassingBlocksUnchangedSoundsExactlyAsOneThatRuns)
{
    auto reference = perfstates::makeProcessor (Preset::startUp, content);
    auto shortcut = perfstates::makeProcessor (Preset::startUp, content);
    reference->effectRack->skipSilentEffects = false;

    const auto modulateDrive = [] (ThumpvaultAudioProcessor& p)
    {
        auto& param = p.pluginState.getParameter (OVERDRIVE_AMT);
        const juce::ScopedLock lock (p.getCallbackLock());
        auto* matrix = p.pluginState.getModulationState();
        const int row = corvane::ModulationMatrixState::firstRowOfSource (3);
        matrix->setRow (row, 3, param.destinationIndex, "LFO 1", param.getParameterName());
        matrix->getRow (row).modAmt = 0.3f;
    };
    perfstates::Driver a (*reference, 48000.0, 64, true), b (*shortcut, 48000.0, 64, true);
    for (int block = 0; block < 700; ++block)
    {
        for (auto* p : { reference.get(), shortcut.get() })
        {
            if (block == 100)
                perfstates::setRanged (*p, OVERDRIVE_AMT, 2.5f);
            if (block == 200)
                perfstates::setRanged (*p, OVERDRIVE_AMT, 1.0f);
            if (block == 300)
                modulateDrive (*p);
            if (block == 400)
                p->pluginState.getModulationState()->setRow (corvane::ModulationMatrixState::firstRowOfSource (3), 0, 0, "---", "---");
            if (block == 500)
                perfstates::setRanged (*p, DISTORTION_AMT, 2.0f);
            if (block == 600)
                perfstates::setRanged (*p, DISTORTION_AMT, 1.0f);
        }
        a.renderBlock (true);
        b.renderBlock (true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ (a.output().getSample (ch, i), b.output().getSample (ch, i)) << "block " << block << ", sample " << i;
    }
}
