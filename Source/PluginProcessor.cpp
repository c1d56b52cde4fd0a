/*
 * Builds the instrument's state in a fixed order: content folders, modulation sources, parameters,
 * effect rack, voice, parameter bindings, then the settings file and the start-up preset.
 * Parameter changes reach the engine only through functions bound with bindToFunction, and most of
 * these take the callback lock so that no engine field changes while a block renders. Each
 * processBlock clears the buffer, copies the host's MIDI into blockMidi and lets the sequencer
 * replace it. It then renders slices of at most maxSliceLength samples through the voice, the
 * effect rack, the direct outs, the master gain, the limiter and a final clamp. Preset loads are
 * bracketed by beforePresetLoaded and presetLoaded, which hold processing and stop the envelope
 * knobs writing into the stage sets.
 */
#include "PluginProcessor.h"

#include "HalvardLookAndFeel.h"
#include "PluginEditor.h"
#include "ParameterCatalogue.h"
#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/dsp/Conversions.h"
#include "corvane_lib/dsp/EffectRackOrder.h"
#include "corvane_lib/dsp/EnvelopeStages.h"
#include "corvane_lib/dsp/Wavetable.h"
#include "corvane_lib/dsp/ModulationMatrixState.h"
#include "corvane_lib/processor/LevelMeter.h"
#include "corvane_lib/util/FileListing.h"
#include "corvane_lib/util/XmlParsing.h"

namespace
{
// processSlice clamps every output sample to plus or minus this value once the limiter is not at
// rest.
constexpr float outputCeiling = 0.9998999834060669f;
} // namespace

//==============================================================================
ThumpvaultAudioProcessor::ThumpvaultAudioProcessor()
{
    {
        auto lookAndFeel = std::make_unique<HalvardLookAndFeel>();
        lookAndFeel->setColourScheme();
        lookAndFeel->pluginState = &pluginState;
        // From here the state owns the look and feel, and the local unique_ptr is empty.
        pluginState.lookAndFeel = std::move (lookAndFeel);
    }
    // Folders come first because addParameters loads wavetables from wavetablesFolder and
    // loadStartUpPreset looks in presetsFolder.
    setUpContentFolders();

    // The first list names the matrix's sources, with "---" as the empty choice; the second list
    // holds only that empty choice.
    pluginState.setModulationState (std::make_unique<corvane::ModulationMatrixState> (
        juce::StringArray ("---", "Mod Env 1", "Mod Env 2", "LFO 1", "LFO 2"), juce::StringArray ("---"), this));

    // Parameters must be registered before the rack and the voice are built, since both look them
    // up in the state.
    addParameters();
    // The rack must exist before createVoice, which hands it the voice's matrix, and before
    // bindProcessorParameters, whose effect switches capture its raw pointer.
    effectRack = std::make_unique<StudioEffectRack> (pluginState);
    createVoice();
    limiter.enabled = true;
    limiter.ceiling = CorvaneLimiter::defaultCeiling;
    // Bindings run only after the voice and the rack exist, because the PITCH_BEND_RANGE,
    // sequencer and effect-switch functions reach into them.
    bindProcessorParameters();
    rowAmounts = std::make_unique<MatrixRowAmounts> (pluginState);

    pluginState.properties.set ("bottomTab", 0);

    // Held as a raw pointer and registered with the state; it refreshes on its own timer at
    // rateHz.
    levelMeter = new corvane::LevelMeter ("Meter", 24, 256);
    levelMeter->startTimerHz (levelMeter->rateHz);
    pluginState.addLevelMeter (levelMeter);

    // Space is reserved up front so that copying and swapping MIDI on the audio thread need not
    // grow these buffers for blocks that fit.
    blockMidi.ensureSize (midiReserveBytes);
    sequencer.output.ensureSize (midiReserveBytes);

    // The player's own defaults; a sequence read later brings its saved mode and humanise.
    sequencer.retrigger = true;
    sequencer.humanise = false;
    pluginState.sequencerSteps.human = false;

    // Read before the start-up preset, so the skin name is known before any sound loads.
    readSettingsFile();
    // Applied last, once everything a preset reaches exists.
    loadStartUpPreset();
    // Only from here on do the envelope knob bindings write into the stage sets; during
    // construction, including the start-up preset, they return at once.
    envelopeKnobsFollow = true;
    pluginState.startControlRefresh();
}

