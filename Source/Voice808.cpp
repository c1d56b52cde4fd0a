#include "Voice808.h"

#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/dsp/LFOTiming.h"
#include "corvane_lib/dsp/Conversions.h"
#include "corvane_lib/dsp/FastMath.h"
#include "corvane_lib/dsp/Overdrive.h"
#include "corvane_lib/dsp/VectorClones.h"
#include "corvane_lib/dsp/Wavetable.h"

#include <algorithm>
#include <tuple>

namespace
{
float clampGain (float g) noexcept { return juce::jlimit (0.0f, 1.5f, g); }

/** Moves a ramp on by n samples exactly as n reads would (JUCE's skip() rounds differently). */
template <typename Ramp>
void advance (Ramp& ramp, int n) noexcept
{
    if (ramp.isSmoothing())
        for (int i = 0; i < n; ++i)
            ramp.getNextValue();
}

/** A driven layer's gains and drives for samples first … first + n − 1 of a slice, each ramp
    stepped once a sample; true when any drive reaches past 1 (where the drive shapes). The
    modulation is copied in first: read in place inside a vectorised loop, an unrouted input's
    bounds test compiles into masked loads from a null pointer, which are slow. */
template <typename Ramp>
bool stepGainsAndDrives (Ramp& gainRamp, Ramp& driveRamp, const corvane::ModulationInput& modGain,
                         const corvane::ModulationInput& modDrive, int first, int n, float* gain, float* drive) noexcept
{
    modGain.copyTo (gain, first, n);
    modDrive.copyTo (drive, first, n);
    bool driven = false;
    for (int k = 0; k < n; ++k)
    {
        gain[k] = clampGain (gainRamp.getNextValue() + gain[k]);
        drive[k] = driveRamp.getNextValue() + drive[k];
        driven = driven || drive[k] > 1.0f;
    }
    return driven;
}

/** Samples a layer works on at a time with their gains, drives, increments or phases on the
    stack. */
constexpr int stackRun = 64;
} // namespace

Voice808::Voice808 (corvane::PluginState& s, TransientPlayback& transientState, const juce::CriticalSection& lock)
    : state (s), transient (transientState), parameterLock (lock),
      buffers ((size_t) numBuffers * maxBlockSize, true),
      matrix (*s.getModulationState())
{
    modulationSources[0] = nullptr;
    modulationSources[modEnv1Source] = buffer (modEnv1Buf);
    modulationSources[modEnv2Source] = buffer (modEnv2Buf);
    modulationSources[lfo1Source] = buffer (lfo1Buf);
    modulationSources[lfo2Source] = buffer (lfo2Buf);
    matrix.setSourceTable (modulationSources);

    transient.retriggerFlag = &retrigger;

    // The audio oscillators swing around zero; the unipolar mapping is for LFOs only.
    osc1.bipolar = osc2.bipolar = true;
    lfo1.bandLimited = lfo2.bandLimited = false;

    filter.setMode (Ladder::Mode::LPF24);
    for (auto* env : { &masterEnvelope, &modEnvelope1, &modEnvelope2 })
        env->setTempo (&state.tempo);

    setCurrentSampleRate (44100.0);
}

Voice808::~Voice808()
{
    for (auto* osc : { &osc1, &osc2, &lfo1, &lfo2 })
        osc->setWavetable (nullptr);
}

void Voice808::bind (const juce::String& id, std::function<void (float)> f, int* destination)
{
    auto& lock = parameterLock;
    const int index = state.bindToFunction (id, [&lock, f = std::move (f)] (float v)
    {
        if (! std::isfinite (v))
            return;
        const juce::ScopedLock sl (lock);
        f (v);
    });
    if (destination != nullptr)
        *destination = index;
}

