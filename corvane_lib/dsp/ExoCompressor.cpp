#include "ExoCompressor.h"

#include "Conversions.h"
#include "ModulationMatrix.h"
#include "Silence.h"
#include "VectorClones.h"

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

void ExoCompressor::refreshCoefficients (double attackNow, double releaseNow) noexcept
{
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
}

struct ExoCompressor::BlockSettings
{
    double attackMs, releaseMs;
    float quiet;
    float inputGain, makeupGain, thresholdDb, ratio;
    ModulationInput input, threshold, ratioAmount, attack, release, saturation, makeup;
    bool timesModulated;
};

void ExoCompressor::process (float* left, float* right, int numSamples)
{
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    if (restsOnSilence (numSamples) && isSilent (left, right, numSamples))
    {
        decayOnSilence (numSamples);
        return;
    }

    const double attackNow = attackMs.load (std::memory_order_relaxed);
    const double releaseNow = releaseMs.load (std::memory_order_relaxed);
    refreshCoefficients (attackNow, releaseNow);

    const float threshold = thresholdDb.load (std::memory_order_relaxed);
    BlockSettings settings { attackNow,
                             releaseNow,
                             quietLevel.of (threshold),
                             inputGain.load (std::memory_order_relaxed),
                             makeupGain.load (std::memory_order_relaxed),
                             threshold,
                             ratio.load (std::memory_order_relaxed),
                             { modulationMatrix, inputGainDestination },
                             { modulationMatrix, thresholdDestination },
                             { modulationMatrix, ratioDestination },
                             { modulationMatrix, attackDestination },
                             { modulationMatrix, releaseDestination },
                             { modulationMatrix, saturationDestination },
                             { modulationMatrix, makeupDestination },
                             false };
    settings.timesModulated = settings.attack.isActive() || settings.release.isActive();

    for (int start = 0; start < numSamples; start += chunk)
        processChunk (left + start, right + start, juce::jmin (chunk, numSamples - start), start, settings);

    if (settings.timesModulated)
        coefficientRate = 0.0; // back to the unmodulated times at the next block
}

void ExoCompressor::processChunk (float* left, float* right, int n, int offset, const BlockSettings& settings) noexcept
{
    // The followers are a recurrence and run sample by sample; the gains depend only on their
    // levels, so the logarithms and exponentials run as one vector pass.
    followLevels (left, right, n, offset, settings);
    lastReductionDb.store (computeGains (n, offset, settings), std::memory_order_relaxed);
    applyGains (left, right, n, offset, settings);
}

void ExoCompressor::followLevels (const float* left, const float* right, int n, int offset,
                                  const BlockSettings& settings) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const int at = offset + i;
        if (settings.timesModulated)
            updateCoefficients (juce::jlimit (0.00001, (double) maxAttackMs, settings.attackMs + 299.0 * settings.attack[at]),
                                juce::jlimit (0.001, (double) maxReleaseMs, settings.releaseMs + 999.0 * settings.release[at]));

        const float inGain = juce::jmax (settings.inputGain + settings.input[at], 0.0f);
        const float xL = sanitise (left[i] * inGain);
        const float xR = sanitise (right[i] * inGain);
        inLeft[(size_t) i] = xL;
        inRight[(size_t) i] = xR;
        levels[(size_t) i] = (float) (0.5 * (followerLeft.follow (std::abs ((double) xL)) + followerRight.follow (std::abs ((double) xR))));
    }
}

CORVANE_VECTOR_CLONES float ExoCompressor::computeGains (int n, int offset, const BlockSettings& settings) noexcept
{
    if (! settings.threshold.isActive() && ! settings.ratioAmount.isActive())
    {
        const auto slope = kneeSlope (settings.ratio);
        return hardKneeGains (levels.data(), gains.data(), n, settings.thresholdDb, slope, settings.quiet);
    }

    // A modulated threshold can reduce even a silent input, so every sample takes the knee.
    float reduction = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const int at = offset + i;
        const double r = juce::jlimit (1.0, 40.0, (double) settings.ratio + 40.0 * settings.ratioAmount[at]);
        const float threshold = settings.thresholdDb + 46.0f * settings.threshold[at];
        const float level = levels[(size_t) i];
        const bool below = ! settings.threshold.isActive() && level < settings.quiet;
        reduction = below ? 0.0f : hardKneeReductionDecibels (level, threshold, kneeSlope (r));
        gains[(size_t) i] = below ? 1.0f : reductionGain (reduction);
    }
    return reduction;
}