void ThumpvaultAudioProcessor::createVoice()
{
    // The transient layer plays the processor's own Wave; prepareToPlay sets this pointer again.
    transientPlayback.currentWave = &wave;

    instrument.enableLegacyMode (48, juce::Range<int> (1, 17));
    synth.retriggerFollowsNoteActive = true;
    instrument.alwaysReturnToHeldNote = true;
    // Note decisions the instrument makes are passed to the synth.
    instrument.noteListener = &synth;
    // Every event applies at its own sample: grouping close events would make the sound depend
    // on where the host's blocks begin.
    synth.setMinimumRenderingSubdivisionSize (1, true);

    // The voice gets the callback lock so that it can guard its own shared state with the same
    // lock as the bindings.
    voice = new Voice808 (pluginState, transientPlayback, getCallbackLock());
    voice->bindParameters();
    // These are pointers, not copies: the voice sees later changes to the glide time and to the
    // instrument's note state without being told.
    voice->glideTime = &portamentoSeconds;
    voice->monoFlag = &synth.isMono;
    voice->noteActiveFlag = &instrument.noteActive;
    voice->heldCount = &instrument.numHeldNotes;
    voice->glideSourceNote = &instrument.previousNote;
    {
        // Adding under the callback lock keeps the voice list from changing while a block renders.
        const juce::ScopedLock lock (getCallbackLock());
        synth.addVoice (voice);
    }
    // With the one voice getNumVoices is 1, so the synth and the instrument are both set to mono.
    synth.isMono = instrument.monoMode = synth.getNumVoices() < 2;
    effectRack->setModulationMatrix (&voice->getMatrix());
}

void ThumpvaultAudioProcessor::bindEnvelopeParameters()
{
    // The envelope editor's knob row writes these points; host automation does the same.
    struct Knob { const juce::String* id; const juce::String* envelope; int index; bool isLevel; };
    // In each stage set, attack and decay are the times of points 1 and 2, sustain is the level of
    // point 2 and release is the time of point 3.
    const Knob knobs[] = {
        { &MASTER_ATTACK, &MASTER_ENV_STATE, 1, false }, { &MASTER_DECAY, &MASTER_ENV_STATE, 2, false },
        { &MASTER_SUSTAIN, &MASTER_ENV_STATE, 2, true }, { &MASTER_RELEASE, &MASTER_ENV_STATE, 3, false },
        { &MOD1_ATTACK, &MOD_ENV1, 1, false }, { &MOD1_DECAY, &MOD_ENV1, 2, false },
        { &MOD1_SUSTAIN, &MOD_ENV1, 2, true }, { &MOD1_RELEASE, &MOD_ENV1, 3, false },
        { &MOD2_ATTACK, &MOD_ENV2, 1, false }, { &MOD2_DECAY, &MOD_ENV2, 2, false },
        { &MOD2_SUSTAIN, &MOD_ENV2, 2, true }, { &MOD2_RELEASE, &MOD_ENV2, 3, false },
    };

    for (const auto& knob : knobs)
    {
        // An envelope the state does not know gets no bindings for its four knobs.
        auto* stages = pluginState.getEnvelope (*knob.envelope);
        if (stages == nullptr)
            continue;
        // knob is captured by value; its string pointers point at the identifiers, not into the
        // local array.
        pluginState.bindToFunction (*knob.id, [this, stages, knob] (float value)
        {
            // Non-finite values are dropped, so a stage never gets a NaN or infinite time or
            // level.
            if (! envelopeKnobsFollow || applyingState || ! std::isfinite (value))
                return;
            // The stage sets are read by the audio thread, so they change only under the callback
            // lock.
            const juce::ScopedLock lock (getCallbackLock());
            if (knob.isLevel)
                stages->setAmplitude (knob.index, value);
            else
                stages->setTime (knob.index, value);
        });
    }
}