void Voice808::bindParameters()
{
    osc1.setWavetable (state.getWavetable (OSC1_WAVETABLE));
    osc2.setWavetable (state.getWavetable (OSC2_WAVETABLE));
    lfo1.setWavetable (state.getWavetable (LFO1_WAVETABLE));
    lfo2.setWavetable (state.getWavetable (LFO2_WAVETABLE));

    masterEnvelope.setStages (state.getEnvelope (MASTER_ENV_STATE));
    modEnvelope1.setStages (state.getEnvelope (MOD_ENV1));
    modEnvelope2.setStages (state.getEnvelope (MOD_ENV2));
    pitchSlideStages = state.getEnvelope (PITCH_SLIDE_ENV_STATE);
    for (auto* env : { &masterEnvelope, &modEnvelope1, &modEnvelope2 })
        env->setSampleRate (sampleRate);
    if (pitchSlideStages != nullptr)
        pitchSlideStages->sampleRate = sampleRate;

    bind (TRANSIENT_GAIN, [this] (float v) { transientGain.setTargetValue (corvane::decibelsToGain (v)); }, &destTransientGain);
    bind (TRANSIENT_ON, [this] (float v) { transientOn = v != 0.0f; });
    bind (TRANSIENT_DRIVE, [this] (float v) { transientDrive.setTargetValue (v); }, &destTransientDrive);
    bind (TRANSIENT_FOLLOW_PITCH, [this] (float v) { transient.followPitch = v != 0.0f; });
    bind (TRANSIENT_PITCH, [this] (float v) { transientPitch = v; }, &destTransientPitch);
    bind (TRANSIENT_DIRECT_OUT, [this] (float v) { transientDirectOn = v != 0.0f; });
    bind (TRANSIENT_PORTA_RETRIG, [this] (float v) { portaRetrig = v != 0.0f; });
    bind (TRANSIENT_LOOP, [this] (float v) { transient.loop = v != 0.0f; });
    bind (SUB_DIRECT_OUT, [this] (float v) { subDirectOn = v != 0.0f; });
    bind (SUB_OCTAVE, [this] (float v) { subOctave = 12.0f * v; }, &destSubOctave);
    bind (SUB_GAIN, [this] (float v) { subGain.setTargetValue (corvane::decibelsToGain (v)); }, &destSubGain);
    bind (SUB_DRIVE, [this] (float v) { subDrive.setTargetValue (v); }, &destSubDrive);
    bind (SUB_FAT, [this] (float v) { subFat = v != 0.0f; });
    bind (SUB_ON, [this] (float v) { subOn = v != 0.0f; });
    bind (FILTER_DRIVE, [this] (float v) { filterDrive = v; }, &destDrive);
    bind (FILTER_CUTOFF, [this] (float v) { cutoffHz = juce::jlimit (20.0f, 20000.0f, v); }, &destCutoff);
    bind (FILTER_RES, [this] (float v) { resonance = 0.99f * v; }, &destRes);
    bind (FILTER_ATTACK, [this] (float v) { filterEnvelope.setAttack (v); }, &destFilterAttack);
    bind (FILTER_DECAY, [this] (float v) { filterEnvelope.setDecay (v); }, &destFilterDecay);
    bind (FILTER_SUSTAIN, [this] (float v) { filterEnvelope.setSustain (v); }, &destFilterSustain);
    bind (FILTER_RELEASE, [this] (float v) { filterEnvelope.setRelease (v); }, &destFilterRelease);
    bind (FILTER_ENV_AMOUNT, [this] (float v) { filterEnvAmount.setTargetValue (v); });
    bind (OSC1_ON, [this] (float v) { osc1On = v != 0.0f; });
    bind (OSC2_ON, [this] (float v) { osc2On = v != 0.0f; });
    bind (OSC1_OCTAVE, [this] (float v) { osc1Octave = 12.0f * v; }, &destOsc1Octave);
    bind (OSC2_OCTAVE, [this] (float v) { osc2Octave = 12.0f * v; }, &destOsc2Octave);
    bind (OSC1_GAIN, [this] (float v) { osc1Gain.setTargetValue (v <= -48.0f ? 0.0f : corvane::decibelsToGain (v)); }, &destOsc1Gain);
    bind (OSC2_GAIN, [this] (float v) { osc2Gain.setTargetValue (v <= -48.0f ? 0.0f : corvane::decibelsToGain (v)); }, &destOsc2Gain);
    bind (PITCH_SLIDE_OCTAVE, [this] (float v) { pitchSlideDepth = 12.0f * v; });
    bind (PITCH_SLIDE_TIME, [this] (float v) { if (pitchSlideStages != nullptr) pitchSlideStages->setTime (1, v); });
    bind (PITCH_SLIDE_CURVE, [this] (float v) { if (pitchSlideStages != nullptr) pitchSlideStages->setCurve (0, v); });
    bind (LFO1_SPEED, [this] (float v) { lfo1Rate = v; });
    bind (LFO1_GAIN, [this] (float v) { lfo1Gain.setTargetValue (v); });
    bind (LFO1_RETRIG, [this] (float v) { lfo1Retrig = v != 0.0f; });
    bind (LFO1_PHASE, [this] (float v) { catchUp (lfo1, lfo1Pending); lfo1Phase = v; lfo1.startPhase = v; lfo1.setPhase (v); });
    bind (LFO1_BIPOLAR, [this] (float v) { lfo1.bipolar = v != 0.0f; });
    bind (LFO1_SMOOTH, [this] (float v) { lfo1Smoothing = juce::jlimit (0.0f, 0.9999f, v); });
    bind (LFO2_SPEED, [this] (float v) { lfo2Rate = v; });
    bind (LFO2_GAIN, [this] (float v) { lfo2Gain.setTargetValue (v); });
    bind (LFO2_RETRIG, [this] (float v) { lfo2Retrig = v != 0.0f; });
    bind (LFO2_BIPOLAR, [this] (float v) { lfo2.bipolar = v != 0.0f; });
    bind (LFO2_PHASE, [this] (float v) { catchUp (lfo2, lfo2Pending); lfo2Phase = v; lfo2.startPhase = v; lfo2.setPhase (v); });
    bind (LFO2_SMOOTH, [this] (float v) { lfo2Smoothing = juce::jlimit (0.0f, 0.9999f, v); });
    bind (SIDECHAIN_ON, [this] (float v)
    {
        sideChainOn = v != 0.0f;
        ducker.enabled = sideChainOn;
    });
    bind (SIDECHAIN_RELEASE, [this] (float v) { ducker.setReleaseMs (v); });
    bind (SIDECHAIN_THRESHOLD, [this] (float v) { ducker.setThresholdDecibels (v); });
    bind (VELOCITY, [this] (float v) { velocityOn = v != 0.0f; });

    // Parameters land at once; only later changes ramp.
    for (auto* r : { &transientGain, &subGain, &osc1Gain, &osc2Gain, &lfo1Gain, &lfo2Gain, &filterEnvAmount,
                     &transientDrive, &subDrive })
        r->setCurrentAndTargetValue (r->getTargetValue());
}

