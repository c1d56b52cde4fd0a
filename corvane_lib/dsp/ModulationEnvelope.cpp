/*
 * Plays an envelope stage set one sample at a time: process() first handles a pending start or
 * release, then evaluates the current stage's curve, and on reaching the stage's length moves on,
 * loops back from the loop end to the loop start, holds at the sustain point or finishes.
 * prepareStage() works out each stage's levels, length and curve once, so each sample needs only a
 * multiply and a divide. renderBlock() and skip() hand every sample that lies strictly inside a
 * stage to the curve in bulk, and leave stage boundaries, requests and holds to process(). Display
 * fields in the stage set (stage, position, level) are stored along the way.
 */
#include "ModulationEnvelope.h"

#include "corvane_lib/processor/BPMAndTimeSignature.h"

#include <algorithm>
#include <cmath>

namespace corvane
{
namespace
{
// Longest stage we will count in samples; keeps the int counters far from overflow.
constexpr double maxStageSamples = 1.0e9;
} // namespace

ModulationEnvelope::ModulationEnvelope (EnvelopeStages* stageSet, BPMAndTimeSignature* tempoSource)
    : stages (stageSet), tempo (tempoSource)
{
}

void ModulationEnvelope::prepare (double newSampleRate, int newBlockSize, int newNumChannels)
{
    setSampleRate (newSampleRate);
    blockSize = newBlockSize;
    numChannels = newNumChannels;
}

void ModulationEnvelope::setSampleRate (double newSampleRate)
{
    // The negated comparison also rejects NaN; a bad rate leaves the previous one in place.
    if (! (newSampleRate > 0.0) || ! std::isfinite (newSampleRate))
        return;

    sampleRate = newSampleRate;
    if (stages != nullptr)
        stages->sampleRate = newSampleRate;
}

double ModulationEnvelope::getSamplesPerBar() const noexcept
{
    // An explicit tempo source wins over the one the stage set offers; with neither, the fallback
    // below applies.
    auto* t = tempo != nullptr ? tempo : (stages != nullptr ? stages->getTempo() : nullptr);

    double bpm = t != nullptr ? t->getBpm() : 120.0;
    int beatsPerBar = t != nullptr ? t->getNumerator() : 4;

    // A host can report nonsense while stopped; fall back to a plain 4/4 at 120.
    if (! std::isfinite (bpm) || bpm < 1.0)
        bpm = 120.0;
    if (beatsPerBar < 1)
        beatsPerBar = 4;

    // Example: 4 beats at 120 bpm and 48000 Hz give 4 × 60 × 48000 / 120 = 96000 samples per bar.
    return (beatsPerBar * 60.0) * sampleRate * (1.0 / bpm);
}

void ModulationEnvelope::prepareStage()
{
    if (stages == nullptr)
        return;

    auto& s = *stages;
    const int n = s.getNumPoints();
    if (n < 1)
        return;

    stage = juce::jlimit (0, n - 1, stage);
    // Without startFromStageLevel the stage starts from whatever the envelope is outputting, so a
    // retrigger or a release jump does not step.
    startLevel = s.startFromStageLevel ? s.amps.getUnchecked (stage) : output;
    unitLength = getSamplesPerBar();

    // A stage runs from point stage to point next, and its length is the next point's time in
    // bars; on the last point next equals stage.
    int next = juce::jmin (stage + 1, n - 1);
    endLevel = s.amps.getUnchecked (next);
    double length = s.times.getUnchecked (next) * unitLength;

    // A zero-length segment is skipped once, to the one after it; if that one is also zero, the
    // clamp below stretches it to 2 samples.
    if (length <= 0.0)
    {
        const int skipped = stage;
        stage = juce::jmin (stage + 1, n - 1);
        startLevel = s.amps.getUnchecked (stage);
        next = juce::jmin (skipped + 2, n - 1);
        endLevel = s.amps.getUnchecked (next);
        length = s.times.getUnchecked (next) * unitLength;
    }

    const float c = stage < s.curves.size() ? s.curves.getUnchecked (stage) : 0.5f;
    // With c = 0.5, 1 − c = 0.5 and curveFactor = 1 − 2 = −1, so the curve's divisor (p − 1)(−1) +
    // p is 1 and the stage is a straight line; a missing curve entry therefore means linear.
    curveFactor = 1.0f - 1.0f / juce::jlimit (0.005f, 0.999f, 1.0f - c);

    loopStartCopy = s.loopStart;
    loopEndCopy = s.loopEnd;
    stageLength = (float) juce::jlimit (2.0, maxStageSamples, length);
    delta = endLevel - startLevel;
    inverseLength = 1.0f / stageLength;
}

int ModulationEnvelope::sustainCounter (int numPoints) const noexcept
{
    double sum = 0.0;
    // Sums the times of points 0 through loopStart (clamped to the last point) and converts bars
    // to samples; callers have checked stages.
    for (int i = 0; i <= juce::jmin (stages->loopStart, numPoints - 1); ++i)
        sum += stages->times.getUnchecked (i);
    return (int) juce::jlimit (0.0, maxStageSamples, sum * unitLength);
}

void ModulationEnvelope::finish (int numPoints) noexcept
{
    // Land exactly on the last level; the curve only approaches it.
    if (numPoints > 0)
        output = stages->amps.getUnchecked (numPoints - 1);

    finished = true;
    sampleInStage = counter = stage = 0;
    if (resetDisplayOnFinish)
    {
        // Only when resetDisplayOnFinish is set does the display go back to no stage and position
        // 0.
        stages->stagePosition.store (0.0f, std::memory_order_relaxed);
        stages->currentStage.store (-1, std::memory_order_relaxed);
    }
}

float ModulationEnvelope::mapPolarity (float level) const noexcept
{
    switch (stages != nullptr ? stages->polarity : 0)
    {
        // Polarity 2 spreads 0 … 1 over −1 … 1 (0.25 becomes −0.5); polarity 1 shifts it to −1 …
        // 0.
        case 2:  return 2.0f * level - 1.0f;
        case 1:  return level - 1.0f;
        default: return level;
    }
}

float ModulationEnvelope::process()
{
    if (stages == nullptr)
        return 0.0f;

    auto& s = *stages;
    const int n = s.getNumPoints();
    const bool hasSustain = s.loopEnd >= 0 && s.loopEnd < n;

    if (startRequested)
    {
        startRequested = false;
        counter = stage = sampleInStage = 0;
        finished = released = false;

        // Fewer than two points leave no stage to play: one point finishes on its level, none
        // keeps the current output.
        if (n < 2)
        {
            finish (n);
            return mapPolarity (output);
        }

        prepareStage();
        s.currentStage.store (stage, std::memory_order_relaxed);
    }
    else if (releaseRequested)
    {
        // Without a release jump the request is consumed and ignored, so a stale one
        // cannot release a later note.
        releaseRequested = false;

        if (s.releaseJumpsToSustain && ! finished)
        {
            released = true;

            // A sustain point with a stage after it: restart from that point and play the rest as
            // the release.
            if (hasSustain && s.loopEnd < n - 1)
            {
                stage = s.loopEnd;
                prepareStage();
                counter = sustainCounter (n);
                s.currentStage.store (stage, std::memory_order_relaxed);
                sampleInStage = 0;
            }
            else if (hasSustain)
            {
                // Sustaining on the last point: there is no release stage left to play.
                finish (n);
            }
        }
    }

    if (finished || n < 2)
        return mapPolarity (output);

    ++counter;
    s.stagePosition.store ((float) (sampleInStage / unitLength), std::memory_order_relaxed);

    // p rises from 0 toward 1 over the stage.
    const float p = (float) sampleInStage * inverseLength;
    output = startLevel + delta * p / ((p - 1.0f) * curveFactor + p);

    // The held level overrides the curve just computed, and the stage never advances until
    // released.
    if (hasSustain && stage == s.loopEnd && s.holdAtSustain && ! released)
        return holdAtSustainLevel (n);

    // The stage ends once the incremented position reaches the float length: a length of 100.5
    // plays positions 0 … 100, 101 samples.
    if (++sampleInStage < stageLength)
        return mapPolarity (output);

    ++stage;
    s.currentStage.store (stage, std::memory_order_relaxed);
    s.stagePosition.store (0.0f, std::memory_order_relaxed);
    if (stage == s.loopStart)
        loopCounter = counter;

    if (stage >= n - 1 && released)
    {
        finish (n);
        return mapPolarity (output);
    }

    // A loop needs loopStart before loopEnd and a sustain point in range; the jump snaps output to
    // the loop start's level.
    const bool loopValid = s.loopStart >= 0 && s.loopStart < s.loopEnd && hasSustain;
    if (s.loopOn && loopValid && stage == s.loopEnd && ! released)
    {
        stage = s.loopStart;
        counter = loopCounter;
        output = s.amps.getUnchecked (stage);
        s.currentLevel.store (output, std::memory_order_relaxed);
        s.currentStage.store (stage, std::memory_order_relaxed);
    }

    // More points ahead start the next stage; on the last point the envelope either holds there as
    // a sustain or ends.
    if (stage < n - 1)
    {
        prepareStage();
        sampleInStage = 0;
    }
    else if (stage == s.loopEnd && s.holdAtSustain && ! released)
    {
        // Sustain point on the last point: hold its level until the key is released.
        output = s.amps.getUnchecked (stage);
        sampleInStage = 0;
    }
    else
    {
        finish (n);
    }

    return mapPolarity (output);
}

float ModulationEnvelope::holdAtSustainLevel (int numPoints) noexcept
{
    auto& s = *stages;
    output = s.amps.getUnchecked (stage);
    sampleInStage = 0;
    s.currentStage.store (stage, std::memory_order_relaxed);
    counter = sustainCounter (numPoints);
    return mapPolarity (output);
}

float ModulationEnvelope::processSettledHold() noexcept
{
    // What process() leaves on a held sample at position 0, without the curve it then discards
    // (the bar's length is always positive, so the position is +0).
    stages->stagePosition.store (0.0f, std::memory_order_relaxed);
    return holdAtSustainLevel (stages->getNumPoints());
}

bool ModulationEnvelope::isHoldingAtSustain() const noexcept
{
    if (stages == nullptr || startRequested || releaseRequested || finished)
        return false;
    const auto& s = *stages;
    const int n = s.getNumPoints();
    const bool hasSustain = s.loopEnd >= 0 && s.loopEnd < n;
    // Mirrors the hold check in process(), after the pending requests that process() would handle
    // first.
    return n >= 2 && hasSustain && stage == s.loopEnd && s.holdAtSustain && ! released;
}

bool ModulationEnvelope::isSettledHold() const noexcept
{
    // A held sample that starts at position 0 re-reads the level and stores exactly what every
    // following held sample would store again.
    return sampleInStage == 0 && isHoldingAtSustain();
}

int ModulationEnvelope::samplesInsideStage (int limit) const noexcept
{
    if (stages == nullptr || startRequested || releaseRequested || finished || limit <= 0 || isHoldingAtSustain())
        return 0;

    const int n = stages->getNumPoints();
    if (n < 2 || stage < 0 || stage >= n - 1)
        return 0;

    // Positions stay where a float counts integers exactly, so the comparison with the stage
    // length gives the same answer as process() does sample by sample.
    constexpr int exactLimit = 1 << 24;
    // Past 2^24 float positions could round, and then the bulk run could cross the stage end where
    // process() would not.
    if (sampleInStage < 0 || sampleInStage + limit >= exactLimit)
        return 0;
    // Example: stageLength 100.5 gives lastInside 100; at position 95 with limit 10 the run is 5
    // (positions 95 … 99), and position 100, which ends the stage, goes to process().
    const auto lastInside = (int) std::ceil (stageLength) - 1; // last position followed by another
    return juce::jlimit (0, limit, lastInside - sampleInStage);
}

int ModulationEnvelope::renderBlock (float* out, int numSamples, bool stopAtFinish, bool holdBookkeeping) noexcept
{
    // A held note's usual block: asked first, before the stage and its run are worked out.
    if (numSamples > 0 && isSettledHold())
    {
        // holdBookkeeping chooses the full held-sample update or only the re-read level; either
        // way every sample gets the same value.
        std::fill (out, out + numSamples, holdBookkeeping ? processSettledHold() : settledHoldLevel());
        return numSamples;
    }

    int i = 0;
    while (i < numSamples)
    {
        if (const int run = samplesInsideStage (numSamples - i); run > 0)
        {
            const int polarity = stages->polarity;
            for (int k = 0; k < run; ++k)
            {
                output = curveAt (sampleInStage++);
                // The same mapping as mapPolarity(), inlined for the bulk loop; stages is non-null
                // here because the run was positive.
                out[i + k] = polarity == 2 ? 2.0f * output - 1.0f : (polarity == 1 ? output - 1.0f : output);
            }
            i += run;
            counter += run;
            // The position of the last rendered sample, as process() would have stored it before
            // incrementing.
            stages->stagePosition.store ((float) ((sampleInStage - 1) / unitLength), std::memory_order_relaxed);
            continue;
        }

        // A boundary handled by process() can land on a settled hold, after which nothing more
        // changes.
        if (isSettledHold())
        {
            // The held level repeats for the rest of the block.
            std::fill (out + i, out + numSamples, processSettledHold());
            return numSamples;
        }

        out[i++] = process();
        if (stopAtFinish && finished)
            break;
    }
    return i;
}

void ModulationEnvelope::skip (int numSamples) noexcept
{
    if (numSamples > 0 && isSettledHold())
    {
        // One held sample's bookkeeping is all that numSamples of them would leave behind.
        processSettledHold();
        return;
    }

    int i = 0;
    while (i < numSamples)
    {
        if (const int run = samplesInsideStage (numSamples - i); run > 0)
        {
            sampleInStage += run;
            // Only the last skipped position's curve value is kept, since no one reads the ones
            // between.
            output = curveAt (sampleInStage - 1);
            i += run;
            counter += run;
            stages->stagePosition.store ((float) ((sampleInStage - 1) / unitLength), std::memory_order_relaxed);
            continue;
        }

        if (isSettledHold())
        {
            processSettledHold();
            break;
        }
        process();
        ++i;
    }
}

// A settled hold here only refreshes output; every other case needs the full skip.
void ModulationEnvelope::skipUnread (int numSamples) noexcept
{
    if (numSamples > 0 && isSettledHold())
        settledHoldLevel();
    else
        skip (numSamples);
}

} // namespace corvane
