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
    // The delayed path's last output, left and right in lanes 2 and 3 (lanes 0 and 1 unused).
    alignas (16) std::array<float, 4> downDelay {};

    // The fractional delay that rounds the latency up to whole samples (first-order Thiran).
    bool compensateLatency = false;
    int thiranDelay = 0;
    float thiranFraction = 0.0f, thiranAlpha = 0.0f;
    alignas (16) std::array<float, 4> thiranAlphaLanes {};
    // Newest input first; per row left and right in lanes 0 and 1 (lanes 2 and 3 unused).
    alignas (16) std::array<std::array<float, 4>, 3> thiranHistory {};
    alignas (16) std::array<float, 4> thiranState {};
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
    if (n <= 0)
        return;
    // The coefficients are read where they are used rather than held in registers: the loop has
    // too few registers for them and the states, and copying them out to the stack and back
    // cost more per block than the loads save.
    const auto* upA = upPath.laneCoefficients.data();
    const auto* downA = downPath.laneCoefficients.data();
    const auto coefficient = [] (const std::array<float, 4>& lanes) { return _mm_load_ps (lanes.data()); };
    __m128 upS[upShared], downS[downShared];
    for (int k = 0; k < upShared; ++k)
        upS[k] = _mm_load_ps (upState[(size_t) k].data());
    for (int k = 0; k < downShared; ++k)
        downS[k] = _mm_load_ps (downState[(size_t) k].data());
    // The extra section runs on all four lanes; the delayed lanes keep their input.
    __m128 extraS = _mm_load_ps (upState[(size_t) upShared].data());
    const __m128 directLanes = _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, 0, 0));

    // Lanes 2 and 3 of the last down step are the delayed path's memory; lanes 0 and 1 of the
    // Thiran vectors are left and right.
    __m128 downLast = _mm_load_ps (downDelay.data());
    const __m128 half = _mm_set1_ps (0.5f);
    // The Thiran line's newest two inputs, newest first. At a delay below one sample its third
    // is never read, so the loop does not keep it (a register fewer to spill).
    __m128 history[2];
    for (size_t k = 0; k < 2; ++k)
        history[k] = _mm_load_ps (thiranHistory[k].data());
    __m128 thiranOut = _mm_load_ps (thiranState.data());

    for (int i = 0; i < n; ++i)
    {
        float left, right;
        read (i, left, right);
        __m128 x = _mm_setr_ps (left, right, left, right);
        for (int k = 0; k < upShared; ++k)
        {
            const __m128 a = coefficient (upA[k]);
            const __m128 y = _mm_add_ps (_mm_mul_ps (a, x), upS[k]);
            upS[k] = _mm_sub_ps (x, _mm_mul_ps (a, y));
            x = y;
        }
        {
            const __m128 a = coefficient (upA[upShared]);
            const __m128 y = _mm_add_ps (_mm_mul_ps (a, x), extraS);
            extraS = _mm_sub_ps (x, _mm_mul_ps (a, y));
            x = _mm_or_ps (_mm_and_ps (directLanes, y), _mm_andnot_ps (directLanes, x));
        }

        x = middle (x);

        for (int k = 0; k < downShared; ++k)
        {
            const __m128 a = coefficient (downA[k]);
            const __m128 y = _mm_add_ps (_mm_mul_ps (a, x), downS[k]);
            downS[k] = _mm_sub_ps (x, _mm_mul_ps (a, y));
            x = y;
        }
        const __m128 down = _mm_mul_ps (_mm_add_ps (_mm_movehl_ps (downLast, downLast), x), half);
        downLast = x;

        // y = x[n - 1] + alpha (x[n] - y[n - 1]), JUCE's first-order Thiran at a delay below one.
        history[1] = history[0];
        history[0] = down;
        thiranOut = _mm_add_ps (history[1], _mm_mul_ps (coefficient (thiranAlphaLanes), _mm_sub_ps (history[0], thiranOut)));
        _mm_store_ss (outLeft + i, thiranOut);
        _mm_store_ss (outRight + i, _mm_shuffle_ps (thiranOut, thiranOut, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    // snapStateToZero on the registers: whatever lies within ±1e-8 (or is NaN) becomes 0.
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)), high = _mm_set1_ps (snapLimit);
    const auto snap = [magnitude, high] (__m128 v) { return _mm_and_ps (v, _mm_cmpgt_ps (_mm_and_ps (v, magnitude), high)); };
    for (int k = 0; k < upShared; ++k)
        _mm_store_ps (upState[(size_t) k].data(), snap (upS[k]));
    for (int k = 0; k < downShared; ++k)
        _mm_store_ps (downState[(size_t) k].data(), snap (downS[k]));
    // Lanes 2 and 3 of the extra row, lanes 0 and 1 of the delay and lanes 2 and 3 of the Thiran
    // rows only ever hold what the other lanes' results do not depend on.
    _mm_store_ps (upState[(size_t) upShared].data(), snap (extraS));
    _mm_store_ps (downDelay.data(), downLast);
    for (size_t k = 0; k < 2; ++k)
        _mm_store_ps (thiranHistory[k].data(), history[k]);
    _mm_store_ps (thiranState.data(), thiranOut);
}
#endif

} // namespace corvane
