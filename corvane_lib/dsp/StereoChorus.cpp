#include "StereoChorus.h"

namespace corvane
{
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

    for (int i = 0; i < numSamples; ++i)
    {
        const float rt = rate.getNextValue();
        const float d = depth.getNextValue();
        const float m = mix.getNextValue();

        if (rt != lastRate)
        {
            lastRate = rt;
            lfo.setFrequency (rt);
            lfo2.setFrequency (0.75 * rt);
        }

        const float s1 = lfo.process();
        const float s2 = lfo2.process();
        const float xL = l[i], xR = r[i];

        const float tL = left.readMs ((0.5f + 0.5f * s1) * d + offset + 1.0f);
        const float tR = right.readMs ((0.5f - 0.5f * s1) * d + offset + 1.0f);
        const float tC = centre.readMs ((0.5f * s2 + 0.5f) * d + offset + 1.0f);

        l[i] = (tL + 0.8f * tC) * m + xL * (1.0f - m);
        r[i] = (tR + 0.8f * tC) * m + xR * (1.0f - m);

        left.write (xL);
        right.write (xR);
        centre.write (0.5f * (xL + xR));
    }
}

} // namespace corvane
