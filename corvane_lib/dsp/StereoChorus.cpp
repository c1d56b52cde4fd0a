#include "StereoChorus.h"

#include "VectorClones.h"

namespace corvane
{
namespace
{
/** One side's output: its tap with the centre's, mixed with the dry input. */
inline float mixed (float tap, float centreTap, float mix, float dry) noexcept
{
    return (tap + 0.8f * centreTap) * mix + dry * (1.0f - mix);
}
} // namespace

StereoChorus::StereoChorus()
{
    for (auto* line : { &left, &right, &centre })
    {
        line->setSize (InterpolatedDelay::slotsForRate (44100.0));
        line->setSampleRate (44100.0);
    }
    lfo.setSampleRate (44100.0);
    lfo2.setSampleRate (44100.0);
    lfo.setFrequency (0.0);
    lfo2.setFrequency (0.0);
}

void StereoChorus::setSampleRate (double newSampleRate)
{
    if (! isUsableRate (newSampleRate))
        return;

    AudioComponent::setSampleRate (newSampleRate);
    for (auto* line : { &left, &right, &centre })
        line->setSampleRate (newSampleRate);
    lfo.setSampleRate (newSampleRate);
    lfo2.setSampleRate (newSampleRate);
    lastRate = -1.0f;
}

void StereoChorus::process (float* l, float* r, int numSamples)
{
    if (l == nullptr || r == nullptr)
        return;

    for (int start = 0; start < numSamples; start += chunk)
        processChunk (l + start, r + start, juce::jmin (chunk, numSamples - start));
}

CORVANE_VECTOR_CLONES void StereoChorus::processChunk (float* l, float* r, int n) noexcept
{
    // The ramps and LFO phases first, in the order a sample-by-sample pass takes them; then the
    // sines, which depend on nothing but their phase and so run as one vector pass; then the taps.
    double phase1[chunk], phase2[chunk];
    float depthAt[chunk], mixAt[chunk], sweep1[chunk], sweep2[chunk];
    if (! rate.isSmoothing())
    {
        // A steady rate: the phases follow from the increments alone.
        followRate (rate.getTargetValue());
        lfo.phase = Oscillator::stepPhases (lfo.phase, lfo.increment, phase1, n);
        lfo2.phase = Oscillator::stepPhases (lfo2.phase, lfo2.increment, phase2, n);
        for (int i = 0; i < n; ++i)
        {
            depthAt[i] = depth.getNextValue();
            mixAt[i] = mix.getNextValue();
        }
    }
    else
    {
        // The phases stay in registers rather than going through the LFOs sample by sample.
        double p1 = lfo.phase, p2 = lfo2.phase;
        for (int i = 0; i < n; ++i)
        {
            followRate (rate.getNextValue());
            depthAt[i] = depth.getNextValue();
            mixAt[i] = mix.getNextValue();
            phase1[i] = p1 = Oscillator::nextPhase (p1, lfo.increment);
            phase2[i] = p2 = Oscillator::nextPhase (p2, lfo2.increment);
        }
        lfo.phase = p1;
        lfo2.phase = p2;
    }

    for (int i = 0; i < n; ++i)
    {
        sweep1[i] = SineLFO::valueAt (phase1[i]);
        sweep2[i] = SineLFO::valueAt (phase2[i]);
    }

    // Where the three taps read, for the whole chunk at once.
    float msLeft[chunk], msRight[chunk], msCentre[chunk];
    for (int i = 0; i < n; ++i)
    {
        const float s1 = sweep1[i], s2 = sweep2[i], d = depthAt[i];
        msLeft[i] = (0.5f + 0.5f * s1) * d + offset + 1.0f;
        msRight[i] = (0.5f - 0.5f * s1) * d + offset + 1.0f;
        msCentre[i] = (0.5f * s2 + 0.5f) * d + offset + 1.0f;
    }
    left.locateTapsMs (msLeft, n, tapsLeft);
    right.locateTapsMs (msRight, n, tapsRight);
    centre.locateTapsMs (msCentre, n, tapsCentre);

    // Nothing fed back, so the inputs can go into the lines first, and the taps be read in
    // vector passes without waiting on a write each sample.
    if (writeRunAhead (left, right, centre, tapsLeft, tapsRight, tapsCentre, l, r, n))
    {
        float tL[chunk], tR[chunk], tC[chunk];
        left.readTaps (tapsLeft, tL, n);
        right.readTaps (tapsRight, tR, n);
        centre.readTaps (tapsCentre, tC, n);
        for (int i = 0; i < n; ++i)
        {
            l[i] = mixed (tL[i], tC[i], mixAt[i], l[i]);
            r[i] = mixed (tR[i], tC[i], mixAt[i], r[i]);
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float m = mixAt[i];
        const float xL = l[i], xR = r[i];

        const float tL = left.readTap (tapsLeft, i);
        const float tR = right.readTap (tapsRight, i);
        const float tC = centre.readTap (tapsCentre, i);

        l[i] = mixed (tL, tC, m, xL);
        r[i] = mixed (tR, tC, m, xR);

        left.write (xL);
        right.write (xR);
        centre.write (0.5f * (xL + xR));
    }
}

bool writeRunAhead (InterpolatedDelay& left, InterpolatedDelay& right, InterpolatedDelay& centre,
                    const InterpolatedDelay::TapRun& tapsLeft, const InterpolatedDelay::TapRun& tapsRight,
                    const InterpolatedDelay::TapRun& tapsCentre, const float* l, const float* r, int n) noexcept
{
    if (n > InterpolatedDelay::TapRun::maxLength
        || ! (left.canWriteAhead (tapsLeft, n) && right.canWriteAhead (tapsRight, n) && centre.canWriteAhead (tapsCentre, n)))
        return false;
    float middle[InterpolatedDelay::TapRun::maxLength];
    for (int i = 0; i < n; ++i)
        middle[i] = 0.5f * (l[i] + r[i]);
    left.writeRun (l, n);
    right.writeRun (r, n);
    centre.writeRun (middle, n);
    return true;
}

void StereoChorus::followRate (float rt) noexcept
{
    if (rt != lastRate)
    {
        lastRate = rt;
        lfo.setFrequency (rt);
        lfo2.setFrequency (0.75 * rt);
    }
}

bool StereoChorus::settleForSilence() noexcept
{
    if (rate.isSmoothing() || depth.isSmoothing() || mix.isSmoothing())
        return false;
    followRate (rate.getTargetValue());
    return true;
}

} // namespace corvane