ThumpvaultAudioProcessor::~ThumpvaultAudioProcessor()
{
    // Hosts may delete the instance on their own thread while the wrapper's message loop still
    // runs the state's timers and the parameters' control updates.
    hold();
}

juce::File ThumpvaultAudioProcessor::getDefaultContentFolder()
{
    // Only an absolute path in THUMPVAULT_CONTENT_DIR counts; an empty or relative value falls
    // back to the Thumpvault folder under the maker folder.
    const auto overridden = juce::SystemStats::getEnvironmentVariable ("THUMPVAULT_CONTENT_DIR", {});
    if (overridden.isNotEmpty() && juce::File::isAbsolutePath (overridden))
        return juce::File (overridden);
    return getMakerFolder().getChildFile ("Thumpvault");
}

void ThumpvaultAudioProcessor::setUpContentFolders()
{
    auto& state = pluginState;
    state.productFolderName = "Thumpvault";
    state.contentFolder = getDefaultContentFolder();

    // The names are the .wav files directly inside Wavetables, without extension; subfolders are
    // not searched.
    state.wavetablesFolder = state.contentFolder.getChildFile ("Wavetables");
    state.wavetableNames.clear();
    for (auto& f : state.wavetablesFolder.findChildFiles (juce::File::findFiles, false, "*.wav"))
        state.wavetableNames.add (f.getFileNameWithoutExtension());

    state.lfoShapesFolder = state.wavetablesFolder;
    state.lfoShapeNames.clear();
    for (auto& f : state.lfoShapesFolder.findChildFiles (juce::File::findDirectories, false, "*.txt"))
        state.lfoShapeNames.add (f.getFileNameWithoutExtension());

    state.presetExtension = "808Preset";
    state.presetsFolder = state.contentFolder.getChildFile ("Preset Banks");
    // Created when missing so that the preset list, saving and the start-up preset all have a
    // folder to work with.
    if (! state.presetsFolder.isDirectory())
        state.presetsFolder.createDirectory();

    state.updatePresetList();
}

void ThumpvaultAudioProcessor::loadStartUpPreset()
{
    auto& state = pluginState;
    // Only a successful load changes anything; the file path is then cleared while the name still
    // reads Init.
    if (state.loadPreset (state.presetsFolder.getChildFile ("Init.808Preset")))
    {
        state.currentPresetFile = juce::File();
        state.presetName = "Init";
    }
}

void ThumpvaultAudioProcessor::readSettingsFile()
{
    auto& state = pluginState;
    const auto file = state.contentFolder.getChildFile ("Settings.txt");

    // A missing file is first written as an empty Settings element, so it then parses but names no
    // skin, and skinName keeps its value.
    if (! file.existsAsFile())
        state.saveSettingsFile (juce::XmlElement ("Settings"));

    if (const auto skin = readSkinName (file); skin.isNotEmpty())
        state.skinName = skin;
}

juce::String ThumpvaultAudioProcessor::readSkinName (const juce::File& settingsFile)
{
    // The same guarded parser as presets: the file is edited by hand and synced around.
    juce::String error;
    // A file that fails to parse gives an empty name, as does one without the SkinName attribute.
    if (const auto xml = corvane::parseCompleteXml (settingsFile, error))
        return xml->getStringAttribute ("SkinName");
    return {};
}

