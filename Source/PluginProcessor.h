#pragma once

#include "CorvaneLimiter.h"
#include "MatrixRowAmounts.h"
#include "StudioEffectRack.h"
#include "Synth808.h"
#include "TransientPlayback.h"
#include "Voice808.h"
#include "WavePlayer.h"
#include "ZipThread.h"
#include "corvane_lib/processor/ExoAudioProcessor.h"
#include "corvane_lib/sequencer/StepSequencer.h"

namespace corvane { class LevelMeter; }

/** The instrument: its sound engine, its parameters and the per-block audio chain. */
class ThumpvaultAudioProcessor : public corvane::ExoAudioProcessor
{
public:
    /** The voice's buffers hold this many samples; longer host blocks are rendered in slices. */
    static constexpr int maxSliceLength = 4096;

    ThumpvaultAudioProcessor();
    ~ThumpvaultAudioProcessor() override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using corvane::ExoAudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;

    virtual void beforePresetLoaded() override;
    void presetLoaded() override;

    /** Registers every parameter, stage set, wavetable and the effect order with the state. */
    void addParameters();

    /** The transient layer's sample. */
    Wave wave { this };
    TransientPlayback transientPlayback;
    corvane::ExoMPEInstrument instrument;
    Synth808 synth { instrument };
    /** The one voice; owned by synth. */
    Voice808* voice = nullptr;
    /** PORTAMENTO in seconds; the voice reads it at each legato note. */
    float portamentoSeconds = 0.0f;
    corvane::LevelMeter* levelMeter = nullptr;
    bool sequencerLocked = false;
    /** Replaces the incoming notes while SEQUENCER_ON is set. */
    corvane::StepSequencer sequencer { pluginState.sequencerSteps };

    /** The sequencer panel's lock switch: while set, preset loads keep the pattern and the
        sequencer's on/speed/steps values. Sets the processor's and the state's flag together. */
    void setSequencerLocked (bool shouldBeLocked) noexcept;

    std::unique_ptr<StudioEffectRack> effectRack;
    std::unique_ptr<MatrixRowAmounts> rowAmounts;
    CorvaneLimiter limiter;
    /** Bank zip export and import; held here so that a job outlives the editor that started it. */
    ZipThread zipJob;

    /** Overrides the content folder (tests and portable set-ups use THUMPVAULT_CONTENT_DIR). */
    static juce::File getDefaultContentFolder();

    /** The skin named in a "Settings.txt" file; empty when the file is missing, damaged or
        names none. */
    static juce::String readSkinName (const juce::File& settingsFile);

protected:
    /** Adds the sound sources' output for the slice [startSample, startSample + numSamples) of
        the block, before the effect rack; MIDI events inside the slice are handled on the way. */
    virtual void renderVoice (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi, int startSample, int numSamples);

    /** Hands the block's MIDI to the sequencer when it is on; afterwards midi holds exactly the
        notes the synthesiser is to play. Called once per block, before any slice is rendered. */
    virtual void runSequencer (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Switching the sequencer either way must cut the voice at once (no release tail) and make
        the synthesiser forget its held notes. Called under the callback lock. */
    virtual void silenceVoicesAndForgetHeldNotes();

private:
    friend class ThumpvaultAudioProcessorEditor;

    /** Linear gain with an optional ramp; no path starts one today, but a host may in future. */
    void setUpContentFolders();
    void loadStartUpPreset();
    void readSettingsFile();
    void bindProcessorParameters();
    void bindSequencerParameters();
    void processSlice (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int startSample, int numSamples);
    void createVoice();
    void bindEnvelopeParameters();
    void readHostPosition();
    void feedLevelMeter (const juce::AudioBuffer<float>& buffer);
    /** Set while an editor exists; the audio thread reads it instead of getActiveEditor(),
        which takes a lock every block. */
    std::atomic<bool> editorOpen { false };

    /** The MIDI the sequencer and the voice work on: the host's buffer may be small or new
        every block, so its events are copied into this one (and the sequencer's output, which
        it swaps with), both sized up front. */
    static constexpr int midiReserveBytes = 16384;
    juce::MidiBuffer blockMidi;

    /** Linear; set under the callback lock. */
    float masterGain = 0.0f;
    /** Stands in for the right channel when a host hands over a mono buffer. */
    juce::AudioBuffer<float> monoScratch { 1, maxSliceLength };
    juce::AudioPlayHead::CurrentPositionInfo hostPosition;
    bool hostPositionValid = false;
    /** Envelope knobs write into their stage sets only once construction is over and never
        while a preset or host state restores the stage sets. */
    std::atomic<bool> envelopeKnobsFollow { false };
    std::atomic<bool> applyingState { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumpvaultAudioProcessor)
};
