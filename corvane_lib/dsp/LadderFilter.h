#pragma once

#include "FastMath.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

namespace corvane
{
/** The tanh table of the ladder's saturation: 128 points over ±5, read with linear
    interpolation and the input held at the table's ends. */
class LadderSaturation
{
public:
    static const LadderSaturation& get();

    float operator() (float x) const noexcept
    {
        const float index = scaler * juce::jlimit (minInput, maxInput, x) + offset;
        const auto i = (unsigned int) index;
        const float f = index - (float) i;
        return values[i] + f * slopes[i];
    }

    /** Four lanes at once: the same arithmetic lane by lane, so each lane equals operator(). */
    using Lanes = float __attribute__ ((vector_size (16)));

    Lanes operator() (Lanes x) const noexcept
    {
        using Indices = int __attribute__ ((vector_size (16)));
        const Lanes index = scaler * clamp (x) + offset;
        const auto whole = __builtin_convertvector (index, Indices);
        const Lanes f = index - __builtin_convertvector (whole, Lanes);
        const Lanes v { values[(size_t) whole[0]], values[(size_t) whole[1]], values[(size_t) whole[2]], values[(size_t) whole[3]] };
        const Lanes slope { slopes[(size_t) whole[0]], slopes[(size_t) whole[1]], slopes[(size_t) whole[2]], slopes[(size_t) whole[3]] };
        return v + f * slope;
    }

private:
    LadderSaturation();

    /** Four inputs held to the table's ends. Inside them (the usual case) a predicted branch
        keeps the hold off the feedback path; the compiler's own form would put two
        compare-and-blends on it. min and max in this operand order give the same as the
        comparisons, NaN included. */
    static Lanes clamp (Lanes x) noexcept
    {
        const Lanes low = Lanes {} + minInput, high = Lanes {} + maxInput;
#if defined(__SSE__)
        if (_mm_movemask_ps ((__m128) ((x < low) | (high < x))) == 0)
            return x;
        return (Lanes) _mm_min_ps ((__m128) high, _mm_max_ps ((__m128) low, (__m128) x));
#else
        return x < low ? low : (high < x ? high : x);
#endif
    }

    static constexpr int points = 128;
    static constexpr float minInput = -5.0f, maxInput = 5.0f;
    float scaler = 0.0f, offset = 0.0f;
    /** One guard point past the end, as the interpolation reads i + 1. */
    std::array<float, points + 1> values {}, slopes {};
};

/** Moog-style ladder: four one-pole stages with a tanh-saturated input and feedback, mixed
    into a low-, high- or band-pass of 12 or 24 dB per octave; cutoff and resonance glide over
    50 ms. The same filter as the framework's ladder, built for per-sample control: the
    channels share one set of coefficients and run side by side, the cutoff's exponential is
    worked out only when the cutoff changes (or in one vector pass per block), and nothing
    goes through a function call. */
template <int numChannels>
class LadderFilter
{
public:
    static_assert (numChannels >= 1 && numChannels <= 4, "the channels share one set of four lanes");
    using Mode = juce::dsp::LadderFilterMode;
    using Lanes = LadderSaturation::Lanes;

    LadderFilter() : saturation (LadderSaturation::get())
    {
        setMode (Mode::LPF24);
        setResonance (0.0f);
        setDrive (1.2f);
        prepare (44100.0);
    }

    /** Sets the rate, jumps both glides to their targets and empties the filter. */
    void prepare (double sampleRate) noexcept
    {
        const auto rate = (float) sampleRate;
        cutoffScaler = (float) (-2.0 * juce::MathConstants<double>::pi) / rate;
        const auto steps = (int) std::floor ((double) 0.05f * (double) rate);
        cutoffGlide.reset (steps);
        resonanceGlide.reset (steps);
        cutoffGlide.setTargetValue (cutoffTransform (cutoffHz));
        reset();
    }

    void setMode (Mode newMode) noexcept
    {
        if (newMode == mode)
            return;
        mode = newMode;
        // Weights of the input and the four stages; comp is the feedback's input compensation.
        switch (newMode)
        {
            case Mode::LPF12: mix = { 0, 0, 1, 0, 0 }; comp = 0.5f; break;
            case Mode::HPF12: mix = { 1, -2, 1, 0, 0 }; comp = 0.0f; break;
            case Mode::BPF12: mix = { 0, 0, -1, 1, 0 }; comp = 0.5f; break;
            case Mode::LPF24: mix = { 0, 0, 0, 0, 1 }; comp = 0.5f; break;
            case Mode::HPF24: mix = { 1, -4, 6, -4, 1 }; comp = 0.0f; break;
            case Mode::BPF24: mix = { 0, 0, 1, -2, 1 }; comp = 0.5f; break;
            default: break;
        }
        for (auto& m : mix)
            m *= 1.2f;
        reset();
    }

