#include "HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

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
    path.shared = path.total - path.direct;
    for (int k = 0; k < path.shared; ++k)
    {
        const auto direct = path.coefficients[(size_t) k], delayed = path.coefficients[(size_t) (path.direct + k)];
        path.laneCoefficients[(size_t) k] = { direct, direct, delayed, delayed };
    }
    if (path.direct > path.shared)
        path.laneCoefficients[(size_t) path.shared].fill (path.coefficients[(size_t) path.shared]);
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

void HalfBandOversampler::runSections (const Path& path, std::array<std::array<float, 4>, maxSections>& state,
                                       float (&lanes)[4]) noexcept
{
    const int shared = path.shared;
#if defined(__SSE2__)
    // Lane-wise single-precision multiplies and adds round exactly like the scalar ones.
    __m128 x = _mm_loadu_ps (lanes);
    for (int k = 0; k < shared; ++k)
    {
        const __m128 a = _mm_load_ps (path.laneCoefficients[(size_t) k].data());
        float* s = state[(size_t) k].data();
        const __m128 y = _mm_add_ps (_mm_mul_ps (a, x), _mm_load_ps (s));
        _mm_store_ps (s, _mm_sub_ps (x, _mm_mul_ps (a, y)));
        x = y;
    }
    _mm_storeu_ps (lanes, x);
#else
    for (int k = 0; k < shared; ++k)
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = allpass (path.laneCoefficients[(size_t) k][(size_t) lane], lanes[lane], state[(size_t) k][(size_t) lane]);
#endif
    if (path.direct > shared)
    {
        const float a = path.laneCoefficients[(size_t) shared][0];
        lanes[0] = allpass (a, lanes[0], state[(size_t) shared][0]);
        lanes[1] = allpass (a, lanes[1], state[(size_t) shared][1]);
    }
}

void HalfBandOversampler::snapStateToZero (std::array<std::array<float, 4>, maxSections>& state) noexcept
{
    for (auto& section : state)
        for (auto& v : section)
            snapToZero (v);
}

void HalfBandOversampler::processUp (const float* const* in, float* const* up, int n) noexcept
{
    const float* inL = in[0];
    const float* inR = in[1];
    float* upL = up[0];
    float* upR = up[1];

    for (int i = 0; i < n; ++i)
    {
        float lanes[4] = { inL[i], inR[i], inL[i], inR[i] };
        runSections (upPath, upState, lanes);
        upL[2 * i] = lanes[0];
        upR[2 * i] = lanes[1];
        upL[2 * i + 1] = lanes[2];
        upR[2 * i + 1] = lanes[3];
    }
    snapStateToZero (upState);
}

void HalfBandOversampler::processDown (const float* const* up, float* const* out, int n) noexcept
{
    const float* upL = up[0];
    const float* upR = up[1];
    float* outL = out[0];
    float* outR = out[1];
    float delayL = downDelay[0], delayR = downDelay[1];

    for (int i = 0; i < n; ++i)
    {
        float lanes[4] = { upL[2 * i], upR[2 * i], upL[2 * i + 1], upR[2 * i + 1] };
        runSections (downPath, downState, lanes);
        outL[i] = (delayL + lanes[0]) * 0.5f;
        outR[i] = (delayR + lanes[1]) * 0.5f;
        delayL = lanes[2];
        delayR = lanes[3];
    }
    downDelay = { delayL, delayR };
    snapStateToZero (downState);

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
