#pragma once

#include "AudioComponent.h"

#include "EnvelopeStages.h"

namespace corvane
{
class BPMAndTimeSignature;

/** Plays an EnvelopeStages set sample by sample, with stage times in bars of the current tempo.

    The owner sets startRequested at note start and releaseRequested at note release, calls
    process() once per sample and reads finished. Everything per sample is plain arithmetic;
    a stage's division happens once, when it starts. */
class ModulationEnvelope : public AudioComponent
{
public:
    explicit ModulationEnvelope (EnvelopeStages* stageSet = nullptr, BPMAndTimeSignature* tempoSource = nullptr);
    ~ModulationEnvelope() override = default;
    using AudioComponent::process;

    void setStages (EnvelopeStages* stageSet) noexcept { stages = stageSet; }
    void setTempo (BPMAndTimeSignature* tempoSource) noexcept { tempo = tempoSource; }

    void prepare (double newSampleRate, int newBlockSize, int newNumChannels) override;
    /** Stores the rate here and in the stage set. */
    void setSampleRate (double newSampleRate) override;
    /** One sample of the envelope, mapped by the stage set's polarity. */
    float process() override;

    /** Renders up to numSamples samples into out, exactly as that many process() calls would.
        With stopAtFinish it stops after the sample that finishes the envelope and returns how
        many it rendered; otherwise it always renders numSamples. Without holdBookkeeping a
        block that starts in a settled hold only re-reads the held level: the sample counter and
        the display fields, which no output depends on, are left as they are. */
    int renderBlock (float* out, int numSamples, bool stopAtFinish = false, bool holdBookkeeping = true) noexcept;
    /** Advances numSamples samples, leaving every field as that many process() calls would,
        without producing the values in between (for an envelope nothing listens to). */
    void skip (int numSamples) noexcept;
    /** skip() for an envelope whose values nobody reads, keeping what any later output depends
        on. A settled hold only re-reads its level, which a new note starts from; the sample
        counter and the display fields, which no output depends on, are left as they are. */
    void skipUnread (int numSamples) noexcept;

    /** Sets up the current stage: its levels, length in samples and curve. */
    void prepareStage();

    /** Samples in one bar at the current tempo and rate. */
    double getSamplesPerBar() const noexcept;

    EnvelopeStages* stages = nullptr;
    BPMAndTimeSignature* tempo = nullptr;
    int stage = 0;
    int sampleInStage = 0;
    int counter = 0;
    int loopCounter = 0;
    float output = 0.0f;
    float startLevel = 0.0f, endLevel = 0.0f, delta = 0.0f;
    float stageLength = 2.0f, inverseLength = 0.5f, curveFactor = -1.0f;
    double unitLength = 88200.0;
    int loopStartCopy = 0, loopEndCopy = 0;
    bool startRequested = false;
    bool releaseRequested = false;
    bool finished = true;
    bool released = false;
    bool resetDisplayOnFinish = true;

private:
    float mapPolarity (float level) const noexcept;
    /** The next process() call holds the sustain level. */
    bool isHoldingAtSustain() const noexcept;
    /** The next process() call holds, and the ones after it would change nothing more. */
    bool isSettledHold() const noexcept;
    /** How many of the next `limit` samples lie strictly inside the current stage, so that
        process() would only evaluate the curve for them; 0 when the next sample needs care. */
    int samplesInsideStage (int limit) const noexcept;
    float curveAt (int position) const noexcept
    {
        const float p = (float) position * inverseLength;
        return startLevel + delta * p / ((p - 1.0f) * curveFactor + p);
    }
    int sustainCounter (int numPoints) const noexcept;
    /** The held sample's bookkeeping and level (process() on a held sample). */
    float holdAtSustainLevel (int numPoints) noexcept;
    /** process() on a settled hold (isSettledHold() must be true). */
    float processSettledHold() noexcept;
    /** The part of processSettledHold() any output depends on: the level, re-read. */
    float settledHoldLevel() noexcept
    {
        output = stages->amps.getUnchecked (stage);
        return mapPolarity (output);
    }
    void finish (int numPoints) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationEnvelope)
};

} // namespace corvane
