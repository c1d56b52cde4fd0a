#pragma once

#include "SideChainCompressor.h"
#include "TransientPlayback.h"
#include "corvane_lib/dsp/ADSR.h"
#include "corvane_lib/dsp/Conversions.h"
#include "corvane_lib/dsp/LadderFilter.h"
#include "corvane_lib/dsp/ModulationEnvelope.h"
#include "corvane_lib/dsp/ModulationMatrix.h"
#include "corvane_lib/dsp/SineLFO.h"
#include "corvane_lib/dsp/WavetableOscillator.h"
#include "corvane_lib/parameters/PluginState.h"
#include "corvane_lib/synth/ExoMPESynthesiserVoice.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** The instrument's one voice: a transient sample, a sub sine and two wavetable oscillators
    through a ladder low-pass, shaped by the master envelope and moved by the modulation
    matrix (two LFOs, two modulation envelopes).

    Work buffers are indexed relative to the processor's current slice, which never exceeds
    maxBlockSize samples; the processor calls beginSlice() before rendering each one. */
class Voice808 : public corvane::ExoMPESynthesiserVoice
{
public:
    static constexpr int maxBlockSize = corvane::ModulationMatrix::maxBlockSize;

    Voice808 (corvane::PluginState& state, TransientPlayback& transientState, const juce::CriticalSection& parameterLock);
    ~Voice808() override;

    /** Attaches the wavetables and stage sets and binds the voice's parameters. */
    void bindParameters();

    void noteStarted() override;
    void noteStopped (bool allowTailOff) override;
    void notePressureChanged() override {}
    void notePitchbendChanged() override {}
    void noteTimbreChanged() override {}
    void noteKeyStateChanged() override {}
    void setCurrentSampleRate (double newRate) override;

    using corvane::ExoMPESynthesiserVoice::renderNextBlock;
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;

    /** Starts a slice at blockStart within the host block, with the direct outs and layer
        buffers silent. */
    void beginSlice (int blockStart) noexcept;
    /** The host's position for this block (null when the host gave none). */
    void setHostPosition (const juce::AudioPlayHead::CurrentPositionInfo* position) noexcept { hostPosition = position; }

    const float* getTransientDirectOut (int channel) const noexcept { return buffer (channel == 0 ? transientDirectL : transientDirectR); }
    const float* getSubDirectOut (int channel) const noexcept { return buffer (channel == 0 ? subDirectL : subDirectR); }
    corvane::ModulationMatrix& getMatrix() noexcept { return matrix; }
    bool isIdle() const noexcept { return idle; }
    /** Pitch (note + glide + wheel) of the last rendered sample, semitones. */
    float getLastPitch() const noexcept { return lastPitch; }

    // Wired by the processor.
    const float* glideTime = nullptr;
    const bool* monoFlag = nullptr;
    const bool* noteActiveFlag = nullptr;
    const int* heldCount = nullptr;
    const int* glideSourceNote = nullptr;

    bool transientDirectOn = false;
    bool subDirectOn = false;

    /** The side-chain's latest gain reduction in dB (0 or below); any thread may read it. */
    float getSideChainReductionDecibels() const noexcept { return ducker.getLastReductionDecibels(); }

private:
    /** The work buffers: direct outs, the three layers' signals, the modulation sources
        (notePitchBuf is note + glide + wheel), and the per-sample velocity gain and layer pitch
        (note pitch plus the pitch slide) the layers share. */
    enum BufferIndex { transientDirectL, transientDirectR, subDirectL, subDirectR, transientL, transientR,
                       oscL, oscR, subL, subR, notePitchBuf, modEnv1Buf, modEnv2Buf, lfo1Buf, lfo2Buf,
                       masterGainBuf, velocityBuf, layerPitchBuf, filterCutoffBuf, filterTransformBuf, numBuffers };
    /** The first ten buffers as left/right pairs: pair p is buffers 2p and 2p + 1. */
    enum BufferPair { transientDirectPair, subDirectPair, transientPair, oscPair, subPair, numBufferPairs };
    static_assert (transientDirectL == 2 * transientDirectPair && subDirectL == 2 * subDirectPair
                   && transientL == 2 * transientPair && oscL == 2 * oscPair && subL == 2 * subPair);

    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    /** The matrix's source numbers of the voice's four modulators. */
    enum Source { modEnv1Source = 1, modEnv2Source, lfo1Source, lfo2Source };

