#include "SideChainCompressor.h"

SideChainCompressor::SideChainCompressor()
{
    for (auto* f : { &followerLeft, &followerRight })
    {
        f->analog = true;
        f->attackCoefficient = 0.0;
    }
}

void SideChainCompressor::setSampleRate (double newSampleRate)
{
    corvane::AudioComponent::setSampleRate (newSampleRate);
    coefficientRate = 0.0;
}

void SideChainCompressor::setThresholdDecibels (float dB) noexcept
{
    if (std::isfinite (dB))
        thresholdDb = dB;
}

void SideChainCompressor::setReleaseMs (float ms) noexcept
{
    if (std::isfinite (ms))
        releaseMs = juce::jmax (0.0f, ms);
}

void SideChainCompressor::reset() noexcept
{
    followerLeft.reset();
    followerRight.reset();
}

void SideChainCompressor::process (float* left, float* right, const float* keyLeft, const float* keyRight,
                                   int startSample, int endSample)
{
    if (! enabled.load (std::memory_order_relaxed) || left == nullptr || right == nullptr
        || keyLeft == nullptr || keyRight == nullptr || startSample < 0 || endSample <= startSample)
        return;

    const double release = releaseMs.load (std::memory_order_relaxed);
    if (coefficientRate != sampleRate || release != coefficientReleaseMs)
    {
        coefficientRate = sampleRate;
        coefficientReleaseMs = release;
        for (auto* f : { &followerLeft, &followerRight })
        {
            f->sampleRate = sampleRate;
            f->setReleaseTime (release * 0.001);
        }
    }

    const double threshold = thresholdDb.load (std::memory_order_relaxed);
    const double slope = 1.0 - 1.0 / (double) juce::jlimit (1.0f, 40.0f, ratio);
    double reduction = 0.0;
    const double quiet = corvane::levelSurelyBelow (threshold);

    for (int i = startSample; i < endSample; ++i)
    {
        auto keyLevel = [] (float k) { return std::isnan (k) ? 0.0 : juce::jmin ((double) std::abs (k), 1.0e6); };
        const double mean = 0.5 * (followerLeft.follow (keyLevel (keyLeft[i])) + followerRight.follow (keyLevel (keyRight[i])));
        if (mean < quiet)
        {
            reduction = 0.0; // the gain would be exactly 1
            continue;
        }
        const double level = mean > 0.0 ? 20.0 * std::log10 (mean) : -96.0;
        reduction = juce::jmin ((threshold - level) * slope, 0.0);
        const auto gain = (float) std::exp2 (reduction * 0.16609640474436813);
        left[i] *= gain;
        right[i] *= gain;
    }

    lastReductionDb.store ((float) reduction, std::memory_order_relaxed);
}
