#include "ExoCompressor.h"

#include "Conversions.h"
#include "ModulationMatrix.h"

namespace corvane
{
namespace
{
float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

/** NaN becomes silence and anything beyond +120 dBFS is held there, so the followers and the
    delay always stay finite. */
float sanitise (float x) noexcept
{
    return std::isnan (x) ? 0.0f : juce::jlimit (-1.0e6f, 1.0e6f, x);
}

/** y ÷ (1 + (s·y)² ÷ 4) rises to its peak of 1 ÷ s at |y| = 2 ÷ s; beyond that the input is held
    at the peak so that louder never comes out quieter. */
float saturate (float y, float s) noexcept
{
    const float limit = 2.0f / s;
    y = juce::jlimit (-limit, limit, y);
    const float sy = s * y;
    return juce::jlimit (-0.9999899864196777f, 0.9999899864196777f, y / (1.0f + sy * sy * 0.25f));
}
} // namespace

ExoCompressor::ExoCompressor()
{
    followerLeft.sampleRate = followerRight.sampleRate = sampleRate;
    updateCoefficients (attackMs.load(), releaseMs.load());
}

void ExoCompressor::applyFixedSettings()
{
    analogFollowers = false;
    setRatio (10.0f);
}

void ExoCompressor::setInputGainDecibels (float dB) noexcept { inputGain = decibelsToGain (finiteOr (dB, 0.0f)); }
void ExoCompressor::setThresholdDecibels (float dB) noexcept { thresholdDb = finiteOr (dB, 0.0f); }
void ExoCompressor::setMakeupDecibels (float dB) noexcept { makeupGain = decibelsToGain (finiteOr (dB, 0.0f)); }
void ExoCompressor::setAttackMs (float ms) noexcept { attackMs = juce::jlimit (0.0f, maxAttackMs, finiteOr (ms, 0.0f)); }
void ExoCompressor::setReleaseMs (float ms) noexcept { releaseMs = juce::jlimit (0.0f, maxReleaseMs, finiteOr (ms, 0.0f)); }
void ExoCompressor::setRatio (float newRatio) noexcept { ratio = juce::jlimit (1.0f, 40.0f, finiteOr (newRatio, 1.0f)); }

void ExoCompressor::setSampleRate (double newSampleRate)
{
    AudioComponent::setSampleRate (newSampleRate);
    coefficientRate = 0.0; // recomputed at the next block for the new rate
}

void ExoCompressor::reset() noexcept
{
    followerLeft.reset();
    followerRight.reset();
    delayedLeft = delayedRight = 0.0f;
}

void ExoCompressor::updateCoefficients (double attack, double release) noexcept
{
    for (auto* f : { &followerLeft, &followerRight })
    {
        f->sampleRate = sampleRate;
        f->analog = coefficientAnalog;
        f->setAttackTime (attack * 0.001);
        f->setReleaseTime (release * 0.001);
    }
}

void ExoCompressor::process (float* left, float* right, int numSamples)
{
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    const double attackNow = attackMs.load (std::memory_order_relaxed);
    const double releaseNow = releaseMs.load (std::memory_order_relaxed);
    const bool analogNow = analogFollowers.load (std::memory_order_relaxed);
    if (coefficientRate != sampleRate || attackNow != coefficientAttackMs || releaseNow != coefficientReleaseMs
        || analogNow != coefficientAnalog)
    {
        coefficientRate = sampleRate;
        coefficientAttackMs = attackNow;
        coefficientReleaseMs = releaseNow;
        coefficientAnalog = analogNow;
        updateCoefficients (attackNow, releaseNow);
    }

    const float gIn = inputGain.load (std::memory_order_relaxed);
    const float gMk = makeupGain.load (std::memory_order_relaxed);
    const float threshold = thresholdDb.load (std::memory_order_relaxed);
    const float baseRatio = ratio.load (std::memory_order_relaxed);

    const ModulationInput mIn (modulationMatrix, inputGainDestination);
    const ModulationInput mThreshold (modulationMatrix, thresholdDestination);
    const ModulationInput mRatio (modulationMatrix, ratioDestination);
    const ModulationInput mAttack (modulationMatrix, attackDestination);
    const ModulationInput mRelease (modulationMatrix, releaseDestination);
    const ModulationInput mSaturation (modulationMatrix, saturationDestination);
    const ModulationInput mMakeup (modulationMatrix, makeupDestination);
    const bool timesModulated = mAttack.isActive() || mRelease.isActive();

    float reduction = 0.0f;
    const double quiet = levelSurelyBelow (threshold);

    for (int i = 0; i < numSamples; ++i)
    {
        const float inGain = juce::jmax (gIn + mIn[i], 0.0f);
        const float mkGain = juce::jlimit (0.0f, 24.0f, gMk + 23.0f * mMakeup[i]);
        const float sat = juce::jlimit (0.0f, 1.0f, saturation + mSaturation[i]);

        if (timesModulated)
            updateCoefficients (juce::jlimit (0.00001, (double) maxAttackMs, attackNow + 299.0 * mAttack[i]),
                                juce::jlimit (0.001, (double) maxReleaseMs, releaseNow + 999.0 * mRelease[i]));

        const float xL = sanitise (left[i] * inGain);
        const float xR = sanitise (right[i] * inGain);

        const double mean = 0.5 * (followerLeft.follow (std::abs ((double) xL)) + followerRight.follow (std::abs ((double) xR)));
        float gain = 1.0f;
        if (mThreshold.isActive() || ! (mean < quiet))
        {
            const double level = mean > 0.0 ? 20.0 * std::log10 (mean) : -96.0;
            const double r = juce::jlimit (1.0, 40.0, (double) baseRatio + 40.0 * mRatio[i]);
            const double slope = 1.0 - 1.0 / r;
            reduction = (float) juce::jmin (((double) threshold + 46.0 * mThreshold[i] - level) * slope, 0.0);
            gain = decibelsToGain (reduction);
        }
        else
        {
            reduction = 0.0f;
        }

        float yL = delayedLeft * gain, yR = delayedRight * gain;
        if (sat > 0.0f)
        {
            const float s = sat + 1.0e-8f;
            yL = saturate (yL, s);
            yR = saturate (yR, s);
        }

        left[i] = yL * mkGain;
        right[i] = yR * mkGain;
        delayedLeft = xL;
        delayedRight = xR;
    }

    if (timesModulated)
        coefficientRate = 0.0; // back to the unmodulated times at the next block

    lastReductionDb.store (reduction, std::memory_order_relaxed);
}

bool ExoCompressor::skipSilence (int) noexcept
{
    // Empty followers and delay stay empty on silence and give silence out. A modulated threshold
    // can show a reduction even on silence, so that case runs.
    if (followerLeft.value != 0.0 || followerRight.value != 0.0 || delayedLeft != 0.0f || delayedRight != 0.0f
        || ModulationInput (modulationMatrix, thresholdDestination).isActive())
        return false;
    lastReductionDb.store (0.0f, std::memory_order_relaxed);
    return true;
}

} // namespace corvane
