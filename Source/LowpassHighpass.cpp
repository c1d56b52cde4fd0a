/*
 * Runs a two-channel low-pass ladder and then a high-pass ladder over a stereo block, each with a
 * cutoff and resonance that the modulation matrix can move per sample. Setters clamp and store
 * atomics; the audio thread reads them once per 256-sample chunk into Controls, turns a modulated
 * cutoff into a chunk of ladder transforms up front, then sets each sample's transform and
 * resonance as the ladders run. Applied remembers what each ladder was last given, so unchanged
 * values are not sent again. The silence methods let a silent block skip the audio while glides
 * and modulation still advance.
 */
#include "LowpassHighpass.h"

#include "corvane_lib/dsp/Silence.h"
#include "corvane_lib/dsp/VectorClones.h"

namespace
{
constexpr float maxCutoff = 20000.0f;
constexpr float minLowpassCutoff = 20.0f;
// The high-pass may go down to 1 Hz, the low-pass only to 20 Hz.
constexpr float minHighpassCutoff = 1.0f;
} // namespace

LowpassHighpass::LowpassHighpass()
{
    // Prepares the ladders at the stored sampleRate, so they are set up before any other rate is
    // given.
    setSampleRate (sampleRate);
}

float LowpassHighpass::cutoffModulationHz (float m) noexcept
{
    constexpr float noteZeroHz = 8.1757989156f; // 440 · 2^−5.75
    // The exponent is note 135·m counted in octaves from note 69 at 440 Hz. m = 0.5 gives 440 ·
    // 2^−0.125 ≈ 403.5, less 8.18, so about 395 Hz; m = 1 gives about 19904 Hz; m = −1 lowers the
    // cutoff by at most about 8.18 Hz.
    return 440.0f * corvane::fastExp2 (11.25f * m - 5.75f) - noteZeroHz;
}

void LowpassHighpass::setSampleRate (double newSampleRate)
{
    if (! isUsableRate (newSampleRate))
        return;

    AudioComponent::setSampleRate (newSampleRate);
    for (auto* ladder : { &lowpass, &highpass })
    {
        ladder->prepare (newSampleRate);
        ladder->setDrive (1.0f);
    }
    lowpass.setMode (Ladder::Mode::LPF24);
    highpass.setMode (Ladder::Mode::HPF24);

    // Start from the current settings rather than gliding from the ladders' own defaults.
    lowpassApplied = {};
    // Applied's −1 markers match no clamped setting, so apply below sends both values to each
    // ladder.
    highpassApplied = {};
    apply (lowpass, lowpassApplied, lowpassCutoff.load(), lowpassResonance.load());
    apply (highpass, highpassApplied, highpassCutoff.load(), highpassResonance.load());
    // Comes after apply, so the glides reset settles are already aimed at the current settings.
    lowpass.reset();
    highpass.reset();
}

void LowpassHighpass::setLowpassCutoff (float hz) noexcept
{
    if (std::isfinite (hz))
        lowpassCutoff.store (juce::jlimit (minLowpassCutoff, maxCutoff, hz));
}

void LowpassHighpass::setHighpassCutoff (float hz) noexcept
{
    if (std::isfinite (hz))
        highpassCutoff.store (juce::jlimit (minHighpassCutoff, maxCutoff, hz));
}

void LowpassHighpass::setLowpassResonance (float amount) noexcept
{
    if (std::isfinite (amount))
        lowpassResonance.store (juce::jlimit (0.0f, maxResonance, maxResonance * amount));
}

void LowpassHighpass::setHighpassResonance (float amount) noexcept
{
    if (std::isfinite (amount))
        highpassResonance.store (juce::jlimit (0.0f, maxResonance, maxResonance * amount));
}

void LowpassHighpass::reset() noexcept
{
    lowpass.reset();
    highpass.reset();
}