    /** Empties the stages and ends both glides at their targets. */
    void reset() noexcept
    {
        for (auto& stage : state)
            stage = Lanes {};
        cutoffGlide.setCurrentAndTargetValue (cutoffGlide.getTargetValue());
        resonanceGlide.setCurrentAndTargetValue (resonanceGlide.getTargetValue());
    }

    void setCutoffFrequencyHz (float hz) noexcept
    {
        cutoffHz = hz;
        cutoffGlide.setTargetValue (cutoffTransform (hz));
    }

    /** The same with the transform worked out ahead by cutoffTransform (hz). */
    void setCutoffFrequencyHz (float hz, float transform) noexcept
    {
        cutoffHz = hz;
        cutoffGlide.setTargetValue (transform);
    }

    /** The pole coefficient a cutoff glides towards; a block of them can be worked out ahead. */
    float cutoffTransform (float hz) const noexcept { return fastExp (hz * cutoffScaler); }

    /** Turns a block of cutoffs in hertz into their transforms, in place, in one vector pass. */
    void cutoffTransforms (float* hzInOut, int n) const noexcept
    {
        for (int i = 0; i < n; ++i)
            hzInOut[i] = fastExp (hzInOut[i] * cutoffScaler);
    }

    /** Glides to a transform from cutoffTransform(); the same value again changes nothing. */
    void setCutoffTransform (float transform) noexcept { cutoffGlide.setTargetValue (transform); }

    /** 0 … 1; the feedback goes from 0.1 to 1 over it. */
    void setResonance (float amount) noexcept
    {
        resonanceGlide.setTargetValue (juce::jmap (amount, 0.1f, 1.0f));
    }

    /** 1 or more: how hard the input and the feedback hit the saturation. */
    void setDrive (float newDrive) noexcept
    {
        drive = newDrive;
        gain = std::pow (drive, -2.642f) * 0.6103f + 0.3903f;
        drive2 = drive * 0.04f + 0.96f;
        gain2 = std::pow (drive2, -2.642f) * 0.6103f + 0.3903f;
    }

    /** True when every stage of every channel holds exactly 0: silence in then gives silence
        out and leaves it so, whatever the coefficients. */
    bool isEmpty() const noexcept
    {
        // All stages in one set of lane compares: the common answer needs every stage anyway.
        Mask nonZero {};
        for (const auto& stage : state)
            nonZero |= (Mask) (stage != Lanes {});
        return noChannelIn (nonZero);
    }

    /** True when every stage of every channel lies strictly under the floor in magnitude. */
    bool isUnder (float floor) const noexcept
    {
        const Lanes limit = Lanes {} + floor;
        Mask loud {};
        for (const auto& stage : state)
            loud |= ~((Mask) (stage < limit) & (Mask) (-limit < stage)); // NaN counts as loud
        return noChannelIn (loud);
    }

    /** Empties the stages; unlike reset() the glides go on where they are. */
    void emptyStages() noexcept
    {
        for (auto& stage : state)
            stage = Lanes {};
    }

    float getCutoffTarget() const noexcept { return cutoffGlide.getTargetValue(); }
    bool isGliding() const noexcept { return cutoffGlide.isSmoothing() || resonanceGlide.isSmoothing(); }

    /** Moves both glides on by one sample; call once before each frame. */
    void updateSmoothers() noexcept
    {
        cutoffValue = cutoffGlide.getNextValue();
        resonanceValue = resonanceGlide.getNextValue();
    }

    /** One sample of one channel at the current glide values. */
    float processSample (float x, int channel) noexcept
    {
        return step (x, channel, stepSettings());
    }

    /** One sample of every channel, in place; the channels run in one set of vector lanes. */
    void processFrame (float* frame) noexcept
    {
        if constexpr (numChannels == 1)
        {
            frame[0] = processSample (frame[0], 0);
        }
        else
        {
            Lanes x {};
            for (int c = 0; c < numChannels; ++c)
                x[c] = frame[c];
            const Lanes y = step (x, 0, stepSettings());
            for (int c = 0; c < numChannels; ++c)
                frame[c] = y[c];
        }
    }

