#pragma once

#include <array>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace corvane
{
/** Stereo 2× up- and down-sampling with JUCE's higher-quality half-band polyphase IIR stage and
    its integer-latency compensation, computed with the same coefficients and the same operations
    in the same order as `juce::dsp::Oversampling<float>` (2 channels, factor 2,
    `filterHalfBandPolyphaseIIR`, maximum quality, integer latency), so its output is identical
    to the last bit. It runs both channels in one pass with the section counts fixed, which
    JUCE's generic per-channel loops and per-sample delay-line calls cannot. */
class HalfBandOversampler
{
public:
    /** Coefficients per path the design may use (these settings use far fewer). */
    static constexpr int maxSections = 16;

    HalfBandOversampler();

    /** Clears every filter and delay state (JUCE's reset()). */
    void reset() noexcept;

    /** in[c][0..n) → up[c][0..2n). */
    void processUp (const float* const* in, float* const* up, int n) noexcept;
    /** up[c][0..2n) → out[c][0..n), including the latency-rounding delay. */
    void processDown (const float* const* up, float* const* out, int n) noexcept;

    /** Latency in host samples, as JUCE reports it with integer latency on. */
    float getLatencyInSamples() const noexcept { return latency; }

    /** Filter state within ±snapLimit (or NaN) is set to 0 after each block, so no denormal lingers. */
    static constexpr float snapLimit = 1.0e-8f;

    /** True when processInOnePass() is available: SSE2 and the design it is written for. */
    bool canRunInOnePass() const noexcept { return onePassShape; }

#if defined(__SSE2__)
    /** processUp, a step of the caller's on each host sample's oversampled values, and processDown
        in one loop over the samples: the same operations on the same values, so the output is bit
        for bit that of the three passes one after the other, while the up, down and latency
        filters' recurrences overlap instead of each waiting for the whole block.
        `read (i, left, right)` gives host sample i; `middle (lanes)` gets its oversampled values
        {left 2i, right 2i, left 2i + 1, right 2i + 1} and returns them, changed as it likes; the
        result goes to out[0][i] and out[1][i] (which may be where read() reads from).
        Only when canRunInOnePass() is true. */
    template <typename Read, typename Middle>
    void processInOnePass (Read&& read, Middle&& middle, float* outLeft, float* outRight, int n) noexcept;
#endif

private:
    struct Path
    {
        std::array<float, maxSections> coefficients {};
        int direct = 0, total = 0;
        /** Sections run side by side: lanes {left direct, right direct, left delayed, right
            delayed} of section k use coefficients k, k, direct + k, direct + k. */
        alignas (16) std::array<std::array<float, 4>, maxSections> laneCoefficients {};
        int shared = 0;
    };

    void compensateFractionalLatency (float* left, float* right, int n) noexcept;
    static void snapStateToZero (const Path& path, std::array<std::array<float, 4>, maxSections>& state) noexcept;

    Path upPath, downPath;
    // Per section the four lanes' states; the direct path's extra section keeps its state in
    // lanes 0 and 1 of the row after the shared ones.
    alignas (16) std::array<std::array<float, 4>, maxSections> upState {}, downState {};
    std::array<float, 2> downDelay {};

    // The fractional delay that rounds the latency up to whole samples (first-order Thiran).
    bool compensateLatency = false;
    int thiranDelay = 0;
    float thiranFraction = 0.0f, thiranAlpha = 0.0f;
    std::array<std::array<float, 3>, 2> thiranHistory {};
    std::array<float, 2> thiranState {};
    float latency = 0.0f;
    bool onePassShape = false;
};

#if defined(__SSE2__)
template <typename Read, typename Middle>
void HalfBandOversampler::processInOnePass (Read&& read, Middle&& middle, float* outLeft, float* outRight, int n) noexcept
{
    // The section counts canRunInOnePass() checks: three shared up sections plus the direct
    // path's extra one, three shared down sections, and a Thiran delay of less than one sample.
    constexpr int upShared = 3, downShared = 3;
    __m128 upA[upShared], upS[upShared], downA[downShared], downS[downShared];
    for (int k = 0; k < upShared; ++k)
    {
        upA[k] = _mm_load_ps (upPath.laneCoefficients[(size_t) k].data());
        upS[k] = _mm_load_ps (upState[(size_t) k].data());
    }
    for (int k = 0; k < downShared; ++k)
    {
        downA[k] = _mm_load_ps (downPath.laneCoefficients[(size_t) k].data());
        downS[k] = _mm_load_ps (downState[(size_t) k].data());
    }
    // The extra section runs on all four lanes; the delayed lanes keep their input.
    const __m128 extraA = _mm_set1_ps (upPath.laneCoefficients[(size_t) upShared][0]);
    __m128 extraS = _mm_setr_ps (upState[(size_t) upShared][0], upState[(size_t) upShared][1], 0.0f, 0.0f);
    const __m128 directLanes = _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, 0, 0));

    // Lanes 2 and 3 of the last down step are the delayed path's memory; lanes 0 and 1 of the
    // Thiran vectors are left and right.
    __m128 downLast = _mm_setr_ps (0.0f, 0.0f, downDelay[0], downDelay[1]);
    const __m128 half = _mm_set1_ps (0.5f), alpha = _mm_set1_ps (thiranAlpha);
    // The Thiran line's newest three inputs, newest first, as its history keeps them.
    __m128 history[3];
    for (size_t k = 0; k < 3; ++k)
        history[k] = _mm_setr_ps (thiranHistory[0][k], thiranHistory[1][k], 0.0f, 0.0f);
    __m128 thiranOut = _mm_setr_ps (thiranState[0], thiranState[1], 0.0f, 0.0f);

    for (int i = 0; i < n; ++i)
    {
        float left, right;
        read (i, left, right);
        __m128 x = _mm_setr_ps (left, right, left, right);
        for (int k = 0; k < upShared; ++k)
        {
            const __m128 y = _mm_add_ps (_mm_mul_ps (upA[k], x), upS[k]);
            upS[k] = _mm_sub_ps (x, _mm_mul_ps (upA[k], y));
            x = y;
        }
        {
            const __m128 y = _mm_add_ps (_mm_mul_ps (extraA, x), extraS);
            extraS = _mm_sub_ps (x, _mm_mul_ps (extraA, y));
            x = _mm_or_ps (_mm_and_ps (directLanes, y), _mm_andnot_ps (directLanes, x));
        }

        x = middle (x);

        for (int k = 0; k < downShared; ++k)
        {
            const __m128 y = _mm_add_ps (_mm_mul_ps (downA[k], x), downS[k]);
            downS[k] = _mm_sub_ps (x, _mm_mul_ps (downA[k], y));
            x = y;
        }
        const __m128 down = _mm_mul_ps (_mm_add_ps (_mm_movehl_ps (downLast, downLast), x), half);
        downLast = x;

        // y = x[n - 1] + alpha (x[n] - y[n - 1]), JUCE's first-order Thiran at a delay below one.
        history[2] = history[1];
        history[1] = history[0];
        history[0] = down;
        thiranOut = _mm_add_ps (history[1], _mm_mul_ps (alpha, _mm_sub_ps (history[0], thiranOut)));
        _mm_store_ss (outLeft + i, thiranOut);
        _mm_store_ss (outRight + i, _mm_shuffle_ps (thiranOut, thiranOut, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    // snapStateToZero on the registers: whatever lies within ±1e-8 (or is NaN) becomes 0.
    const __m128 low = _mm_set1_ps (-snapLimit), high = _mm_set1_ps (snapLimit);
    const auto snap = [low, high] (__m128 v) { return _mm_and_ps (v, _mm_or_ps (_mm_cmplt_ps (v, low), _mm_cmpgt_ps (v, high))); };
    for (int k = 0; k < upShared; ++k)
        _mm_store_ps (upState[(size_t) k].data(), snap (upS[k]));
    for (int k = 0; k < downShared; ++k)
        _mm_store_ps (downState[(size_t) k].data(), snap (downS[k]));
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, snap (extraS));
    upState[(size_t) upShared][0] = lanes[0];
    upState[(size_t) upShared][1] = lanes[1];

    _mm_store_ps (lanes, downLast);
    downDelay = { lanes[2], lanes[3] };
    alignas (16) float h[3][4], out[4];
    for (size_t k = 0; k < 3; ++k)
        _mm_store_ps (h[k], history[k]);
    _mm_store_ps (out, thiranOut);
    for (size_t c = 0; c < 2; ++c)
    {
        thiranHistory[c] = { h[0][c], h[1][c], h[2][c] };
        thiranState[c] = out[c];
    }
}
#endif

} // namespace corvane