void Voice808::forgetTuning() noexcept
{
    osc1Tuned = osc2Tuned = subTuned = subLowTuned = std::numeric_limits<float>::quiet_NaN();
}

void Voice808::setCurrentSampleRate (double newRate)
{
    if (! (newRate > 0.0) || ! std::isfinite (newRate))
        return;
    forgetTuning();

    corvane::ExoMPESynthesiserVoice::setCurrentSampleRate (newRate);
    sampleRate = newRate;

    velocityGain.reset ((int) std::floor (0.01 * newRate));
    pitchWheelSmoother.reset ((int) std::floor (0.02 * newRate));
    glide.reset (0);

    for (auto* env : { &masterEnvelope, &modEnvelope1, &modEnvelope2 })
        env->setSampleRate (newRate);
    if (pitchSlideStages != nullptr)
        pitchSlideStages->sampleRate = newRate;
    filterEnvelope.setSampleRate (newRate);

    for (auto* sine : { &subSine, &subSineLow })
        sine->setSampleRate (newRate);

    // Gains glide over 40 ms so automation does not click; drives over 30 ms.
    for (auto* r : { &transientGain, &subGain, &osc1Gain, &osc2Gain, &lfo1Gain, &lfo2Gain, &filterEnvAmount })
        r->reset ((int) std::floor (0.04 * newRate));
    for (auto* r : { &transientDrive, &subDrive })
        r->reset ((int) std::floor (0.03 * newRate));

    filter.prepare (newRate);
    filter.setMode (Ladder::Mode::LPF24);
    appliedCutoff = appliedResonance = appliedDrive = -1.0f;

    catchUp (lfo1, lfo1Pending);
    catchUp (lfo2, lfo2Pending);
    for (auto* osc : { &osc1, &osc2, &lfo1, &lfo2 })
        osc->setSampleRate (newRate);

    ducker.setSampleRate (newRate);
}

//==============================================================================
void Voice808::noteStarted()
{
    const auto note = getCurrentlyPlayingNote();
    const bool legato = isLegato();

    // Velocity, through the curve (linear at 0.5).
    const float v = (float) note.noteOnVelocity.as14BitInt() / 16383.0f;
    const float denominator = (v - 1.0f) * (1.0f - 1.0f / velocityCurve) + v;
    const float shaped = denominator > 0.0f ? juce::jlimit (0.0f, 1.0f, v / denominator) : 0.0f;
    if (idle && ! (isMono() && legato))
        velocityGain.setCurrentAndTargetValue (shaped);
    else
        velocityGain.setTargetValue (shaped);

    // Glide: only a note played over a held one slides, from where the voice is sounding.
    const auto target = (float) note.initialNote;
    if (legato)
    {
        const float seconds = glideTime != nullptr ? juce::jmax (0.0f, *glideTime) : 0.0f;
        glide.reset ((int) std::floor (seconds * sampleRate));
        const float from = isMono() ? lastNotePitch : (float) (glideSourceNote != nullptr ? *glideSourceNote : note.initialNote);
        glide.setCurrentAndTargetValue (from);
        glide.setTargetValue (target);
    }
    else
    {
        glide.setCurrentAndTargetValue (target);
    }

    pitchWheelSmoother.setCurrentAndTargetValue (pitchWheelSemitones);

    transient.noteChanged (note.initialNote);
    if (legato && portaRetrig)
        retrigger = true;

    if (pitchSlideStages != nullptr)
        pitchSlideStages->continueSlide = legato;
    for (auto* env : { &masterEnvelope, &modEnvelope1, &modEnvelope2 })
        if (env->stages != nullptr)
            env->stages->startFromStageLevel = false;

    if (idle)
    {
        forgetTuning();
        retrigger = false;
        idle = false;
        transient.restart();
        for (auto* sine : { &subSine, &subSineLow })
            sine->restart();
        osc1.restart();
        osc2.restart();
        filterEnvelope.reset();
        lfo1Smoothed = lfo2Smoothed = 0.0f;
        catchUp (lfo1, lfo1Pending);
        catchUp (lfo2, lfo2Pending);
        lfo1Pending.pending = lfo2Pending.pending = false;
        if (lfo1Retrig)
            lfo1.setPhase (lfo1Phase);
        if (lfo2Retrig)
            lfo2.setPhase (lfo2Phase);
        filterStartsFresh = true;
        ducker.reset();
        // Parameter ramps that were pending while silent land before the note is heard.
        for (auto* r : { &transientGain, &subGain, &osc1Gain, &osc2Gain, &lfo1Gain, &lfo2Gain, &filterEnvAmount,
                         &transientDrive, &subDrive })
            r->setCurrentAndTargetValue (r->getTargetValue());
    }

    for (auto* env : { &masterEnvelope, &modEnvelope1, &modEnvelope2 })
    {
        env->startRequested = true;
        env->releaseRequested = false;
    }
    pitchSlide.startRequested = true;
    filterEnvelope.noteOn();
}