    /** Runs `first`, then `second`, over a stereo run in place, with the output of running one
        after the other, in one set of four lanes: the first ladder in lanes 0–1 and the second
        in lanes 2–3, `seriesLag` samples behind, so one step serves both. `moveFirst (i)` and
        `moveSecond (i)` bring a ladder's cutoff and resonance to sample i and step its glides;
        neither may change a drive or a mode. */
    template <typename MoveFirst, typename MoveSecond>
    static void processInSeries (LadderFilter& first, LadderFilter& second, float* left, float* right, int n,
                                 MoveFirst&& moveFirst, MoveSecond&& moveSecond) noexcept
    {
        static_assert (numChannels == 2, "two stereo ladders fill the four lanes");
        if (n <= 0)
            return;

        // The first ladder's output of sample i waits in the buffer until the second takes it
        // in, seriesLag steps later; a lag of one would put the first ladder's whole path, input
        // to mix, on the chain from one step to the next.
        const auto alone = [left, right] (LadderFilter& ladder, int i)
        {
            float frame[2] { left[i], right[i] };
            ladder.processFrame (frame);
            left[i] = frame[0];
            right[i] = frame[1];
        };
        const int lead = juce::jmin (seriesLag, n);
        for (int i = 0; i < lead; ++i)
        {
            moveFirst (i);
            alone (first, i);
        }

        if (n > seriesLag)
            stepSideBySide (first, second, left, right, n, moveFirst, moveSecond);

        for (int i = n - lead; i < n; ++i)
        {
            moveSecond (i);
            alone (second, i);
        }
    }

private:
    /** How many samples the second ladder of processInSeries() runs behind the first. */
    static constexpr int seriesLag = 2;

    /** processInSeries() once both ladders are under way: samples [seriesLag, n) of the first
        and [0, n − seriesLag) of the second, one step serving both. */
    template <typename MoveFirst, typename MoveSecond>
    static void stepSideBySide (LadderFilter& first, LadderFilter& second, float* left, float* right, int n,
                                MoveFirst& moveFirst, MoveSecond& moveSecond) noexcept
    {
        std::array<Lanes, 5> s;
        for (size_t k = 0; k < s.size(); ++k)
            s[k] = Lanes { first.state[k][0], first.state[k][1], second.state[k][0], second.state[k][1] };
        StepSettings<Lanes> pair;
        pairFixedSettings (pair, first.stepSettings(), second.stepSettings());

        for (int i = seriesLag; i < n; ++i)
        {
            const int behind = i - seriesLag;
            moveFirst (i);
            moveSecond (behind);
            pairCoefficients (pair, first.stepSettings(), second.stepSettings());
            const Lanes y = advance (s, Lanes { left[i], right[i], left[behind], right[behind] }, pair, first.saturation);
            left[i] = y[0];
            right[i] = y[1];
            left[behind] = y[2];
            right[behind] = y[3];
        }

        for (size_t k = 0; k < s.size(); ++k)
        {
            first.state[k][0] = s[k][0];
            first.state[k][1] = s[k][1];
            second.state[k][0] = s[k][2];
            second.state[k][1] = s[k][3];
        }
    }

    /** One lane test per channel, all-ones where it held. */
    using Mask = std::int32_t __attribute__ ((vector_size (sizeof (Lanes))));

    /** No channel in use has its lane set; the lanes past the channels are ignored. */
    static bool noChannelIn (Mask lanes) noexcept
    {
        for (int c = 0; c < numChannels; ++c)
            if (lanes[c] != 0)
                return false;
        return true;
    }

    /** What one step reads besides the stages: the coefficients of this sample (b0 … b0⁴ as
        p1 … p4) and the fixed settings. Floats for one ladder, Lanes for a pair side by side. */
    template <typename Setting>
    struct StepSettings
    {
        Setting a1, b1, feedback, p1, p2, p3, p4;
        Setting drive, gain, drive2, gain2, comp;
        std::array<Setting, 5> mix;
    };

    StepSettings<float> stepSettings() const noexcept
    {
        const float a1 = cutoffValue;
        const float g = a1 * -1.0f + 1.0f;
        const float b0 = g * 0.76923076923f;
        const float b0Squared = b0 * b0;
        return { a1, g * 0.23076923076f, resonanceValue * -4.0f, b0, b0Squared, b0Squared * b0, b0Squared * b0Squared,
                 drive, gain, drive2, gain2, comp, mix };
    }