CORVANE_VECTOR_CLONES void ExoCompressor::applyGains (float* left, float* right, int n, int offset, const BlockSettings& settings) noexcept
{
    // The one-sample delay becomes a shifted copy of the input, which leaves no sample depending
    // on another: the shaping then runs as one vector pass.
    float delayedL[chunk], delayedR[chunk], makeup[chunk], saturations[chunk];
    delayedL[0] = delayedLeft;
    delayedR[0] = delayedRight;
    std::copy (inLeft.begin(), inLeft.begin() + (n - 1), delayedL + 1);
    std::copy (inRight.begin(), inRight.begin() + (n - 1), delayedR + 1);
    delayedLeft = inLeft[(size_t) (n - 1)];
    delayedRight = inRight[(size_t) (n - 1)];

    for (int i = 0; i < n; ++i)
    {
        makeup[i] = juce::jlimit (0.0f, 24.0f, settings.makeupGain + 23.0f * settings.makeup[offset + i]);
        saturations[i] = juce::jlimit (0.0f, 1.0f, saturation + settings.saturation[offset + i]);
    }
    shape (delayedL, delayedR, gains.data(), makeup, saturations, left, right, n);
}

// Out of line, with outputs that alias nothing: only then does the compiler turn the loop into
// vector code (it gives up on checking eight pointers against each other at run time).
__attribute__ ((noinline)) CORVANE_VECTOR_CLONES void ExoCompressor::shape (const float* delayedL, const float* delayedR, const float* gain,
                                                      const float* makeup, const float* saturations,
                                                      float* __restrict left, float* __restrict right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float yL = delayedL[i] * gain[i], yR = delayedR[i] * gain[i];
        const float s = saturations[i] + 1.0e-8f;
        const float saturatedL = saturate (yL, s), saturatedR = saturate (yR, s);
        const bool saturating = saturations[i] > 0.0f;
        left[i] = (saturating ? saturatedL : yL) * makeup[i];
        right[i] = (saturating ? saturatedR : yR) * makeup[i];
    }
}

bool ExoCompressor::restsOnSilence (int numSamples) const noexcept
{
    return delayedLeft == 0.0f && delayedRight == 0.0f && staysAtZero (modulationMatrix, attackDestination, numSamples)
           && staysAtZero (modulationMatrix, releaseDestination, numSamples);
}

void ExoCompressor::decayOnSilence (int numSamples) noexcept
{
    if (followerLeft.value == 0.0 && followerRight.value == 0.0)
    {
        lastReductionDb.store (0.0f, std::memory_order_relaxed);
        return;
    }
    refreshCoefficients (attackMs.load (std::memory_order_relaxed), releaseMs.load (std::memory_order_relaxed));

    // On silence every sample takes the release; its whole block is one power of it.
    const double c = followerLeft.releaseCoefficient;
    if (c != decayCoefficient || numSamples != decayLength)
    {
        decayCoefficient = c;
        decayLength = numSamples;
        decayFactor = std::pow (c, (double) numSamples);
    }
    for (auto* follower : { &followerLeft, &followerRight })
        follower->decayBy (decayFactor);

    const auto level = followedLevel();
    const float threshold = thresholdDb.load (std::memory_order_relaxed);
    float reduction = 0.0f;
    if (! (level < quietLevel.of (threshold)))
        reduction = hardKneeReductionDecibels (level, threshold, kneeSlope (ratio.load (std::memory_order_relaxed)));
    lastReductionDb.store (reduction, std::memory_order_relaxed);
}

bool ExoCompressor::holdsOnlyQuietTail (int numSamples) const noexcept
{
    // While it still reduces, its gain will rise again, and with it whatever tail reaches it from
    // the effects before; so a tail counts as quiet only once the gain is back at 1.
    return std::abs (delayedLeft) < quietFloor && std::abs (delayedRight) < quietFloor
           && followedLevel() < quietLevel.of (thresholdDb.load (std::memory_order_relaxed))
           && staysAtZero (modulationMatrix, thresholdDestination, numSamples);
}

void ExoCompressor::endQuietTail() noexcept
{
    delayedLeft = delayedRight = 0.0f;
}

bool ExoCompressor::skipSilence (int numSamples) noexcept
{
    if (! restsOnSilence (numSamples))
        return false;
    decayOnSilence (numSamples);
    return true;
}

} // namespace corvane