void Voice808::noteStopped (bool allowTailOff)
{
    if (allowTailOff)
    {
        idle = false;
        for (auto* env : { &masterEnvelope, &modEnvelope1, &modEnvelope2 })
        {
            env->releaseRequested = true;
            env->startRequested = false;
        }
        filterEnvelope.noteOff();
        return;
    }

    clearCurrentNote();
    idle = true;
    retrigger = false;
    // A hard stop silences the voice, so the next note attacks from silence.
    for (auto* env : { &masterEnvelope, &modEnvelope1, &modEnvelope2 })
    {
        env->startRequested = env->releaseRequested = false;
        env->finished = true;
        env->output = 0.0f;
    }
    // What the voice already rendered in this slice still reaches the effect rack.
    matrix.clearAllDestinations (renderedUpTo);
    modulationLeftOver = renderedUpTo > 0;
}

//==============================================================================
void Voice808::beginSlice (int blockStart) noexcept
{
    sliceOffset = blockStart;
    renderedUpTo = 0;
    // The modulation a hard stop left for its own slice is gone once that slice has played.
    if (idle && modulationLeftOver)
    {
        matrix.clearAllDestinations();
        modulationLeftOver = false;
    }
    // Only what the last slices wrote needs clearing: a layer that is off (or a one-shot that
    // has played out) leaves its buffers silent, whatever the slice length.
    for (int pair = 0; pair < numBufferPairs; ++pair)
    {
        if (auto& end = pairWrittenEnd[(size_t) pair]; end > 0)
        {
            juce::FloatVectorOperations::clear (buffer (2 * pair), end);
            juce::FloatVectorOperations::clear (buffer (2 * pair + 1), end);
            end = 0;
        }
    }
}

void Voice808::startPitchSlide() noexcept
{
    auto& p = pitchSlide;
    p.startRequested = false;
    p.position = 0;
    p.finished = false;

    const auto* s = pitchSlideStages;
    const int points = s != nullptr ? s->getNumPoints() : 0;
    if (points < 2)
    {
        p.value = points == 1 ? s->amps.getUnchecked (0) : 1.0f;
        p.finished = true;
        return;
    }

    p.startLevel = s->continueSlide ? p.value : s->amps.getUnchecked (0);
    p.endLevel = s->amps.getUnchecked (1);
    p.length = (int) juce::jlimit (2.0, 1.0e9, std::round (s->times.getUnchecked (1) * sampleRate));
    const float curve = s->curves.isEmpty() ? 0.5f : s->curves.getUnchecked (0);
    p.curveFactor = 1.0f - 1.0f / juce::jlimit (0.005f, 0.999f, 1.0f - curve);
}

float Voice808::nextPitchSlide() noexcept
{
    auto& p = pitchSlide;
    if (p.startRequested)
        startPitchSlide();

    if (! p.finished)
    {
        const float x = (float) p.position / (float) p.length;
        p.value = p.startLevel + (p.endLevel - p.startLevel) * x / ((x - 1.0f) * p.curveFactor + x);
        if (++p.position >= p.length)
        {
            p.finished = true;
            p.value = p.endLevel;
            p.position = 0;
        }
    }
    return (1.0f - p.value) * pitchSlideDepth;
}

void Voice808::lockLFOsToHost (int startSample) noexcept
{
    if (hostPosition == nullptr || ! hostPosition->isPlaying)
        return;

    const auto hostSample = (int64_t) hostPosition->timeInSamples + startSample;
    if (! lfo1Retrig)
    {
        const auto phase = corvane::lfoPhaseForHostPosition (hostSample, sampleRate, lfo1Rate, lfo1Phase);
        catchUp (lfo1, lfo1Pending);
        lfo1.startPhase = phase;
        lfo1.setPhase (phase);
    }
    if (! lfo2Retrig)
    {
        const auto phase = corvane::lfoPhaseForHostPosition (hostSample, sampleRate, lfo2Rate, lfo2Phase);
        catchUp (lfo2, lfo2Pending);
        lfo2.startPhase = phase;
        lfo2.setPhase (phase);
    }
}

void Voice808::renderModulationEnvelope (corvane::ModulationEnvelope& envelope, float* out, int begin, int end,
                                         bool read) noexcept
{
    if (read)
        envelope.renderBlock (out + begin, end - begin);
    else
        envelope.skipUnread (end - begin);
}

float Voice808::readPendingValue (corvane::WavetableOscillator& lfo, PendingRead& read) noexcept
{
    read.pending = false;
    const float y = read.readable ? (float) (lfo.valueAt (read.phase, read.bipolar) * read.outputGain) * read.gain : 0.0f;
    // What the unsmoothed block left: that sample, with tiny values flushed as below.
    return std::abs (y) < 1.0e-20f ? 0.0f : y;
}

