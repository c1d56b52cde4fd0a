#include "HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

namespace corvane
{
namespace
{
using Oversampling = juce::dsp::Oversampling<float>;

template <typename Path>
Path designPath (float transitionWidth, float stopBandDecibels)
{
    auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (
        transitionWidth, stopBandDecibels);

    Path path;
    auto add = [&path] (float c)
    {
        if (path.total < (int) path.coefficients.size())
            path.coefficients[(size_t) path.total++] = c;
    };
    for (int i = 0; i < structure.directPath.size(); ++i)
        add (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        add (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    // JUCE splits the list in halves, whatever the two paths' own lengths were.
    path.direct = path.total - path.total / 2;
    return path;
}

/** One first-order allpass section, written exactly as JUCE's stage computes it. */
inline float allpass (float alpha, float input, float& state) noexcept
{
    const float output = alpha * input + state;
    state = input - alpha * output;
    return output;
}

inline void snapToZero (float& x) noexcept
{
    if (! (x < -1.0e-8f || x > 1.0e-8f))
        x = 0.0f;
}
} // namespace

HalfBandOversampler::HalfBandOversampler()
{
    // JUCE's maximum-quality first stage: transition widths 0.1 × 0.5 and 0.12 × 0.5.
    upPath = designPath<Path> (0.10f * 0.5f, -90.0f);
    downPath = designPath<Path> (0.12f * 0.5f, -75.0f);

    // The uncompensated latency from JUCE itself, rounded up the way its integer-latency mode does.
    const Oversampling reference (2, 1, Oversampling::filterHalfBandPolyphaseIIR, true, false);
    const float uncompensated = reference.getLatencyInSamples();
    float fractional = 1.0f - (uncompensated - std::floor (uncompensated));
    if (fractional == 1.0f)
        fractional = 0.0f;
    else if (fractional < 0.618f)
        fractional += 1.0f;
    latency = uncompensated + fractional;
    compensateLatency = fractional > 0.0f;

    // juce::dsp::DelayLine<float, Thiran>::setDelay for a line of 8 samples.
    const float delay = juce::jlimit (0.0f, 8.0f, fractional);
    thiranDelay = (int) std::floor (delay);
    thiranFraction = delay - (float) thiranDelay;
    if (thiranFraction < 0.618f && thiranDelay >= 1)
    {
        thiranFraction++;
        thiranDelay--;
    }
    thiranAlpha = (1 - thiranFraction) / (1 + thiranFraction);
    jassert (thiranDelay + 1 < (int) thiranHistory[0].size());
}

void HalfBandOversampler::reset() noexcept
{
    for (auto* states : { &upState, &downState })
        for (auto& s : *states)
            s.fill (0.0f);
    downDelay.fill (0.0f);
    for (auto& h : thiranHistory)
        h.fill (0.0f);
    thiranState.fill (0.0f);
}

void HalfBandOversampler::processUp (const float* const* in, float* const* up, int n) noexcept
{
    const auto* c = upPath.coefficients.data();
    const int direct = upPath.direct, total = upPath.total;
    auto* sL = upState[0].data();
    auto* sR = upState[1].data();
    const float* inL = in[0];
    const float* inR = in[1];
    float* upL = up[0];
    float* upR = up[1];

    for (int i = 0; i < n; ++i)
    {
        float l = inL[i], r = inR[i];
        for (int k = 0; k < direct; ++k)
        {
            l = allpass (c[k], l, sL[k]);
            r = allpass (c[k], r, sR[k]);
        }
        upL[2 * i] = l;
        upR[2 * i] = r;

        l = inL[i];
        r = inR[i];
        for (int k = direct; k < total; ++k)
        {
            l = allpass (c[k], l, sL[k]);
            r = allpass (c[k], r, sR[k]);
        }
        upL[2 * i + 1] = l;
        upR[2 * i + 1] = r;
    }

    for (int k = 0; k < total; ++k)
    {
        snapToZero (sL[k]);
        snapToZero (sR[k]);
    }
}

void HalfBandOversampler::processDown (const float* const* up, float* const* out, int n) noexcept
{
    const auto* c = downPath.coefficients.data();
    const int direct = downPath.direct, total = downPath.total;
    auto* sL = downState[0].data();
    auto* sR = downState[1].data();
    const float* upL = up[0];
    const float* upR = up[1];
    float* outL = out[0];
    float* outR = out[1];
    float delayL = downDelay[0], delayR = downDelay[1];

    for (int i = 0; i < n; ++i)
    {
        float l = upL[2 * i], r = upR[2 * i];
        for (int k = 0; k < direct; ++k)
        {
            l = allpass (c[k], l, sL[k]);
            r = allpass (c[k], r, sR[k]);
        }
        const float directL = l, directR = r;

        l = upL[2 * i + 1];
        r = upR[2 * i + 1];
        for (int k = direct; k < total; ++k)
        {
            l = allpass (c[k], l, sL[k]);
            r = allpass (c[k], r, sR[k]);
        }
        outL[i] = (delayL + directL) * 0.5f;
        outR[i] = (delayR + directR) * 0.5f;
        delayL = l;
        delayR = r;
    }
    downDelay = { delayL, delayR };

    for (int k = 0; k < total; ++k)
    {
        snapToZero (sL[k]);
        snapToZero (sR[k]);
    }

    if (compensateLatency)
    {
        const int d = thiranDelay;
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& history = thiranHistory[(size_t) ch];
            auto& state = thiranState[(size_t) ch];
            float* x = out[ch];
            for (int i = 0; i < n; ++i)
            {
                history[2] = history[1];
                history[1] = history[0];
                history[0] = x[i];
                const float value1 = history[(size_t) d], value2 = history[(size_t) d + 1];
                const float y = thiranFraction == 0 ? value1 : value2 + thiranAlpha * (value1 - state);
                state = y;
                x[i] = y;
            }
        }
    }
}

} // namespace corvane
