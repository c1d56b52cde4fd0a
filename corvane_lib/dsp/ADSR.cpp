/*
 * Generates an envelope one sample per process() call, with exponential attack, decay and release
 * segments and a counted hold. Each segment is a one-pole step, output = coef * output + base,
 * aimed past its end level so the curve crosses it in finite time and is clamped there. The
 * setters turn seconds into sample counts and recompute the coef/base pairs; setSampleRate
 * reapplies the stored seconds.
 */
#include "ADSR.h"

#include <algorithm>
#include <cmath>

namespace corvane
{
namespace
{
float cleanSeconds (float s) { return std::isfinite (s) ? std::max (0.0f, s) : 0.0f; }
} // namespace

ADSR::ADSR()
{
    updateAttack();
    updateDecay();
    updateRelease();
}

// Over `rate` steps the distance to the target shrinks by ratio / (1 + ratio). Attack from 0 aims
// at 1 + ratio, so after attackRate steps output = (1 + ratio)(1 - ratio / (1 + ratio)) = 1
// exactly.
float ADSR::coefficient (float rate, float ratio)
{
    // A rate under one sample means "at once": the next step lands on the target.
    if (! (rate >= 1.0f))
        return 0.0f;
    return std::exp (-std::log ((1.0f + ratio) / ratio) / rate);
}

void ADSR::updateAttack()
{
    attackCoef = coefficient (attackRate, attackRatio);
    attackBase = (1.0f + attackRatio) * (1.0f - attackCoef);
}

void ADSR::updateDecay()
{
    decayCoef = coefficient (decayRate, decayReleaseRatio);
    // Aims ratio below sustain, so decay crosses sustainLevel and stops there.
    decayBase = (sustainLevel - decayReleaseRatio) * (1.0f - decayCoef);
}

void ADSR::updateRelease()
{
    releaseCoef = coefficient (releaseRate, decayReleaseRatio);
    releaseBase = -decayReleaseRatio * (1.0f - releaseCoef);
}

void ADSR::prepare (double newSampleRate, int newBlockSize, int newNumChannels)
{
    setSampleRate (newSampleRate);
    blockSize = newBlockSize;
    numChannels = newNumChannels;
}

void ADSR::setSampleRate (double newSampleRate)
{
    // Non-positive or non-finite rates are ignored, keeping the old rate and segment lengths.
    if (! (newSampleRate > 0.0) || ! std::isfinite (newSampleRate))
        return;

    sampleRate = newSampleRate;
    setAttack (attackSeconds);
    setHold (holdSeconds);
    setDecay (decaySeconds);
    setRelease (releaseSeconds);
}

void ADSR::setAttack (float seconds)
{
    attackSeconds = cleanSeconds (seconds);
    attackRate = (float) (attackSeconds * sampleRate);
    updateAttack();
}

void ADSR::setHold (float seconds)
{
    holdSeconds = cleanSeconds (seconds);
    holdLength = (float) (holdSeconds * sampleRate);
}

void ADSR::setDecay (float seconds)
{
    decaySeconds = cleanSeconds (seconds);
    decayRate = (float) (decaySeconds * sampleRate);
    updateDecay();
}

void ADSR::setRelease (float seconds)
{
    releaseSeconds = cleanSeconds (seconds);
    releaseRate = (float) (releaseSeconds * sampleRate);
    updateRelease();
}

void ADSR::setSustain (float level)
{
    sustainLevel = std::isfinite (level) ? std::clamp (level, 0.0f, 1.0f) : 0.0f;
    // decayBase depends on sustainLevel.
    updateDecay();
}

float ADSR::process()
{
    switch (state)
    {
        case attack:
            output = attackCoef * output + attackBase;
            if (output >= 1.0f)
            {
                output = 1.0f;
                state = hold;
            }
            break;

        case hold:
            holdCounter += 1.0f;
            // With holdLength 0, hold lasts one sample: the counter reaches 1, which exceeds 0.
            if (holdCounter > holdLength)
                state = decay;
            break;

        case decay:
            // Resets the counter so the next hold counts from zero.
            holdCounter = 0.0f;
            output = decayCoef * output + decayBase;
            if (output <= sustainLevel)
            {
                output = sustainLevel;
                state = sustain;
            }
            break;

        case release:
            holdCounter = 0.0f;
            output = releaseCoef * output + releaseBase;
            if (output <= 0.0f)
            {
                output = 0.0f;
                state = idle;
            }
            break;

        case sustain:
        case idle:
        default:
            break;
    }

    // True only on the call whose state differs from the previous call's state.
    stageChanged = state != previousState;
    previousState = state;
    return output;
}

} // namespace corvane