void Voice808::catchUp (corvane::WavetableOscillator& lfo, PendingRead& read) noexcept
{
    if (read.unappliedSteps > 0)
    {
        lfo.advanceUnreadPhase (read.unappliedSteps);
        read.unappliedSteps = 0;
        read.phase = lfo.phase;
    }
}

void Voice808::renderLFO (corvane::WavetableOscillator& lfo, Ramp& gain, float smoothing, float& smoothed,
                          PendingRead& pending, float* out, int begin, int end, bool routed) noexcept
{
    if (readsLFOValues (routed, smoothing))
    {
        catchUp (lfo, pending);
        if (pending.pending)
            smoothed = readPendingValue (lfo, pending);
        lfo.processRun (out + begin, end - begin); // over the table held for the block
        if (smoothing == 0.0f)
        {
            // Unsmoothed, each value is its own: no chain from sample to sample.
            for (int j = begin; j < end; ++j)
                out[j] *= gain.getNextValue();
            if (end > begin)
                smoothed = out[end - 1];
        }
        else
        {
            for (int j = begin; j < end; ++j)
            {
                const float y = out[j] * gain.getNextValue();
                smoothed = (smoothed - y) * smoothing + y;
                out[j] = smoothed;
            }
        }
    }
    else if (end > begin)
    {
        // Unsmoothed and unread, the block only moves the LFO on. Its last sample is what a later
        // smoothing starts from; the table is read for it only if that happens.
        catchUp (lfo, pending);
        pending.readable = lfo.advanceWithoutOutput (end - begin);
        advance (gain, end - begin);
        pending.pending = true;
        pending.phase = lfo.phase;
        pending.bipolar = lfo.bipolar;
        pending.outputGain = lfo.outputGain.getCurrentValue();
        pending.gain = gain.getCurrentValue();
    }

    // Tiny smoothing tails would otherwise linger as denormals on hosts without FTZ.
    if (std::abs (smoothed) < 1.0e-20f)
        smoothed = 0.0f;
}

void Voice808::updateLFOFrequencies() noexcept
{
    const bool hostLocked = hostPosition != nullptr && hostPosition->isPlaying;
    const auto update = [this, hostLocked] (corvane::WavetableOscillator& lfo, PendingRead& pending, float rate, bool retrig)
    {
        // Locked to the host, an LFO runs exactly one cycle per period of whole samples, so
        // re-locking at the next sub-block finds it where it already is.
        double hz = rate;
        if (hostLocked && ! retrig)
            if (const auto period = corvane::lfoPeriodInSamples (sampleRate, rate); period > 0)
                hz = sampleRate / (double) period;
        if (lfo.frequency != hz)
        {
            catchUp (lfo, pending);
            lfo.setFrequency (hz);
        }
    };
    update (lfo1, lfo1Pending, lfo1Rate, lfo1Retrig);
    update (lfo2, lfo2Pending, lfo2Rate, lfo2Retrig);
}

void Voice808::renderModulationSources (int begin, int end, int startSample) noexcept
{
    auto* notePitch = buffer (notePitchBuf);
    if (! glide.isSmoothing() && ! pitchWheelSmoother.isSmoothing())
    {
        // A held note without glide or bend movement: every sample reads the same targets.
        if (end > begin)
        {
            lastNotePitch = glide.getTargetValue();
            lastPitch = lastNotePitch + pitchWheelSmoother.getTargetValue();
            std::fill (notePitch + begin, notePitch + end, lastPitch);
        }
    }
    else
    {
        for (int i = begin; i < end; ++i)
        {
            lastNotePitch = glide.getNextValue();
            lastPitch = lastNotePitch + pitchWheelSmoother.getNextValue();
            notePitch[i] = lastPitch;
        }
    }

    // A source no matrix row reads only keeps its state moving.
    const auto read = matrix.sourcesRead();
    const auto reads = [read] (Source s) { return (read & (1u << s)) != 0; };
    renderModulationEnvelope (modEnvelope1, buffer (modEnv1Buf), begin, end, reads (modEnv1Source));
    renderModulationEnvelope (modEnvelope2, buffer (modEnv2Buf), begin, end, reads (modEnv2Source));

    lockLFOsToHost (startSample);
    updateLFOFrequencies();
    const bool lfo1Routed = reads (lfo1Source), lfo2Routed = reads (lfo2Source);
    std::optional<corvane::WavetableOscillator::BlockRead> lfo1Table, lfo2Table;
    if (readsLFOValues (lfo1Routed, lfo1Smoothing))
        lfo1Table.emplace (lfo1);
    if (readsLFOValues (lfo2Routed, lfo2Smoothing))
        lfo2Table.emplace (lfo2);
    if (! countUnreadSteps (lfo1, lfo1Gain, lfo1Smoothing, lfo1Pending, end - begin, lfo1Routed))
        renderLFO (lfo1, lfo1Gain, lfo1Smoothing, lfo1Smoothed, lfo1Pending, buffer (lfo1Buf), begin, end, lfo1Routed);
    if (! countUnreadSteps (lfo2, lfo2Gain, lfo2Smoothing, lfo2Pending, end - begin, lfo2Routed))
        renderLFO (lfo2, lfo2Gain, lfo2Smoothing, lfo2Smoothed, lfo2Pending, buffer (lfo2Buf), begin, end, lfo2Routed);
}