void ThumpvaultAudioProcessor::addParameters()
{
    auto& state = pluginState;

    // The transient sample is registered under CURRENT_TRANSIENT before any catalogue entry.
    wave.slotName = CURRENT_TRANSIENT;
    state.addSample (&wave);

    // The three main envelopes are created with type 1 and the pitch slide envelope with type 3.
    for (auto [id, type] : { std::pair (MASTER_ENV_STATE, 1), { MOD_ENV1, 1 }, { MOD_ENV2, 1 }, { PITCH_SLIDE_ENV_STATE, 3 } })
        state.addEnvelope (new corvane::EnvelopeStages (id, type));

    // Catalogue entries are registered in ranges around the wavetables and the effect order,
    // keeping one fixed order of entries in the state.
    ParameterCatalogue::registerRange (state, 0, 40);

    const std::pair<juce::String, const char*> startUpTables[] = {
        { OSC1_WAVETABLE, "808 Blackout.wav" }, { OSC2_WAVETABLE, "808 Maybach.wav" },
        { LFO1_WAVETABLE, "BASIC SINE.wav" }, { LFO2_WAVETABLE, "BASIC SINE.wav" },
    };
    // Every table loads its start-up file before any of them is added to the state.
    juce::Array<corvane::Wavetable*> tables;
    for (auto& [id, fileName] : startUpTables)
    {
        auto* table = new corvane::Wavetable (id);
        tables.add (table);
        table->folder = state.wavetablesFolder;
        table->updateTableFromFile (state.wavetablesFolder.getChildFile (fileName), false);
    }
    for (auto* table : tables)
        state.addWavetable (table);

    ParameterCatalogue::registerRange (state, 41, 60);
    state.addEffectOrder (new corvane::EffectRackOrder (GLOBAL_EFFECT_ORDER, 5));
    ParameterCatalogue::registerRange (state, 61, 102);

    // Kept with the sound but not offered to hosts: their 112 parameters stay as they were.
    state.addSettingParameter (new corvane::OnOffParameter (VELOCITY, "Velocity", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f));
}

void ThumpvaultAudioProcessor::bindProcessorParameters()
{
    for (auto [syncId, speedId] : { std::pair (LFO1_SYNC, LFO1_SPEED), { LFO2_SYNC, LFO2_SPEED } })
    {
        // Both laws live as long as the parameter, so that automation switching them on the
        // audio thread neither allocates nor frees.
        auto* speed = &pluginState.getParameter (speedId);
        // The speed parameter's type at this point is kept as the free-running law before the
        // synced type is added.
        auto* freeRunning = speed->getType();
        // The synced law reads the shared tempo, which readHostPosition updates from the host each
        // block.
        auto* synced = speed->addType (new corvane::BeatFractionParameterType (1, pluginState.tempo, -1.0f, false));
        pluginState.bindToFunction (syncId, [speed, freeRunning, synced] (float sync)
        {
            // Any nonzero sync value picks the synced law; zero goes back to free running.
            speed->switchType (sync != 0.0f ? synced : freeRunning);
        });
    }

    pluginState.bindToFunction (PORTAMENTO, [this] (float seconds)
    {
        const juce::ScopedLock lock (getCallbackLock());
        // Negative values become 0 and NaN or infinity give 0, so the glide time is never
        // negative.
        portamentoSeconds = std::isfinite (seconds) ? juce::jmax (0.0f, seconds) : 0.0f;
    });

    pluginState.bindToFunction (MASTER_GAIN, [this] (float decibels)
    {
        const juce::ScopedLock lock (getCallbackLock());
        // Decibels are turned into a linear factor here once, so processSlice only multiplies.
        masterGain = corvane::decibelsToGain (decibels);
    });

    bindSequencerParameters();
    pluginState.bindToFunction (PITCH_BEND_RANGE, [this] (float semitones)
    {
        const juce::ScopedLock lock (getCallbackLock());
        // Rounded and limited to 0 to 96 semitones, with a non-finite value giving 2; for example
        // 12.4 gives 12 and 200 gives 96.
        const int range = std::isfinite (semitones) ? juce::jlimit (0, 96, juce::roundToInt (semitones)) : 2;
        // Every note is released on a range change; forget the keys with them.
        instrument.setBendRange (range);
        instrument.forgetHeldNotes();
    });

    // The rack's own lock, not the callback lock: switching never waits for a block.
    for (auto [switchId, effectName] : { std::pair (AMP_ON, AMP), { EQ_ON, EQUALIZER }, { COMP_ON, COMPRESSOR },
                                         { CHORUS_ON, CHORUS }, { LOWPASSHIGHPASS_ON, LOWPASSHIGHPASS } })
    {
        // The rack's raw pointer is captured, so the rack must be created before this runs and
        // must outlive the binding.
        pluginState.bindToFunction (switchId, [rack = effectRack.get(), name = effectName] (float on)
        {
            rack->setEffectEnabled (name, on != 0.0f);
        });
    }

    bindEnvelopeParameters();
}