    static Lanes pairOf (float first, float second) noexcept { return Lanes { first, first, second, second }; }

    /** A pair's settings, the first ladder's in lanes 0–1 and the second's in lanes 2–3: the
        coefficients, which a moving cutoff or resonance changes every sample... */
    static void pairCoefficients (StepSettings<Lanes>& pair, const StepSettings<float>& first,
                                  const StepSettings<float>& second) noexcept
    {
        pair.a1 = pairOf (first.a1, second.a1);
        pair.b1 = pairOf (first.b1, second.b1);
        pair.feedback = pairOf (first.feedback, second.feedback);
        pair.p1 = pairOf (first.p1, second.p1);
        pair.p2 = pairOf (first.p2, second.p2);
        pair.p3 = pairOf (first.p3, second.p3);
        pair.p4 = pairOf (first.p4, second.p4);
    }

    /** ... and the rest, which stays for a run. */
    static void pairFixedSettings (StepSettings<Lanes>& pair, const StepSettings<float>& first,
                                   const StepSettings<float>& second) noexcept
    {
        pair.drive = pairOf (first.drive, second.drive);
        pair.gain = pairOf (first.gain, second.gain);
        pair.drive2 = pairOf (first.drive2, second.drive2);
        pair.gain2 = pairOf (first.gain2, second.gain2);
        pair.comp = pairOf (first.comp, second.comp);
        for (size_t i = 0; i < pair.mix.size(); ++i)
            pair.mix[i] = pairOf (first.mix[i], second.mix[i]);
    }

    /** The stages' step b = k + b0·a, chained four times, written out: every stage output is
        a multiple of this sample's input a plus terms known before it. Only a and e then sit
        on the path from one sample to the next, which halves the filter's latency per sample;
        the sums round differently from stage-by-stage, by a few parts in ten million. */
    /** It runs on stages s for a lone channel (float) or for all lanes at once (Lanes). */
    template <typename Value, typename Setting>
    static Value advance (std::array<Value, 5>& s, Value x, const StepSettings<Setting>& k,
                          const LadderSaturation& saturation) noexcept
    {
        const Value dx = k.gain * saturation (k.drive * x);
        const Value k0 = k.b1 * s[0] + k.a1 * s[1];
        const Value k1 = k.b1 * s[1] + k.a1 * s[2];
        const Value k2 = k.b1 * s[2] + k.a1 * s[3];
        const Value k3 = k.b1 * s[3] + k.a1 * s[4];
        const Value a = dx * (1.0f - k.feedback * k.comp) + k.feedback * k.gain2 * saturation (k.drive2 * s[4]);
        const Value b = k0 + k.p1 * a;
        const Value c = k1 + k.p1 * k0 + k.p2 * a;
        const Value d = k2 + k.p1 * k1 + k.p2 * k0 + k.p3 * a;
        const Value e = k3 + k.p1 * k2 + k.p2 * k1 + k.p3 * k0 + k.p4 * a;
        s = { a, b, c, d, e };
        return a * k.mix[0] + b * k.mix[1] + c * k.mix[2] + d * k.mix[3] + e * k.mix[4];
    }

    /** One step of one channel (float) or of every lane (Lanes) on this ladder's own stages. */
    template <typename Value>
    Value step (Value x, int channel, const StepSettings<float>& k) noexcept
    {
        std::array<Value, 5> s;
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = read (state[i], channel, x);
        const Value y = advance (s, x, k, saturation);
        for (size_t i = 0; i < s.size(); ++i)
            write (state[i], channel, s[i]);
        return y;
    }

    static float read (const Lanes& lanes, int channel, float) noexcept { return lanes[channel]; }
    static Lanes read (const Lanes& lanes, int, const Lanes&) noexcept { return lanes; }
    static void write (Lanes& lanes, int channel, float v) noexcept { lanes[channel] = v; }
    static void write (Lanes& lanes, int, const Lanes& v) noexcept { lanes = v; }

    const LadderSaturation& saturation;
    /** state[stage][channel]: the input after feedback, then the four stages' outputs. */
    std::array<Lanes, 5> state {};
    std::array<float, 5> mix {};
    float comp = 0.5f;
    Mode mode = Mode::LPF12;
    float drive = 1.0f, drive2 = 1.0f, gain = 1.0f, gain2 = 1.0f;
    float cutoffHz = 200.0f, cutoffScaler = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> cutoffGlide, resonanceGlide;
    float cutoffValue = 0.0f, resonanceValue = 0.0f;
};

} // namespace corvane