void Voice808::renderVelocityAndLayerPitch (int begin, int end) noexcept
{
    const auto* notePitch = buffer (notePitchBuf);
    auto* velocity = buffer (velocityBuf);
    auto* layerPitch = buffer (layerPitchBuf);

    // Settled, the velocity gain and the slide give one value for the whole slice.
    if (! velocityOn || ! velocityGain.isSmoothing())
        std::fill (velocity + begin, velocity + end, velocityOn ? velocityGain.getTargetValue() : 1.0f);
    else
        for (int i = begin; i < end; ++i)
            velocity[i] = velocityGain.getNextValue();

    if (pitchSlide.settled())
    {
        const float slide = nextPitchSlide();
        for (int i = begin; i < end; ++i)
            layerPitch[i] = notePitch[i] + slide;
    }
    else
    {
        for (int i = begin; i < end; ++i)
            layerPitch[i] = notePitch[i] + nextPitchSlide();
    }
}

void Voice808::renderTransientLayer (int begin, int end) noexcept
{
    if (! transientOn)
        return;

    // A one-shot that has played out stays silent until the next note; only its ramps move on.
    if (transient.hasEnded())
    {
        for (auto* r : { &transientGain, &transientDrive })
            advance (*r, end - begin);
        return;
    }

    const corvane::ModulationInput modPitch (&matrix, destTransientPitch);
    const auto* notePitch = buffer (notePitchBuf);
    auto* outLeft = buffer (transientL);
    auto* outRight = buffer (transientR);
    const double rootNote = transient.currentWave != nullptr ? transient.currentWave->rootNote : 60.0;

    markWritten (transientPair, end);
    const auto pitchAt = [&] (int i)
    { return 12.0 * modPitch[i] + transientPitch + (transient.followPitch ? (double) notePitch[i] : rootNote); };

    // The reads go a run at a time while the pitch holds, steady or crossfading; loop turns and
    // the end of the audio take the sample-by-sample read. Each run of one pitch is found once:
    // looking for it again after every single read made a crossfade cost the square of the block.
    for (int i = begin; i < end;)
    {
        const double pitch = pitchAt (i);
        int runEnd = i + 1;
        while (runEnd < end && pitchAt (runEnd) == pitch)
            ++runEnd;
        while (i < runEnd)
        {
            int done = transient.readSteady (pitch, outLeft + i, outRight + i, runEnd - i);
            if (done <= 0)
                done = transient.readFading (pitch, outLeft + i, outRight + i, runEnd - i);
            if (done <= 0)
            {
                transient.read (pitch, outLeft[i], outRight[i]);
                done = 1;
            }
            i += done;
        }
    }

    shapeTransient (begin, end);
}

CORVANE_VECTOR_CLONES void Voice808::shapeTransient (int begin, int end) noexcept
{
    // The ramps step sample by sample; the drive's tanh depends on nothing else, so it runs as
    // the amp's vector pass over each run.
    const corvane::ModulationInput modGain (&matrix, destTransientGain);
    const corvane::ModulationInput modDrive (&matrix, destTransientDrive);
    const auto* velocity = buffer (velocityBuf);
    auto* outLeft = buffer (transientL);
    auto* outRight = buffer (transientR);
    float gain[stackRun], drive[stackRun];
    for (int first = begin; first < end; first += stackRun)
    {
        const int n = juce::jmin (stackRun, end - first);
        float* __restrict left = outLeft + first;
        float* __restrict right = outRight + first;
        const float* __restrict v = velocity + first;
        if (stepGainsAndDrives (transientGain, transientDrive, modGain, modDrive, first, n, gain, drive))
            corvane::Overdrive::shape (left, right, drive, n);
        for (int k = 0; k < n; ++k)
        {
            left[k] = left[k] * gain[k] * v[k];
            right[k] = right[k] * gain[k] * v[k];
        }
    }
}

CORVANE_VECTOR_CLONES void Voice808::prepareFilterCutoffs (int begin, int end) noexcept
{
    // The envelope and the amount's ramp run sample by sample; the exponentials of the cutoffs
    // they give depend on nothing else, so they run as one vector pass.
    const corvane::ModulationInput modCutoff (&matrix, destCutoff);
    auto* hz = buffer (filterCutoffBuf);
    auto* transform = buffer (filterTransformBuf);
    for (int i = begin; i < end; ++i)
    {
        const float envelope = filterEnvelope.process();
        hz[i] = 110.0f * (modCutoff[i] + filterEnvAmount.getNextValue() * envelope);
    }

    // The ladder needs its cutoff below Nyquist; at 22.05 kHz that is tighter than 20 kHz.
    const float highest = juce::jmin (20000.0f, (float) (0.45 * sampleRate));
    for (int i = begin; i < end; ++i)
    {
        const float semitones = hz[i];
        const float moved = cutoffHz * corvane::fastExp2 (semitones / 12.0f);
        hz[i] = juce::jlimit (20.0f, highest, semitones == 0.0f ? cutoffHz : moved);
        transform[i] = filter.cutoffTransform (hz[i]);
    }
}