//==============================================================================
void ThumpvaultAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // Zero, negative, NaN and infinite rates are ignored; NaN fails the first test because NaN > 0
    // is false.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return;

    // JUCE stops every voice and releases every note here; the held keys go with them.
    synth.setCurrentPlaybackSampleRate (sampleRate);
    instrument.forgetHeldNotes();
    // Note storage is reserved here, off the audio thread.
    instrument.reserveNoteStorage (&synth);
    voice->setCurrentSampleRate (sampleRate);
    // Set again before prepare so the transient layer is sure to point at the processor's Wave.
    transientPlayback.currentWave = &wave;
    transientPlayback.prepare (sampleRate);
    sequencer.setSampleRate (sampleRate);
    limiter.prepare (sampleRate);
    effectRack->setSampleRate (sampleRate);
}

bool ThumpvaultAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The chain reads and writes exactly two output channels.
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void ThumpvaultAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // The chain writes onto this buffer, so it must start silent; any host input is dropped.
    if (! buffer.hasBeenCleared())
        buffer.clear();

    // Learnt controllers see the host's MIDI before the sequencer replaces it.
    pluginState.midiControllers.handleMidi (midi);

    readHostPosition();
    blockMidi.clear();
    // Copies every event of the host's buffer, keeping its sample position, into the reserved
    // buffer.
    blockMidi.addEvents (midi, 0, -1, 0);
    runSequencer (buffer, blockMidi);

    // A null pointer tells the voice that the host gave no position this block.
    voice->setHostPosition (hostPositionValid ? &hostPosition : nullptr);

    const auto total = buffer.getNumSamples();
    // Every slice gets the whole MIDI buffer and a start offset; for example a 10000-sample block
    // renders as 4096, 4096 and 1808 samples.
    for (int start = 0; start < total; start += maxSliceLength)
        processSlice (buffer, blockMidi, start, juce::jmin (maxSliceLength, total - start));

    transientPlayback.publishPosition();
    feedLevelMeter (buffer);
    // The host gets no MIDI back from the instrument.
    midi.clear();
}

void ThumpvaultAudioProcessor::readHostPosition()
{
    // Reset every block, so a field the host leaves out keeps its default instead of last block's
    // value.
    hostPosition.resetToDefault();
    hostPositionValid = false;

    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            // The position counts as valid as soon as the host gives one, even if every optional
            // field is missing.
            hostPositionValid = true;
            if (const auto bpm = position->getBpm())
                hostPosition.bpm = *bpm;
            if (const auto sig = position->getTimeSignature())
            {
                hostPosition.timeSigNumerator = sig->numerator;
                hostPosition.timeSigDenominator = sig->denominator;
            }
            hostPosition.isPlaying = position->getIsPlaying();
            if (const auto ppq = position->getPpqPosition())
                hostPosition.ppqPosition = *ppq;
            if (const auto bar = position->getPpqPositionOfLastBarStart())
                hostPosition.ppqPositionOfLastBarStart = *bar;
            if (const auto samples = position->getTimeInSamples())
                hostPosition.timeInSamples = *samples;
            if (const auto seconds = position->getTimeInSeconds())
                hostPosition.timeInSeconds = *seconds;

            // The tempo only follows the host when a position was given; otherwise it keeps its
            // last values.
            pluginState.tempo.updateFromHost (hostPosition.bpm, hostPosition.timeSigNumerator,
                                              hostPosition.timeSigDenominator);
        }
    }
}