// Compares against what the ladder was last given, not against the ladder itself.
void LowpassHighpass::apply (Ladder& ladder, Applied& applied, float cutoff, float resonance) noexcept
{
    // Only a new value restarts the ladder's glide (and costs its exponential).
    if (cutoff != applied.cutoff)
    {
        applied.cutoff = cutoff;
        ladder.setCutoffFrequencyHz (cutoff);
    }
    if (resonance != applied.resonance)
    {
        applied.resonance = resonance;
        ladder.setResonance (resonance);
    }
}

void LowpassHighpass::process (float* left, float* right, int numSamples)
{
    // An empty or missing block changes nothing, not even laddersEmpty.
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    // Processed audio may fill the ladders, so skipSilence must look at them again.
    laddersEmpty = false;
    // Chunks never exceed the 256-entry transform arrays: 600 samples run as 256, 256 and 88, with
    // matrix offsets 0, 256 and 512.
    for (int start = 0; start < numSamples; start += chunk)
        processChunk (left + start, right + start, juce::jmin (chunk, numSamples - start), start);
}

LowpassHighpass::Controls LowpassHighpass::lowpassControls() const noexcept
{
    // Relaxed loads: a setter's new value is taken by the next chunk that reads it.
    return { lowpassCutoff.load (std::memory_order_relaxed), lowpassResonance.load (std::memory_order_relaxed),
             minLowpassCutoff, lowpassCutoffDestination, lowpassResonanceDestination,
             corvane::ModulationInput (modulationMatrix, lowpassCutoffDestination),
             corvane::ModulationInput (modulationMatrix, lowpassResonanceDestination) };
}

LowpassHighpass::Controls LowpassHighpass::highpassControls() const noexcept
{
    return { highpassCutoff.load (std::memory_order_relaxed), highpassResonance.load (std::memory_order_relaxed),
             minHighpassCutoff, highpassCutoffDestination, highpassResonanceDestination,
             corvane::ModulationInput (modulationMatrix, highpassCutoffDestination),
             corvane::ModulationInput (modulationMatrix, highpassResonanceDestination) };
}

void LowpassHighpass::processChunk (float* left, float* right, int n, int modulationOffset) noexcept
{
    const auto low = lowpassControls();
    const auto high = highpassControls();
    prepareCutoffs (lowpass, lowpassApplied, low, lowpassTransforms.data(), n, modulationOffset);
    prepareCutoffs (highpass, highpassApplied, high, highpassTransforms.data(), n, modulationOffset);

    // Both ladders in one set of lanes: the high-pass of one sample runs with the low-pass of the next.
    Ladder::processInSeries (
        lowpass, highpass, left, right, n,
        [&] (int i) { moveControls (lowpass, lowpassApplied, low, lowpassTransforms[(size_t) i], modulationOffset + i); },
        [&] (int i) { moveControls (highpass, highpassApplied, high, highpassTransforms[(size_t) i], modulationOffset + i); });
}

bool LowpassHighpass::controlsMove (int numSamples) noexcept
{
    // A routed modulation that stays at 0 sets the same cutoff and resonance sample after sample.
    const auto held = [this, numSamples] (int destination)
    { return corvane::staysAtZero (modulationMatrix, destination, numSamples); };
    const auto still = [&] (const Ladder& ladder, Applied& applied, const Controls& c)
    {
        // A gliding ladder, or a routed destination that does not stay at zero over the block,
        // counts as moving.
        if (ladder.isGliding() || ! held (c.cutoffDestination) || ! held (c.resonanceDestination))
            return false;
        // The transform of the setting under zero modulation is kept until the setting moves.
        if (c.cutoffModulation.isActive() && c.cutoff != applied.unmodulatedCutoff)
        {
            applied.unmodulatedCutoff = c.cutoff;
            applied.unmodulatedTransform = ladder.cutoffTransform (juce::jlimit (c.minCutoff, maxCutoff, c.cutoff + cutoffModulationHz (0.0f)));
        }
        const bool cutoffStill = c.cutoffModulation.isActive() ? ladder.getCutoffTarget() == applied.unmodulatedTransform
                                                               : c.cutoff == applied.cutoff;
        // Adding 0 and clamping mirrors moveControls under zero modulation, so the comparison uses
        // the exact value it would set.
        const float resonance = c.resonanceModulation.isActive() ? juce::jlimit (0.0f, maxResonance, c.resonance + 0.0f) : c.resonance;
        return cutoffStill && resonance == applied.resonance;
    };
    return ! (still (lowpass, lowpassApplied, lowpassControls()) && still (highpass, highpassApplied, highpassControls()));
}