void Voice808::applyFilterControls (float hz, float transform, float resonanceOffset, float driveOffset) noexcept
{
    if (hz != appliedCutoff)
    {
        appliedCutoff = hz;
        filter.setCutoffFrequencyHz (hz, transform);
    }

    const float res = juce::jlimit (0.1f, 1.0f, resonance + resonanceOffset);
    if (res != appliedResonance)
    {
        appliedResonance = res;
        filter.setResonance (res);
    }
    const float drive = juce::jlimit (1.0f, 5.0f, filterDrive + driveOffset);
    if (drive != appliedDrive)
    {
        appliedDrive = drive;
        filter.setDrive (drive);
    }

    // A fresh note starts the filter empty and at its own cutoff, not gliding from wherever
    // the last note (or the filter's default) left it.
    if (filterStartsFresh)
    {
        filterStartsFresh = false;
        filter.reset();
    }
}

void Voice808::renderOscillatorLayer (int begin, int end) noexcept
{
    if (! (osc1On || osc2On))
        return;

    const corvane::ModulationInput modOsc1Gain (&matrix, destOsc1Gain);
    const corvane::ModulationInput modOsc2Gain (&matrix, destOsc2Gain);
    const corvane::ModulationInput modOsc1Octave (&matrix, destOsc1Octave);
    const corvane::ModulationInput modOsc2Octave (&matrix, destOsc2Octave);
    const corvane::ModulationInput modResonance (&matrix, destRes);
    const corvane::ModulationInput modDrive (&matrix, destDrive);
    const auto* velocity = buffer (velocityBuf);
    const auto* layerPitch = buffer (layerPitchBuf);
    auto* outLeft = buffer (oscL);
    auto* outRight = buffer (oscR);

    prepareFilterCutoffs (begin, end);
    const auto* cutoffAt = buffer (filterCutoffBuf);
    const auto* transformAt = buffer (filterTransformBuf);
    markWritten (oscPair, end);

    // The two oscillators first, each into one channel of the layer's pair; the filter then
    // reads both and writes its output over them.
    const auto render = [&] (corvane::WavetableOscillator& osc, float& tuned, float octave,
                             const corvane::ModulationInput& octaveOffset, float* out)
    {
        // Every sample's increment first (retuning only where the note moved), then the reads:
        // a held note in vector runs, a gliding one with a band per sample.
        const corvane::WavetableOscillator::BlockRead table (osc);
        double increments[stackRun];
        for (int first = begin; first < end; first += stackRun)
        {
            const int n = juce::jmin (stackRun, end - first);
            for (int k = 0; k < n; ++k)
            {
                tune (osc, tuned, layerPitch[first + k] + 12.0f * octaveOffset[first + k] + octave);
                increments[k] = osc.increment;
            }
            osc.processIncrements (out + first, increments, n);
        }
    };
    if (osc1On)
        render (osc1, osc1Tuned, osc1Octave, modOsc1Octave, outLeft);
    if (osc2On)
        render (osc2, osc2Tuned, osc2Octave, modOsc2Octave, outRight);

    for (int i = begin; i < end; ++i)
    {
        float mixed = 0.0f;
        if (osc1On)
            mixed += clampGain (osc1Gain.getNextValue() + modOsc1Gain[i]) * velocity[i] * outLeft[i];
        if (osc2On)
            mixed += clampGain (osc2Gain.getNextValue() + modOsc2Gain[i]) * velocity[i] * outRight[i];

        applyFilterControls (cutoffAt[i], transformAt[i], modResonance[i], modDrive[i]);

        // Both channels carry the same oscillator signal, so one filter channel serves both.
        filter.updateSmoothers();
        const float filtered = filter.processSample (mixed, 0);
        outLeft[i] = filtered;
        outRight[i] = filtered;
    }
}

