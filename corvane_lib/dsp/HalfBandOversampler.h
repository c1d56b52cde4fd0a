#pragma once

#include <array>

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
};

} // namespace corvane