//==============================================================================
void ThumpvaultAudioProcessor::bindSequencerParameters()
{
    pluginState.bindToFunction (SEQUENCER_ON, [this] (float on)
    {
        const juce::ScopedLock lock (getCallbackLock());
        // Per the processor's rule, the voice is cut and held notes forgotten before the sequencer
        // switches either way.
        silenceVoicesAndForgetHeldNotes();
        sequencer.setOn (on != 0.0f);
    });

    pluginState.bindToFunction (SEQUENCER_SPEED, [this] (float rateHz)
    {
        const juce::ScopedLock lock (getCallbackLock());
        sequencer.setStepRate (rateHz);
    });

    pluginState.bindToFunction (SEQUENCER_STEPS, [this] (float steps)
    {
        const juce::ScopedLock lock (getCallbackLock());
        // Rounded once, so that the panel and the sequencer agree; for example 7.6 gives 8 steps
        // for both.
        const auto count = juce::roundToInt (steps);
        pluginState.sequencerSteps.numSteps = count;
        sequencer.setStepCount (count);
    });
}

void ThumpvaultAudioProcessor::silenceVoicesAndForgetHeldNotes()
{
    synth.silenceAndForgetNotes();
}

void ThumpvaultAudioProcessor::setSequencerLocked (bool shouldBeLocked) noexcept
{
    sequencerLocked = shouldBeLocked;
    pluginState.sequencerLocked = shouldBeLocked;
}

void ThumpvaultAudioProcessor::runSequencer (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto numSamples = buffer.getNumSamples();

    if (sequencer.isOn())
    {
        sequencer.beginBlock (numSamples, hostPosition);

        // Events at or after the block's end come after the block has been played.
        auto played = numSamples < 1;
        for (const auto event : midi)
        {
            // Events with a negative position are dropped.
            if (event.samplePosition < 0)
                continue;

            // For example, in a 512-sample block an event at 512 makes the sequencer play the
            // block's steps before that event is handled.
            if (! played && event.samplePosition >= numSamples)
            {
                sequencer.processSequencer (hostPosition, numSamples);
                played = true;
            }

            // System exclusive data passes straight through; no message is built for it.
            if (event.numBytes > 3)
            {
                sequencer.output.addEvent (event.data, event.numBytes, event.samplePosition);
                continue;
            }

            auto message = event.getMessage();
            // Short messages go to the sequencer, which decides what reaches its output.
            sequencer.handleMidiEvent (message);
        }

        // With no late event the block's steps are played after all the input.
        if (! played)
            sequencer.processSequencer (hostPosition, numSamples);

        // The swap exchanges storage, so no events are copied and blockMidi now holds the
        // sequencer's output.
        midi.swapWith (sequencer.output);
    }
    else if (sequencer.hasPendingNoteOffs())
    {
        // Switched off while its notes sounded: they still get their ends.
        sequencer.flushNoteOffsInto (midi);
    }

    // Only the panel reads it; a plain store spares the audio thread a full fence every block.
    pluginState.displayedSequencerStep.store (sequencer.getDisplayedStep(), std::memory_order_relaxed);
}

void ThumpvaultAudioProcessor::renderVoice (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi, int start, int numSamples)
{
    // The voice writes the first two channels; a mono block takes both sides on its one channel,
    // through a two-channel view of it.
    if (block.getNumChannels() > 1)
    {
        synth.renderBlock (block, midi, start, numSamples);
        return;
    }
    // Both channels of the view point at channel 0, so the voice's left and right writes land on
    // the same samples.
    float* channels[2] = { block.getWritePointer (0), block.getWritePointer (0) };
    // The view spans the whole block, so the start offset means the same as in the real buffer.
    juce::AudioBuffer<float> view (channels, 2, block.getNumSamples());
    synth.renderBlock (view, midi, start, numSamples);
}