void Voice808::renderSubLayer (int begin, int end) noexcept
{
    if (! subOn)
        return;

    const corvane::ModulationInput modGain (&matrix, destSubGain);
    const corvane::ModulationInput modOctave (&matrix, destSubOctave);
    const corvane::ModulationInput modDrive (&matrix, destSubDrive);
    const auto* velocity = buffer (velocityBuf);
    const auto* layerPitch = buffer (layerPitchBuf);
    auto* outLeft = buffer (subL);
    auto* outRight = buffer (subR);
    markWritten (subPair, end);

    const auto noteAt = [&] (int i) { return layerPitch[i] + 12.0f * modOctave[i] + subOctave; };
    const auto sineAt = [&] (int i)
    {
        const float note = noteAt (i);
        tune (subSine, subTuned, note);
        float sub = subSine.process();
        if (subFat)
        {
            tune (subSineLow, subLowTuned, note - 12.0f);
            sub += subSineLow.process();
        }
        return sub;
    };

    // An undriven sub (the usual case) takes one pass; a driven one has its tanh as a vector
    // pass over each run, between the sines and the gain.
    if (! modDrive.isActive() && ! subDrive.isSmoothing() && subDrive.getTargetValue() <= 1.0f)
    {
        for (int i = begin; i < end; ++i)
        {
            const float gain = subGain.getNextValue() + modGain[i];
            const float value = clampGain (gain) * velocity[i] * sineAt (i);
            outLeft[i] = value;
            outRight[i] = value;
        }
        return;
    }

    float gain[stackRun], drive[stackRun];
    double phases[stackRun];
    for (int first = begin; first < end; first += stackRun)
    {
        const int n = juce::jmin (stackRun, end - first);
        const bool driven = stepGainsAndDrives (subGain, subDrive, modGain, modDrive, first, n, gain, drive);
        // sineAt() in two steps per sine: the phases (its one chain from sample to sample), then
        // the values in a vector pass, summed in the same order.
        const auto stepPhases = [&] (corvane::SineLFO& sine, float& tuned, float below)
        {
            for (int k = 0; k < n; ++k)
            {
                tune (sine, tuned, noteAt (first + k) - below); // less 0 leaves every note as it is
                phases[k] = sine.advance();
            }
        };
        auto* out = outLeft + first;
        stepPhases (subSine, subTuned, 0.0f);
        for (int k = 0; k < n; ++k)
            out[k] = corvane::SineLFO::valueAt (phases[k]);
        if (subFat)
        {
            stepPhases (subSineLow, subLowTuned, 12.0f);
            for (int k = 0; k < n; ++k)
                out[k] += corvane::SineLFO::valueAt (phases[k]);
        }
        if (driven)
            corvane::Overdrive::shape (outLeft + first, drive, n);
        for (int k = 0; k < n; ++k)
            outRight[first + k] = outLeft[first + k] = gain[k] * velocity[first + k] * outLeft[first + k];
    }
}

void Voice808::mixAndRoute (juce::AudioBuffer<float>& output, int begin, int end) noexcept
{
    const auto* masterGain = buffer (masterGainBuf);
    float* outLeft = output.getWritePointer (0, sliceOffset);
    float* outRight = output.getNumChannels() > 1 ? output.getWritePointer (1, sliceOffset) : outLeft;

    const auto* oscLeft = buffer (oscL);
    const auto* oscRight = buffer (oscR);
    const auto* transientLeft = buffer (transientL);
    const auto* transientRight = buffer (transientR);
    const auto* subLeft = buffer (subL);
    const auto* subRight = buffer (subR);
    auto* transientDirectLeft = buffer (transientDirectL);
    auto* transientDirectRight = buffer (transientDirectR);
    auto* subDirectLeft = buffer (subDirectL);
    auto* subDirectRight = buffer (subDirectR);

    // A layer either joins the mix or leaves through its direct output, shaped the same way.
    auto route = [] (int i, float g, bool on, bool direct, const float* l, const float* r,
                     float* directLeft, float* directRight, float& left, float& right)
    {
        if (! on)
            return;
        if (direct)
        {
            directLeft[i] = l[i] * g;
            directRight[i] = r[i] * g;
        }
        else
        {
            left += l[i];
            right += r[i];
        }
    };

    if (transientOn && transientDirectOn)
        markWritten (transientDirectPair, end);
    if (subOn && subDirectOn)
        markWritten (subDirectPair, end);

    for (int i = begin; i < end; ++i)
    {
        const float g = masterGain[i];
        float left = oscLeft[i], right = oscRight[i];

        route (i, g, transientOn, transientDirectOn, transientLeft, transientRight,
               transientDirectLeft, transientDirectRight, left, right);
        route (i, g, subOn, subDirectOn, subLeft, subRight, subDirectLeft, subDirectRight, left, right);

        outLeft[i] += left * g;
        if (outRight != outLeft)
            outRight[i] += right * g;
        else
            outLeft[i] += right * g;
    }
}

void Voice808::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    const int begin = juce::jlimit (0, maxBlockSize, startSample - sliceOffset);
    const int requestedEnd = juce::jlimit (begin, maxBlockSize, begin + numSamples);
    if (requestedEnd <= begin || output.getNumChannels() < 1)
        return;

    // The master envelope decides where the voice ends; nothing runs past that sample, so the
    // state the next note finds never depends on how the host cut its blocks.
    // Its hold's bookkeeping changes no sample, so a held note's block only re-reads the level.
    const int end = begin + masterEnvelope.renderBlock (buffer (masterGainBuf) + begin, requestedEnd - begin, true, false);

    renderModulationSources (begin, end, startSample);
    matrix.clearActiveDestinations (begin, end);
    matrix.updateDestinationBuffers (end, begin);

    renderVelocityAndLayerPitch (begin, end);
    renderTransientLayer (begin, end);
    renderOscillatorLayer (begin, end);
    renderSubLayer (begin, end);

    if (sideChainOn)
    {
        markWritten (oscPair, end);
        markWritten (subPair, end);
        float* const ducked[] = { buffer (oscL), buffer (oscR), buffer (subL), buffer (subR) };
        ducker.process (ducked, 4, buffer (transientL), buffer (transientR), begin, end);
    }

    mixAndRoute (output, begin, end);

    renderedUpTo = end;
    if (masterEnvelope.finished)
    {
        noteStopped (false);
        return;
    }

    if (pitchSlideStages != nullptr && ! pitchSlide.finished)
        pitchSlideStages->stagePosition = (float) (pitchSlide.position / sampleRate);
}