    /** One channel: both output channels carry the same filtered oscillator signal. */
    using Ladder = corvane::LadderFilter<1>;

    /** The pitch slide runs its two-point stage set in seconds, not bars. */
    struct PitchSlide
    {
        bool startRequested = false;
        bool finished = true;
        int position = 0;
        int length = 2;
        float startLevel = 1.0f, endLevel = 0.0f, curveFactor = -1.0f, value = 1.0f;

        /** Finished and no new start pending: every sample gives the same value. */
        bool settled() const noexcept { return finished && ! startRequested; }
    };

    float* buffer (int index) noexcept { return buffers.get() + (size_t) index * maxBlockSize; }
    const float* buffer (int index) const noexcept { return buffers.get() + (size_t) index * maxBlockSize; }

    bool isMono() const noexcept { return monoFlag == nullptr || *monoFlag; }
    bool isLegato() const noexcept { return noteActiveFlag != nullptr && *noteActiveFlag; }
    void bind (const juce::String& id, std::function<void (float)> f, int* destination = nullptr);
    float nextPitchSlide() noexcept;
    void startPitchSlide() noexcept;
    void lockLFOsToHost (int startSample) noexcept;
    void renderModulationEnvelope (corvane::ModulationEnvelope& envelope, float* out, int begin, int end,
                                   bool read) noexcept;
    /** The last sample of an LFO block whose values nobody read, kept as what reading it takes:
        its phase, polarity and gains, and whether the table was readable. */
    struct PendingRead
    {
        bool pending = false, readable = false, bipolar = false;
        double phase = 0.0;
        float outputGain = 1.0f, gain = 1.0f;
        /** Samples of unread blocks the phase has not moved by yet; the phase above is theirs
            only once catchUp() has applied them. */
        int unappliedSteps = 0;
    };
    /** Moves an unread LFO's phase by the steps it counted. Whatever reads, sets or retunes the
        phase calls this first. */
    static void catchUp (corvane::WavetableOscillator& lfo, PendingRead& read) noexcept;
    /** The block of an unread, unsmoothed LFO whose gains are at rest, over a readable table:
        only its phase moves, by a fixed increment, so the steps are just counted. False, doing
        nothing, when the block needs renderLFO(). */
    static bool countUnreadSteps (corvane::WavetableOscillator& lfo, const Ramp& gain, float smoothing,
                                  PendingRead& pending, int numSamples, bool routed) noexcept
    {
        if (readsLFOValues (routed, smoothing) || numSamples <= 0 || gain.isSmoothing()
            || lfo.outputGain.isSmoothing() || pending.unappliedSteps >= (1 << 30))
            return false;
        const int length = lfo.unreadTableLength();
        if (length < 2)
            return false;
        lfo.lastIndex = length - 1;
        pending.unappliedSteps += numSamples;
        pending.pending = pending.readable = true;
        pending.bipolar = lfo.bipolar;
        pending.outputGain = lfo.outputGain.getCurrentValue();
        pending.gain = gain.getCurrentValue();
        return true;
    }
    /** A routed or smoothed LFO renders every value; otherwise only its state moves on. */
    static bool readsLFOValues (bool routed, float smoothing) noexcept { return routed || smoothing != 0.0f; }
    static float readPendingValue (corvane::WavetableOscillator& lfo, PendingRead& read) noexcept;
    static void renderLFO (corvane::WavetableOscillator& lfo, Ramp& gain, float smoothing, float& smoothed,
                           PendingRead& pending, float* out, int begin, int end, bool routed) noexcept;
    void updateLFOFrequencies() noexcept;

    // One slice of renderNextBlock, in the order it runs them.
    void renderModulationSources (int begin, int end, int startSample) noexcept;
    void renderVelocityAndLayerPitch (int begin, int end) noexcept;
    void renderTransientLayer (int begin, int end) noexcept;
    /** The transient's drive, gain and velocity over its rendered frames. */
    void shapeTransient (int begin, int end) noexcept;
    void renderOscillatorLayer (int begin, int end) noexcept;
    /** The filter's cutoff in hertz and its ladder transform for each sample, into their buffers. */
    void prepareFilterCutoffs (int begin, int end) noexcept;
    /** Moves the ladder to the modulated cutoff, resonance and drive, touching only what changed. */
    void applyFilterControls (float hz, float transform, float resonanceOffset, float driveOffset) noexcept;
    void renderSubLayer (int begin, int end) noexcept;
    void mixAndRoute (juce::AudioBuffer<float>& output, int begin, int end) noexcept;
    /** Retunes an oscillator only when its note moved: a held note skips the exp2 per sample. */
    static void tune (corvane::Oscillator& osc, float& tunedNote, float note) noexcept
    {
        if (note != tunedNote)
        {
            tunedNote = note;
            osc.setFrequency (corvane::noteToHz (note));
        }
    }
    void forgetTuning() noexcept;

