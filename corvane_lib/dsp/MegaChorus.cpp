#include "MegaChorus.h"

#include "ModulationMatrix.h"
#include "Silence.h"
#include "VectorClones.h"

#include <iterator>

namespace corvane
{
namespace
{
// Settings of the two fixed units: depth ms, rate Hz, offset ms.
struct FixedUnit { float depth, rate, offset; };
constexpr FixedUnit slowSettings { 5.0f, 0.14f, 5.0f };
constexpr FixedUnit fastSettings { 2.0f, 1.0f, 1.0f };

void applyFixed (StereoChorus& unit, const FixedUnit& s)
{
    unit.setDepthMs (s.depth);
    unit.setRateHz (s.rate);
    unit.offset = s.offset;
}

inline float flushTiny (float x) noexcept { return std::abs (x) < 1.0e-20f ? 0.0f : x; }
} // namespace

MegaChorus::MegaChorus()
{
    lfo.setShape (MultiLFO::Shape::sine);
    lfo.setFrequency (0.14);
    lfo2.setSampleRate (sampleRate);
    for (auto* line : { &lineA, &lineB, &lineC })
    {
        line->setSampleRate (sampleRate);
        line->setSize (InterpolatedDelay::slotsForRate (sampleRate));
    }
    for (auto* unit : { &slowChorus, &fastChorus })
        unit->setSampleRate (sampleRate);
    applyFixed (slowChorus, slowSettings);
    applyFixed (fastChorus, fastSettings);
    updateCoefficient();
    reach = longestReach();
}

void MegaChorus::setSampleRate (double newSampleRate)
{
    if (! isUsableRate (newSampleRate))
        return;

    AudioComponent::setSampleRate (newSampleRate);
    lfo.setSampleRate (newSampleRate);
    lfo2.setSampleRate (newSampleRate);
    lfoRate = -1.0f;
    silentRun = quietRun = 0;
    resting.reset();

    for (auto* line : { &lineA, &lineB, &lineC })
    {
        line->setSampleRate (newSampleRate);
        line->setSize (InterpolatedDelay::slotsForRate (newSampleRate));
    }

    rate.reset (newSampleRate, 0.04);
    depth.reset (newSampleRate, 0.08);
    mix.reset (newSampleRate, 0.08);
    rate.setCurrentAndTargetValue (rateHz.load());
    depth.setCurrentAndTargetValue (depthMs.load());
    mix.setCurrentAndTargetValue (mixAmount.load());

    for (auto* unit : { &slowChorus, &fastChorus })
    {
        unit->setSampleRate (newSampleRate);
        unit->setMix (mixAmount.load());
    }
    applyFixed (slowChorus, slowSettings);
    applyFixed (fastChorus, fastSettings);

    // The crossover is set in hertz, so it keeps its frequency at every host rate.
    updateCoefficient();
    reach = longestReach();
}

void MegaChorus::setRate (float hz) noexcept
{
    if (std::isfinite (hz))
        rateHz.store (juce::jlimit (0.00001f, 4.0f, hz));
}

void MegaChorus::setDepth (float ms) noexcept
{
    if (std::isfinite (ms))
        depthMs.store (juce::jlimit (0.0f, maxDepthMs, ms));
}

void MegaChorus::setMix (float amount) noexcept
{
    if (std::isfinite (amount))
        mixAmount.store (juce::jlimit (0.0f, 1.0f, amount));
}

void MegaChorus::setCrossoverFrequency (float hz) noexcept
{
    if (std::isfinite (hz) && hz > 0.0f)
    {
        crossoverHz.store (hz);
        updateCoefficient();
    }
}

void MegaChorus::updateCoefficient() noexcept
{
    const auto c = 1.0f - crossoverHz.load() / (float) (0.5 * sampleRate);
    crossoverBase.store (juce::jlimit (0.0f, 1.0f, c));
}

MegaChorus::Settings MegaChorus::pickUpSettings() noexcept
{
    // Rate and depth jump; the main mix glides while the fixed units follow at once.
    const Settings picked { rateHz.load (std::memory_order_relaxed), depthMs.load (std::memory_order_relaxed),
                            mixAmount.load (std::memory_order_relaxed) };
    rate.setCurrentAndTargetValue (picked.rate);
    depth.setCurrentAndTargetValue (picked.depth);
    mix.setTargetValue (picked.mix);
    slowChorus.setMix (picked.mix);
    fastChorus.setMix (picked.mix);
    return picked;
}

void MegaChorus::process (float* left, float* right, int numSamples)
{
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    resting.reset();
    pickUpSettings();
    for (int start = 0; start < numSamples; start += maxChunk)
        processChunk (left + start, right + start, juce::jmin (maxChunk, numSamples - start), start);
}

CORVANE_VECTOR_CLONES void MegaChorus::processChunk (float* left, float* right, int n, int modulationOffset) noexcept
{
    const ModulationInput mCrossover (modulationMatrix, crossoverDestination);
    const ModulationInput mRate (modulationMatrix, rateDestination);
    const ModulationInput mDepth (modulationMatrix, depthDestination);
    const ModulationInput mMix (modulationMatrix, mixDestination);
    const ModulationInput mOffset (modulationMatrix, offsetDestination);
    const ModulationInput mFeedback (modulationMatrix, feedbackDestination);

    // 1. Split off the low band; only the high band is chorused.
    // The memories stay in registers: stored back each sample, they would lengthen the
    // recurrence by a store and a load. Tiny values are flushed once a chunk, off that path:
    // in between they differ from zero by less than 1e-20.
    const float base = crossoverBase.load (std::memory_order_relaxed);
    float lowL = lowLeft, lowR = lowRight;
    const auto split = [&] (int i, float c)
    {
        lowL = (lowL - left[i]) * c + left[i];
        lowR = (lowR - right[i]) * c + right[i];
        lowBandLeft[(size_t) i] = lowL;
        lowBandRight[(size_t) i] = lowR;
        left[i] -= lowL;
        right[i] -= lowR;
    };
    if (mCrossover.isActive())
        for (int i = 0; i < n; ++i)
            split (i, juce::jlimit (0.0f, 1.0f, base + mCrossover[modulationOffset + i]));
    else
        for (int i = 0; i < n; ++i)
            split (i, base);
    lowLeft = flushTiny (lowL);
    lowRight = flushTiny (lowR);

    // The loudest of what every line takes in: the high band, the slow unit's output feeding the
    // main lines, and the main output feeding the fast unit and the feedback.
    auto loudestIntoLines = loudestMagnitude (left, right, n);
    slowChorus.process (left, right, n);
    loudestIntoLines = juce::jmax (loudestIntoLines, loudestMagnitude (left, right, n));

    // 2. The main chorus: settings and LFO phases sample by sample, the sines in one vector pass,
    //    then the taps.
    auto& [rAt, dAt, oAt, mAt, fbAt, sweep1, sweep2, phase1, phase2] = scratch;
    auto& shape = lfo.getCurrentShape();
    const bool sineShape = &shape == &lfo.sineShape;
    // Rate and depth are picked up as they stand each block; only the mix glides. The modulation
    // is copied in first so that the sums run as vector passes.
    jassert (! rate.isSmoothing() && ! depth.isSmoothing());
    mRate.copyTo (rAt.data(), modulationOffset, n);
    mDepth.copyTo (dAt.data(), modulationOffset, n);
    mOffset.copyTo (oAt.data(), modulationOffset, n);
    mMix.copyTo (mAt.data(), modulationOffset, n);
    mFeedback.copyTo (fbAt.data(), modulationOffset, n);
    const float r = rate.getTargetValue(), d = depth.getTargetValue(), mixHeld = mix.getTargetValue();
    for (int i = 0; i < n; ++i)
    {
        rAt[i] = juce::jlimit (0.00001f, 4.0f, r + 4.0f * rAt[i]);
        dAt[i] = juce::jlimit (0.0f, maxDepthMs, d + 20.0f * dAt[i]);
        oAt[i] = juce::jlimit (0.0f, maxOffsetMs, baseOffset + 30.0f * oAt[i]);
        fbAt[i] = juce::jlimit (0.0f, 0.95f, feedback + fbAt[i]);
    }
    if (mix.isSmoothing())
        for (int i = 0; i < n; ++i)
            mAt[i] = juce::jlimit (0.0f, 1.0f, mix.getNextValue() + mAt[i]);
    else
        for (int i = 0; i < n; ++i)
            mAt[i] = juce::jlimit (0.0f, 1.0f, mixHeld + mAt[i]);

    if (sineShape)
        stepSinePhases (n);
    else
        for (int i = 0; i < n; ++i)
        {
            followRate (rAt[i]);
            sweep1[i] = shape.process();
            phase2[i] = lfo2.advance();
        }

    for (int i = 0; i < n; ++i)
    {
        if (sineShape)
            sweep1[i] = SineLFO::valueAt (phase1[i]);
        sweep2[i] = SineLFO::valueAt (phase2[i]);
    }

    for (int start = 0; start < n; start += InterpolatedDelay::TapRun::maxLength)
        renderMainTaps (left + start, right + start, start, juce::jmin (InterpolatedDelay::TapRun::maxLength, n - start));

    loudestIntoLines = juce::jmax (loudestIntoLines, loudestMagnitude (left, right, n));
    silentRun = loudestIntoLines == 0 ? juce::jmin (silentRun + n, 1 << 30) : 0;
    quietRun = loudestIntoLines < magnitudeBits (quietFloor) ? juce::jmin (quietRun + n, 1 << 30) : 0;
    fastChorus.process (left, right, n);

    // 3. The dry low band goes back in.
    juce::FloatVectorOperations::add (left, lowBandLeft.data(), n);
    juce::FloatVectorOperations::add (right, lowBandRight.data(), n);
}

void MegaChorus::followRate (float r) noexcept
{
    if (r != lfoRate)
    {
        lfoRate = r;
        lfo.getCurrentShape().setFrequency (r);
        lfo2.setFrequency (0.5 * r);
    }
}

CORVANE_VECTOR_CLONES void MegaChorus::stepSinePhases (int n) noexcept
{
    // What followRate() and the two LFOs' advance() do sample by sample. A modulated rate moves
    // the increments every sample, so they come first, in one vector pass (samples before the
    // rate first moves keep the LFOs' own); then the phases step in registers.
    auto& [rAt, dAt, oAt, mAt, fbAt, sweep1, sweep2, phase1, phase2] = scratch;
    auto& sine = lfo.sineShape;
    double p1 = sine.phase, p2 = lfo2.phase;
    constexpr int run = 256;
    double inc1[run], inc2[run];
    int unmoved = 0;
    while (unmoved < n && rAt[unmoved] == lfoRate)
        ++unmoved;
    if (unmoved == n)
    {
        sine.phase = Oscillator::stepPhases (p1, sine.increment, phase1.data(), n);
        lfo2.phase = Oscillator::stepPhases (p2, lfo2.increment, phase2.data(), n);
        return;
    }
    for (int first = 0; first < n; first += run)
    {
        const int length = juce::jmin (run, n - first);
        for (int i = 0; i < length; ++i)
        {
            const double r = rAt[first + i];
            inc1[i] = Oscillator::incrementFor (r, sine.rateForIncrement);
            inc2[i] = Oscillator::incrementFor (0.5 * r, lfo2.rateForIncrement);
        }
        for (int i = 0; i < juce::jmin (length, unmoved - first); ++i)
        {
            inc1[i] = sine.increment;
            inc2[i] = lfo2.increment;
        }
        // A step that stays inside [0, 1) is a bare addition; keeping the wrap's tests off the
        // chain of additions as a rarely taken branch shortens the chain to one add a sample.
        const auto step = [] (double p, double increment)
        {
            const double q = p + increment;
            if (__builtin_expect (q >= 0.0 && q < 1.0, 1))
                return q;
            return Oscillator::nextPhase (p, increment);
        };
        for (int i = 0; i < length; ++i)
        {
            phase1[first + i] = p1 = step (p1, inc1[i]);
            phase2[first + i] = p2 = step (p2, inc2[i]);
        }
    }
    if (n > 0)
        followRate (rAt[n - 1]);
    sine.phase = p1;
    lfo2.phase = p2;
}

CORVANE_VECTOR_CLONES void MegaChorus::renderMainTaps (float* left, float* right, int first, int n) noexcept
{
    // Where the three taps read, for the whole run at once; the lines are written as they go,
    // since the feedback needs each output before the next write.
    auto& [rAt, dAt, oAt, mAt, fbAt, sweep1, sweep2, phase1, phase2] = scratch;
    float msA[InterpolatedDelay::TapRun::maxLength], msB[InterpolatedDelay::TapRun::maxLength],
        msC[InterpolatedDelay::TapRun::maxLength];
    for (int i = 0; i < n; ++i)
    {
        const auto at = (size_t) (first + i);
        const float sweep = (0.5f * sweep1[at] + 0.5f) * dAt[at] + oAt[at];
        msA[i] = sweep + 1.0f;
        msB[i] = sweep + 2.0f;
        msC[i] = (0.5f * sweep2[at] + 0.5f) * dAt[at] + 1.0f;
    }
    lineA.locateTapsMs (msA, n, tapsA);
    lineB.locateTapsMs (msB, n, tapsB);
    lineC.locateTapsMs (msC, n, tapsC);

    // Without feedback the inputs can go into the lines first.
    bool fedBack = false;
    for (int i = 0; i < n; ++i)
        fedBack = fedBack || fbAt[(size_t) (first + i)] != 0.0f;
    const bool writeAhead = ! fedBack && writeRunAhead (lineA, lineB, lineC, tapsA, tapsB, tapsC, left, right, n);

    // One sample's output from its three taps; returns the centre, which the feedback takes.
    const auto mixTaps = [this, first, left, right] (int i, float tapA, float tapB, float tapC)
    {
        const auto at = (size_t) (first + i);
        const float g = voiceGain[voiceCount - 1];
        const float m = scratch.mix[at];
        const float wetL = 2.0f * tapA - tapB;
        const float wetR = tapA - 2.0f * tapB;
        const float dryGain = 2.0f * juce::jmin (1.0f - m, 0.5f);
        const float wetGain = 2.0f * juce::jmin (m, 0.5f);
        const float centre = 0.5f * tapC;
        left[i] = wetGain * (g * wetL + centre) + dryGain * left[i];
        right[i] = wetGain * (g * wetR + centre) + dryGain * right[i];
        return centre;
    };

    if (writeAhead)
    {
        float tapA[InterpolatedDelay::TapRun::maxLength], tapB[InterpolatedDelay::TapRun::maxLength],
            tapC[InterpolatedDelay::TapRun::maxLength];
        lineA.readTaps (tapsA, tapA, n);
        lineB.readTaps (tapsB, tapB, n);
        lineC.readTaps (tapsC, tapC, n);
        for (int i = 0; i < n; ++i)
            mixTaps (i, tapA[i], tapB[i], tapC[i]);
        if (n > 0)
        {
            lastLeft = left[n - 1];
            lastRight = right[n - 1];
            lastCentre = 0.5f * tapC[n - 1];
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float xL = left[i], xR = right[i];
        const float fb = fbAt[(size_t) (first + i)];
        const float centre = mixTaps (i, lineA.readTap (tapsA, i), lineB.readTap (tapsB, i), lineC.readTap (tapsC, i));

        lineA.write (xL + 0.5f * fb * lastLeft);
        lineB.write (xR + 0.5f * fb * lastRight);
        lineC.write (0.5f * (xL + xR + fb * lastCentre));

        lastLeft = left[i];
        lastRight = right[i];
        lastCentre = centre;
    }
}

int MegaChorus::longestReach() const noexcept
{
    // The main taps sweep over at most the clamped depth plus the clamped offset, the second tap
    // 2 ms further; each fixed unit's taps reach depth + offset + 1 ms. A tap interpolates with
    // the slot one further back.
    float longestMs = maxDepthMs + maxOffsetMs + 2.0f;
    for (auto* unit : { &slowChorus, &fastChorus })
        longestMs = juce::jmax (longestMs, juce::jmax (unit->depth.getCurrentValue(), unit->depth.getTargetValue()) + unit->offset + 1.0f);
    int longest = 0;
    for (auto* line : linesOf (*this))
        longest = juce::jmax (longest, juce::jmin (line->getSize(), (int) line->msToSamples (longestMs) + 2));
    return longest;
}

bool MegaChorus::rateModulated (int numSamples) const noexcept
{
    return ! staysAtZero (modulationMatrix, rateDestination, numSamples);
}

float MegaChorus::steadyRate (int numSamples) const noexcept
{
    if (rate.isSmoothing() || rateModulated (numSamples))
        return -1.0f;
    return juce::jlimit (0.00001f, 4.0f, rate.getTargetValue());
}

bool MegaChorus::settingsHeldSinceSkip (int numSamples) const noexcept
{
    return resting.has_value() && rateHz.load (std::memory_order_relaxed) == resting->rate
           && depthMs.load (std::memory_order_relaxed) == resting->depth
           && mixAmount.load (std::memory_order_relaxed) == resting->mix && ! rateModulated (numSamples);
}

void MegaChorus::advanceLFOs (int numSamples) noexcept
{
    // Each phase lands exactly where its own advance() would take it, sample by sample.
    Oscillator* lfos[] { &lfo.sineShape, &lfo2, &slowChorus.lfo, &slowChorus.lfo2, &fastChorus.lfo, &fastChorus.lfo2 };
    static_assert (std::size (lfos) == std::tuple_size_v<decltype (restingLFOs)>);
    for (size_t k = 0; k < restingLFOs.size(); ++k)
        lfos[k]->phase = restingLFOs[k].advance (lfos[k]->phase, lfos[k]->increment, numSamples);
}

bool MegaChorus::skipSilence (int numSamples) noexcept
{
    // Lines holding only silence, an empty low band and a silent input give silence out; what
    // still moves is the LFOs, and a rate change their first sample would pick up.
    if (numSamples > maxChunk || silentRun < reach || lowLeft != 0.0f || lowRight != 0.0f
        || &lfo.getCurrentShape() != &lfo.sineShape)
        return false;

    // The same settings again would leave every smoother and rate as the last skip left them.
    if (! settingsHeldSinceSkip (numSamples))
    {
        resting.reset();
        const auto picked = pickUpSettings();
        const float r = steadyRate (numSamples);
        if (r < 0.0f || depth.isSmoothing() || mix.isSmoothing())
            return false;
        if (! (slowChorus.settleForSilence() && fastChorus.settleForSilence()))
            return false;
        followRate (r);
        resting = picked;
    }
    advanceLFOs (numSamples);
    silentRun = juce::jmin (silentRun + numSamples, 1 << 30);
    quietRun = juce::jmin (quietRun + numSamples, 1 << 30);
    return true;
}

bool MegaChorus::holdsOnlyQuietTail (int) const noexcept
{
    return quietRun >= reach && std::abs (lowLeft) < quietFloor && std::abs (lowRight) < quietFloor;
}

void MegaChorus::endQuietTail() noexcept
{
    for (auto* line : linesOf (*this))
        line->clearRecent (reach);
    lowLeft = lowRight = 0.0f;
    lastLeft = lastRight = lastCentre = 0.0f;
    silentRun = quietRun;
}

} // namespace corvane
