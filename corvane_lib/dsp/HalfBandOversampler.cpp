/*
 * Builds the up- and down-sampling allpass coefficients from JUCE's half-band polyphase design,
 * then works out the latency and the first-order Thiran delay that rounds it up. It runs both
 * stereo channels through the filters four lanes at a time. Each Path splits its coefficients into
 * sections shared by a direct and a delayed branch, plus at most one extra direct section.
 * runLanes chains these sections on the lanes {left direct, right direct, left delayed, right
 * delayed}. processUp interleaves direct and delayed results as the even and odd output samples;
 * processDown averages the direct branch with the delayed branch's previous output and then
 * applies the Thiran delay. All filter state lives in member arrays between blocks.
 */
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

// The list holds the direct path's coefficients in order, then the delayed path's from its second
// stage on. For example, 7 coefficients give direct 4 and shared 3: lane rows 0 to 2 pair direct k
// with coefficient 4 + k, and row 3 carries the lone direct section on all lanes.
template <typename Path>
Path designPath (float transitionWidth, float stopBandDecibels)
{
    auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (
        transitionWidth, stopBandDecibels);

    Path path;
    auto add = [&path] (float c)
    {
        // Coefficients beyond the fixed array are dropped rather than written past it; the
        // assertion below flags a design that would need them.
        if (path.total < (int) path.coefficients.size())
            path.coefficients[(size_t) path.total++] = c;
    };
    for (int i = 0; i < structure.directPath.size(); ++i)
        add (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        add (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    jassert (structure.directPath.size() + structure.delayedPath.size() - 1 <= (int) path.coefficients.size());
    // JUCE splits the list in halves, whatever the two paths' own lengths were.
    path.direct = path.total - path.total / 2;
    path.shared = path.total - path.direct;
    for (int k = 0; k < path.shared; ++k)
    {
        const auto direct = path.coefficients[(size_t) k], delayed = path.coefficients[(size_t) (path.direct + k)];
        path.laneCoefficients[(size_t) k] = { direct, direct, delayed, delayed };
    }
    // Only an odd total leaves a direct coefficient without a delayed partner. With an even total
    // this row stays zero and runLanes is told there is no extra section.
    if (path.direct > path.shared)
        path.laneCoefficients[(size_t) path.shared].fill (path.coefficients[(size_t) path.shared]);
    return path;
}

/** One first-order allpass section, written exactly as JUCE's stage computes it. */
inline float allpass (float alpha, float input, float& state) noexcept
{
    // The state carries input − alpha·output to the next sample, so the section computes y[n] =
    // alpha·x[n] + x[n−1] − alpha·y[n−1].
    const float output = alpha * input + state;
    state = input - alpha * output;
    return output;
}

inline void snapToZero (float& x) noexcept
{
    // The range test is negated so that NaN, which fails both comparisons, is zeroed as well;
    // values exactly at ±snapLimit count as inside.
    if (! (x < -HalfBandOversampler::snapLimit || x > HalfBandOversampler::snapLimit))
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
    // Rounds the latency up to a whole sample and adds one more when the step would be below
    // 0.618. For example, 3.3 gives fractional about 0.7 and latency 4, while 3.7 gives about 1.3
    // and latency 5. An already whole latency gives 0.
    float fractional = 1.0f - (uncompensated - std::floor (uncompensated));
    if (fractional == 1.0f)
        fractional = 0.0f;
    else if (fractional < 0.618f)
        fractional += 1.0f;
    latency = uncompensated + fractional;
    // With a whole-sample uncompensated latency, processDown runs no Thiran stage at all.
    compensateLatency = fractional > 0.0f;

    // juce::dsp::DelayLine<float, Thiran>::setDelay for a line of 8 samples.
    const float delay = juce::jlimit (0.0f, 8.0f, fractional);
    thiranDelay = (int) std::floor (delay);
    thiranFraction = delay - (float) thiranDelay;
    // A small fraction borrows one whole sample. Fractional 1.3 becomes delay 0 and fraction 1.3,
    // so alpha = (1 − 1.3) / (1 + 1.3) ≈ −0.13. Fractional 0.7 stays at delay 0 with alpha = 0.3 /
    // 1.7 ≈ 0.18.
    if (thiranFraction < 0.618f && thiranDelay >= 1)
    {
        thiranFraction++;
        thiranDelay--;
    }
    thiranAlpha = (1 - thiranFraction) / (1 + thiranFraction);
    thiranAlphaLanes.fill (thiranAlpha);
    // compensateFractionalLatency reads history rows d and d + 1 out of three, so the whole delay
    // may be at most 1.
    jassert (thiranDelay + 1 < (int) thiranHistory.size());

#if defined(__SSE2__)
    // These are the counts processInOnePass hard-codes: three shared sections per path, one extra
    // up section, no extra down section, and a delay that is fraction only.
    onePassShape = upPath.shared == 3 && upPath.direct == 4 && downPath.shared == 3 && downPath.direct == 3
                   && compensateLatency && thiranDelay == 0 && thiranFraction != 0.0f;
#endif
}

// Zeroes every row and lane, used or not, so the next block starts from silence.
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

namespace
{
using State = std::array<std::array<float, 4>, HalfBandOversampler::maxSections>;

/** The allpass chains of n samples on four lanes. `read(i, lanes)` fills a sample's lanes,
    `write(i, lanes)` takes the results. With the section count fixed at compile time the
    states stay in registers from sample to sample. */
template <int Shared, typename Read, typename Write>
void runLanes (const float* coefficients, int extra, float extraCoefficient, State& state, int n,
               Read read, Write write) noexcept
{
#if defined(__SSE2__)
    // The arrays hold at least one element so that Shared = 0 still compiles; their loops then run
    // zero times.
    __m128 a[Shared > 0 ? Shared : 1], s[Shared > 0 ? Shared : 1];
    for (int k = 0; k < Shared; ++k)
    {
        a[k] = _mm_loadu_ps (coefficients + 4 * k);
        s[k] = _mm_loadu_ps (state[(size_t) k].data());
    }
#else
    float a[Shared > 0 ? Shared : 1][4], s[Shared > 0 ? Shared : 1][4];
    for (int k = 0; k < Shared; ++k)
        for (int lane = 0; lane < 4; ++lane)
        {
            a[k][lane] = coefficients[4 * k + lane];
            s[k][lane] = state[(size_t) k][(size_t) lane];
        }
#endif
    // Row Shared holds the extra direct section's state in lanes 0 and 1; it is loaded and stored
    // back even when that section does not run.
    float extraL = state[(size_t) Shared][0], extraR = state[(size_t) Shared][1];

    for (int i = 0; i < n; ++i)
    {
        // Aligned because the SSE path moves it with aligned load and store instructions.
        alignas (16) float lanes[4];
        read (i, lanes);
#if defined(__SSE2__)
        // Lane-wise single-precision multiplies and adds round exactly like the scalar ones.
        __m128 x = _mm_load_ps (lanes);
        for (int k = 0; k < Shared; ++k)
        {
            // The same recurrence as allpass(), on four lanes at once, with each section's output
            // feeding the next.
            const __m128 y = _mm_add_ps (_mm_mul_ps (a[k], x), s[k]);
            s[k] = _mm_sub_ps (x, _mm_mul_ps (a[k], y));
            x = y;
        }
        _mm_store_ps (lanes, x);
#else
        for (int k = 0; k < Shared; ++k)
            for (int lane = 0; lane < 4; ++lane)
                lanes[lane] = allpass (a[k][lane], lanes[lane], s[k][lane]);
#endif
        // The extra section runs only on the two direct lanes, in scalar code, after every shared
        // section.
        if (extra != 0)
        {
            lanes[0] = allpass (extraCoefficient, lanes[0], extraL);
            lanes[1] = allpass (extraCoefficient, lanes[1], extraR);
        }
        write (i, lanes);
    }

#if defined(__SSE2__)
    // Written back so that the next block continues the recurrences; rows after Shared + 1 are not
    // touched.
    for (int k = 0; k < Shared; ++k)
        _mm_storeu_ps (state[(size_t) k].data(), s[k]);
#else
    for (int k = 0; k < Shared; ++k)
        for (int lane = 0; lane < 4; ++lane)
            state[(size_t) k][(size_t) lane] = s[k][lane];
#endif
    state[(size_t) Shared][0] = extraL;
    state[(size_t) Shared][1] = extraR;
}

// Turns the runtime section count into a template argument so the chain length is fixed at compile
// time; every count above 7 takes the eight-section version.
template <typename Read, typename Write>
void runLanes (int shared, const float* coefficients, int extra, float extraCoefficient, State& state, int n,
               Read read, Write write) noexcept
{
    switch (shared)
    {
        case 0: runLanes<0> (coefficients, extra, extraCoefficient, state, n, read, write); break;
        case 1: runLanes<1> (coefficients, extra, extraCoefficient, state, n, read, write); break;
        case 2: runLanes<2> (coefficients, extra, extraCoefficient, state, n, read, write); break;
        case 3: runLanes<3> (coefficients, extra, extraCoefficient, state, n, read, write); break;
        case 4: runLanes<4> (coefficients, extra, extraCoefficient, state, n, read, write); break;
        case 5: runLanes<5> (coefficients, extra, extraCoefficient, state, n, read, write); break;
        case 6: runLanes<6> (coefficients, extra, extraCoefficient, state, n, read, write); break;
        case 7: runLanes<7> (coefficients, extra, extraCoefficient, state, n, read, write); break;
        default: runLanes<8> (coefficients, extra, extraCoefficient, state, n, read, write); break;
    }
}
} // namespace

// For the up path with 3 shared sections, this snaps rows 0 to 3.
void HalfBandOversampler::snapStateToZero (const Path& path, std::array<std::array<float, 4>, maxSections>& state) noexcept
{
    // The shared sections and the direct path's extra one; the rows after them stay zero.
    for (int k = 0; k <= path.shared && k < maxSections; ++k)
        for (auto& v : state[(size_t) k])
            snapToZero (v);
}

// Each host sample feeds both branches with its left and right values. The direct result becomes
// oversampled sample 2i and the delayed result 2i + 1, so each up channel must hold 2n samples.
void HalfBandOversampler::processUp (const float* const* in, float* const* up, int n) noexcept
{
    const float* inL = in[0];
    const float* inR = in[1];
    float* upL = up[0];
    float* upR = up[1];

    runLanes (
        upPath.shared, upPath.laneCoefficients[0].data(), upPath.direct - upPath.shared,
        upPath.laneCoefficients[(size_t) upPath.shared][0], upState, n,
        [=] (int i, float* lanes) { lanes[0] = lanes[2] = inL[i]; lanes[1] = lanes[3] = inR[i]; },
        [=] (int i, const float* lanes)
        {
            upL[2 * i] = lanes[0];
            upR[2 * i] = lanes[1];
            upL[2 * i + 1] = lanes[2];
            upR[2 * i + 1] = lanes[3];
        });
    // Runs once on the saved state after the block, so tiny values do not carry into the next
    // call.
    snapStateToZero (upPath, upState);
}

// Even oversampled samples go through the direct branch and odd ones through the delayed branch.
// Each output averages this sample's direct result with the delayed result from one host sample
// earlier.
void HalfBandOversampler::processDown (const float* const* up, float* const* out, int n) noexcept
{
    const float* upL = up[0];
    const float* upR = up[1];
    float* outL = out[0];
    float* outR = out[1];
    // Local copies, updated by the write lambda (which therefore captures by reference) and stored
    // back after the loop so the one-sample delay spans blocks.
    float delayL = downDelay[2], delayR = downDelay[3];

    runLanes (
        downPath.shared, downPath.laneCoefficients[0].data(), downPath.direct - downPath.shared,
        downPath.laneCoefficients[(size_t) downPath.shared][0], downState, n,
        [=] (int i, float* lanes)
        {
            lanes[0] = upL[2 * i];
            lanes[1] = upR[2 * i];
            lanes[2] = upL[2 * i + 1];
            lanes[3] = upR[2 * i + 1];
        },
        [&] (int i, const float* lanes)
        {
            // For example, a previous delayed value of 0.2 and a direct value of 0.6 give 0.4.
            outL[i] = (delayL + lanes[0]) * 0.5f;
            outR[i] = (delayR + lanes[1]) * 0.5f;
            delayL = lanes[2];
            delayR = lanes[3];
        });
    downDelay[2] = delayL;
    downDelay[3] = delayR;
    snapStateToZero (downPath, downState);

    // Delays the finished outputs in place, and only when the latency needed rounding up.
    if (compensateLatency)
        compensateFractionalLatency (outL, outR, n);
}

// History rows hold the newest three inputs. The output reads row d, or, with a fraction, combines
// rows d and d + 1 with the previous output. With delay 0 and alpha ≈ −0.13 this gives y[n] =
// x[n−1] − 0.13·(x[n] − y[n−1]).
void HalfBandOversampler::compensateFractionalLatency (float* left, float* right, int n) noexcept
{
    // JUCE's first-order Thiran delay line, both channels in one pass with the state in registers.
    const auto d = (size_t) thiranDelay;
    const float fraction = thiranFraction, alpha = thiranAlpha;
    std::array<float, 3> hL, hR;
    for (size_t k = 0; k < hL.size(); ++k)
    {
        hL[k] = thiranHistory[k][0];
        hR[k] = thiranHistory[k][1];
    }
    float stateL = thiranState[0], stateR = thiranState[1];
    for (int i = 0; i < n; ++i)
    {
        // Shifts the history: slot 0 takes the current input and the oldest value drops out.
        hL = { left[i], hL[0], hL[1] };
        hR = { right[i], hR[0], hR[1] };
        const float yL = fraction == 0 ? hL[d] : hL[d + 1] + alpha * (hL[d] - stateL);
        const float yR = fraction == 0 ? hR[d] : hR[d + 1] + alpha * (hR[d] - stateR);
        // The output overwrites the input in place and is also the previous output the next
        // sample's recurrence uses.
        stateL = left[i] = yL;
        stateR = right[i] = yR;
    }
    // Saved in lanes 0 and 1 so the next block, whether here or in processInOnePass, continues
    // from this point.
    for (size_t k = 0; k < hL.size(); ++k)
    {
        thiranHistory[k][0] = hL[k];
        thiranHistory[k][1] = hR[k];
    }
    thiranState[0] = stateL;
    thiranState[1] = stateR;
}

} // namespace corvane