void ThumpvaultAudioProcessor::processSlice (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int start, int numSamples)
{
    // Both pointers are offset by start, so index 0 below is the slice's first sample.
    auto* left = buffer.getWritePointer (0, start);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, start) : nullptr;
    if (right == nullptr)
    {
        // monoScratch holds maxSliceLength samples, which is why slices never exceed that; it is
        // cleared each slice so the rack starts from silence on the right.
        right = monoScratch.getWritePointer (0);
        juce::FloatVectorOperations::clear (right, numSamples);
    }

    // The voice is told where the slice begins before it renders it.
    voice->beginSlice (start);
    renderVoice (buffer, midi, start, numSamples);
    // The rack works in place on the slice's left and right samples.
    effectRack->process (left, right, numSamples);

    // Direct outs skip the rack but still pass the master gain and the limiter.
    if (voice->transientDirectOn)
    {
        juce::FloatVectorOperations::add (left, voice->getTransientDirectOut (0), numSamples);
        juce::FloatVectorOperations::add (right, voice->getTransientDirectOut (1), numSamples);
    }
    if (voice->subDirectOn)
    {
        juce::FloatVectorOperations::add (left, voice->getSubDirectOut (0), numSamples);
        juce::FloatVectorOperations::add (right, voice->getSubDirectOut (1), numSamples);
    }

    // At 0 dB the multiply gives every sample back unchanged: the block runs with denormals
    // flushed, so nothing before it leaves one for the multiply to flush. Exact silence (±0)
    // comes back unchanged from the multiply and the clamp too.
    const bool silent = effectRack->leftSilence() && ! voice->transientDirectOn && ! voice->subDirectOn;
    if (masterGain != 1.0f && ! silent)
    {
        juce::FloatVectorOperations::multiply (left, masterGain, numSamples);
        if (right != left)
            juce::FloatVectorOperations::multiply (right, masterGain, numSamples);
    }
    limiter.process (left, right, numSamples);
    // While the limiter reports rest the clamp loop below is skipped.
    if (limiter.isAtRest())
        return;

    // NaN compares false both ways, so it is caught before the range test.
    const auto clamp = [] (float v) { return v == v ? juce::jlimit (-outputCeiling, outputCeiling, v) : 0.0f; };
    for (int i = 0; i < numSamples; ++i)
    {
        // A NaN becomes 0 and anything past the ceiling is held at it; for example 1.5 becomes
        // outputCeiling.
        left[i] = clamp (left[i]);
        right[i] = clamp (right[i]);
    }
}

void ThumpvaultAudioProcessor::feedLevelMeter (const juce::AudioBuffer<float>& buffer)
{
    // The meter is fed only while an editor exists, with a relaxed load that takes no lock.
    if (levelMeter != nullptr && editorOpen.load (std::memory_order_relaxed))
        levelMeter->feed (buffer, buffer.getNumSamples());
}

//==============================================================================
void ThumpvaultAudioProcessor::beforePresetLoaded()
{
    // Set first so that envelope knob callbacks fired by the load leave the stage sets as the
    // preset writes them.
    applyingState = true;
    // Processing is held for the whole load, until presetLoaded releases it.
    holdProcessing (true);

    // The equaliser and the low/high filter lose their running state before the new settings
    // arrive.
    effectRack->equaliser->reset();
    effectRack->lowHigh->reset();

    // With the lock switch on, the sequencer's on, speed and steps parameters are locked during
    // the load, so the preset leaves them as they were.
    for (auto* id : { &SEQUENCER_ON, &SEQUENCER_SPEED, &SEQUENCER_STEPS })
        pluginState.getParameter (*id).locked = sequencerLocked;
}

void ThumpvaultAudioProcessor::presetLoaded()
{
    // All three are unlocked after every load, whether or not they were locked.
    for (auto* id : { &SEQUENCER_ON, &SEQUENCER_SPEED, &SEQUENCER_STEPS })
        pluginState.getParameter (*id).locked = false;
    applyingState = false;
    holdProcessing (false);
}

juce::AudioProcessorEditor* ThumpvaultAudioProcessor::createEditor()
{
    return new ThumpvaultAudioProcessorEditor (*this);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ThumpvaultAudioProcessor();
}