    corvane::PluginState& state;
    TransientPlayback& transient;
    const juce::CriticalSection& parameterLock;

    double sampleRate = 44100.0;
    int sliceOffset = 0;
    const juce::AudioPlayHead::CurrentPositionInfo* hostPosition = nullptr;
    juce::HeapBlock<float> buffers;
    const float* modulationSources[corvane::ModulationMatrix::numSources] {};
    corvane::ModulationMatrix matrix;
    /** Ducks the oscillator and sub layers: both follow the transient with the same settings,
        so one set of gains serves both. */
    SideChainCompressor ducker;

    Ramp velocityGain, glide;
    bool idle = true;
    float lastPitch = 60.0f;
    /** The gliding note without the wheel: where a legato glide starts. */
    float lastNotePitch = 60.0f;
    float velocityCurve = 0.5f;

    float lfo1Smoothing = 0.0f, lfo1Smoothed = 0.0f, lfo2Smoothing = 0.0f, lfo2Smoothed = 0.0f;
    PendingRead lfo1Pending, lfo2Pending;
    corvane::ADSR filterEnvelope;
    Ramp filterEnvAmount;
    corvane::ModulationEnvelope masterEnvelope, modEnvelope1, modEnvelope2;
    corvane::EnvelopeStages* pitchSlideStages = nullptr;
    PitchSlide pitchSlide;
    float pitchSlideDepth = 0.0f;

    Ramp transientDrive, subDrive, transientGain, subGain;
    bool transientOn = true, subOn = true, subFat = false;
    float transientPitch = 0.0f;
    corvane::SineLFO subSine, subSineLow;
    float subOctave = 0.0f;

    Ladder filter;
    float cutoffHz = 20000.0f, appliedCutoff = -1.0f;
    float resonance = 0.3f, appliedResonance = -1.0f;
    float filterDrive = 1.0f, appliedDrive = -1.0f;

    corvane::WavetableOscillator osc1, osc2, lfo1, lfo2;
    float lfo1Rate = 1.0f, lfo2Rate = 1.0f;
    float lfo1Phase = 0.0f, lfo2Phase = 0.0f;
    bool lfo1Retrig = true, lfo2Retrig = true;
    Ramp lfo1Gain, lfo2Gain;
    bool osc1On = false, osc2On = false;
    Ramp osc1Gain, osc2Gain;
    float osc1Octave = 0.0f, osc2Octave = 0.0f;
    /** The notes the oscillators were last tuned to (NaN: not yet). */
    float osc1Tuned = 0.0f, osc2Tuned = 0.0f, subTuned = 0.0f, subLowTuned = 0.0f;
    /** How far each pair was written since the slice began; beyond that it is silent. */
    std::array<int, numBufferPairs> pairWrittenEnd {};
    void markWritten (BufferPair pair, int end) noexcept
    {
        pairWrittenEnd[(size_t) pair] = juce::jmax (pairWrittenEnd[(size_t) pair], end);
    }
    /** Slice position the voice has rendered up to: a hard stop keeps the modulation before it. */
    int renderedUpTo = 0;
    bool modulationLeftOver = false;
    /** A fresh note empties the filter and sets its cutoff without a glide at its first sample. */
    bool filterStartsFresh = true;

    int destCutoff = 0, destRes = 0, destDrive = 0, destFilterAttack = 0, destFilterDecay = 0,
        destFilterSustain = 0, destFilterRelease = 0, destOsc1Gain = 0, destOsc2Gain = 0,
        destOsc1Octave = 0, destOsc2Octave = 0, destTransientPitch = 0, destTransientGain = 0,
        destTransientDrive = 0, destSubOctave = 0, destSubGain = 0, destSubDrive = 0;

    bool sideChainOn = false, velocityOn = false, portaRetrig = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Voice808)
};