bool LowpassHighpass::skipSilence (int numSamples) noexcept
{
    // Silence leaves empty ladders empty; only a processed block needs them looked at again.
    laddersEmpty = laddersEmpty || (lowpass.isEmpty() && highpass.isEmpty());
    // Ladders still holding sound must be processed, so the block is not skipped.
    if (! laddersEmpty)
        return false;
    // Nothing would change, so the block is skipped outright.
    if (! controlsMove (numSamples))
        return true;

    // Steps cutoffs, resonances and glides sample by sample as processChunk would, but touches no
    // audio.
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = juce::jmin (chunk, numSamples - start);
        const auto low = lowpassControls();
        const auto high = highpassControls();
        prepareCutoffs (lowpass, lowpassApplied, low, lowpassTransforms.data(), n, start);
        prepareCutoffs (highpass, highpassApplied, high, highpassTransforms.data(), n, start);
        for (int i = 0; i < n; ++i)
        {
            moveControls (lowpass, lowpassApplied, low, lowpassTransforms[(size_t) i], start + i);
            moveControls (highpass, highpassApplied, high, highpassTransforms[(size_t) i], start + i);
        }
    }
    return true;
}

bool LowpassHighpass::holdsOnlyQuietTail (int) const noexcept
{
    // The block length is not used; both ladders must be under quietFloor.
    return lowpass.isUnder (quietFloor) && highpass.isUnder (quietFloor);
}

void LowpassHighpass::endQuietTail() noexcept
{
    lowpass.emptyStages();
    highpass.emptyStages();
    // Set here so the next skipSilence skips without asking the ladders.
    laddersEmpty = true;
}

CORVANE_VECTOR_CLONES void LowpassHighpass::prepareCutoffs (Ladder& ladder, Applied& applied, const Controls& controls, float* transforms, int n,
                                      int modulationOffset) noexcept
{
    // A modulated cutoff gets its exponentials in one vector pass; a still one is set once.
    if (controls.cutoffModulation.isActive())
    {
        controls.cutoffModulation.copyTo (transforms, modulationOffset, n);
        for (int i = 0; i < n; ++i)
            transforms[i] = juce::jlimit (controls.minCutoff, maxCutoff, controls.cutoff + cutoffModulationHz (transforms[i]));
        // After this call the array holds the per-sample values moveControls hands to
        // setCutoffTransform.
        ladder.cutoffTransforms (transforms, n);
        applied.cutoff = -1.0f; // the still cutoff is set again once the modulation stops
    }
    else if (controls.cutoff != applied.cutoff)
    {
        applied.cutoff = controls.cutoff;
        ladder.setCutoffFrequencyHz (controls.cutoff);
    }
}

void LowpassHighpass::moveControls (Ladder& ladder, Applied& applied, const Controls& controls, float transform,
                                    int modulationIndex) noexcept
{
    if (controls.cutoffModulation.isActive())
        ladder.setCutoffTransform (transform);
    const auto& mRes = controls.resonanceModulation;
    // A setting of 0.495 with modulation 0.6 gives 1.095, clamped to 0.99.
    const float resonance = mRes.isActive() ? juce::jlimit (0.0f, maxResonance, controls.resonance + mRes[modulationIndex])
                                            : controls.resonance;
    if (resonance != applied.resonance)
    {
        applied.resonance = resonance;
        ladder.setResonance (resonance);
    }
    // Runs every sample, so each glide advances one step per sample whether or not anything was
    // set.
    ladder.updateSmoothers();
}
