#include "WavetableOscillator.h"

#include "VectorClones.h"

namespace corvane
{
WavetableOscillator::WavetableOscillator()
{
    outputGain.reset (rateForIncrement, 0.05);
    outputGain.setCurrentAndTargetValue (1.0f);
}

void WavetableOscillator::setSampleRate (double newSampleRate)
{
    if (! isUsableRate (newSampleRate))
        return;

    Oscillator::setSampleRate (newSampleRate);
    outputGain.reset (newSampleRate, 0.05);
}

void WavetableOscillator::setWavetable (Wavetable* newTable)
{
    table.store (newTable);
    lastIndex = newTable != nullptr ? newTable->getLength() - 1 : -1;
}

void WavetableOscillator::setOutputGain (float gain) noexcept
{
    if (std::isfinite (gain))
        outputGain.setTargetValue (gain);
}

WavetableOscillator::BlockRead::BlockRead (WavetableOscillator& oscillator) noexcept : osc (oscillator)
{
    if (auto* t = osc.table.load())
    {
        reader.emplace (*t);
        osc.heldData = reader->data();
        osc.heldSize = reader->size();
        osc.heldLevels = &reader->levels();
    }
}

WavetableOscillator::BlockRead::~BlockRead()
{
    osc.heldData = nullptr;
    osc.heldSize = 0;
    osc.heldLevels = nullptr;
}

bool WavetableOscillator::nextValue (double& value) noexcept
{
    if (heldData != nullptr)
        return readTable (heldData, heldSize, *heldLevels, value);

    auto* t = table.load();
    if (t == nullptr)
        return false;

    const Wavetable::Reader reader (*t);
    return readTable (reader.data(), reader.size(), reader.levels(), value);
}

bool WavetableOscillator::advanceWithoutOutput (int numSamples) noexcept
{
    int size = heldSize;
    if (heldData == nullptr)
    {
        // Only the length matters here, and reading it takes no Reader.
        const auto* t = table.load();
        if (t == nullptr)
            return false;
        size = t->getPublishedLength();
    }

    lastIndex = size - 1;
    if (size < 2)
        return false;
    phase = unreadSteps.advance (phase, increment, numSamples);
    if (outputGain.isSmoothing())
        for (int i = 0; i < numSamples; ++i)
            outputGain.getNextValue();
    return true;
}

double WavetableOscillator::valueAt (double atPhase, bool asBipolar) noexcept
{
    jassert (! bandLimited);
    if (heldData != nullptr)
        return heldSize < 2 ? 0.0 : mappedValue (heldData, heldSize, *heldLevels, atPhase, asBipolar);

    auto* t = table.load();
    if (t == nullptr)
        return 0.0;
    const Wavetable::Reader reader (*t);
    return reader.size() < 2 ? 0.0 : mappedValue (reader.data(), reader.size(), reader.levels(), atPhase, asBipolar);
}

namespace
{
/** One cycle of n samples at a phase, linearly interpolated, wrapping from the last to the first. */
inline double interpolate (const float* d, int n, double phase) noexcept
{
    const double x = phase * n;
    const int i = juce::jmin ((int) x, n - 1);
    const int j = i + 1 < n ? i + 1 : 0;
    const double f = x - i;
    return d[i] + ((double) d[j] - d[i]) * f;
}

/** bandValue()'s last steps over many values: tiny values flushed, then mapped to the polarity. */
inline void mapToPolarity (double* values, int n, bool asBipolar) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        const double v = std::abs (values[k]) < 1.0e-20 ? 0.0 : values[k];
        values[k] = asBipolar ? v : (v + 1.0) * 0.5;
    }
}

/** Above this many times the table's top harmonic in room below Nyquist, the table plays as it
    is; between one and this the top harmonics fade in, so a rising note loses them smoothly. */
constexpr double plainTableMargin = 1.189207115002721; // a quarter octave
} // namespace

const WavetableOscillator::Band& WavetableOscillator::bandFor (const float* d, int n,
                                                                const Wavetable::BandLimitedLevels& levels) noexcept
{
    if (levels.serial == bandSerial && increment == bandIncrement && bandLimited == bandWasLimited)
        return band;

    bandWasLimited = bandLimited;

    bandSerial = levels.serial;
    bandIncrement = increment;
    band = { d, n, nullptr, 0, 1.0 };

    const int count = levels.numLevels();
    const double step = std::abs (increment);
    if (! bandLimited || count < 1 || ! (step > 0.0))
        return band;

    // How many harmonics of the note fit below Nyquist.
    const double room = 0.5 / step;
    const auto& h = levels.harmonics;
    const double top = h[0];
    if (room >= top * plainTableMargin)
    {
        if (! levels.firstIsCycle)
            band = { levels.level (0), levels.length, nullptr, 0, 1.0 };
        return band;
    }

    auto version = [&] (int l, const float*& data, int& size)
    {
        const bool cycle = l == 0 && levels.firstIsCycle;
        data = cycle ? d : (l < count ? levels.level (l) : nullptr);
        size = cycle ? n : levels.length;
    };

    // Between two version thresholds the richer version (all its harmonics fit) fades into the
    // next plainer one, reaching it exactly where the richer one would start to alias.
    int richer = 0;
    double upper = top * plainTableMargin;
    while (richer < count && room < h[(size_t) richer])
    {
        upper = h[(size_t) richer];
        ++richer;
    }

    if (richer >= count)
    {
        band = {}; // even the fundamental lies beyond Nyquist
        return band;
    }

    const double lower = h[(size_t) richer];
    band.richerWeight = (room - lower) / (upper - lower);
    version (richer, band.richer, band.richerSize);
    version (richer + 1, band.plainer, band.plainerSize);
    return band;
}

bool WavetableOscillator::readTable (const float* d, int n, const Wavetable::BandLimitedLevels& levels,
                                     double& value) noexcept
{
    lastIndex = n - 1;
    if (n < 2)
        return false;

    advancePhase();
    value = mappedValue (d, n, levels, phase, bipolar);
    return true;
}

double WavetableOscillator::bandValue (const Band& b, double atPhase, bool asBipolar) noexcept
{
    double v = 0.0;
    if (b.plainer == nullptr && b.richerWeight == 1.0)
    {
        if (b.richer != nullptr)
            v = interpolate (b.richer, b.richerSize, atPhase);
    }
    else
    {
        if (b.richer != nullptr)
            v = b.richerWeight * interpolate (b.richer, b.richerSize, atPhase);
        if (b.plainer != nullptr)
            v += (1.0 - b.richerWeight) * interpolate (b.plainer, b.plainerSize, atPhase);
    }

    if (std::abs (v) < 1.0e-20)
        v = 0.0;

    return asBipolar ? v : (v + 1.0) * 0.5;
}

double WavetableOscillator::mappedValue (const float* d, int n, const Wavetable::BandLimitedLevels& levels,
                                         double atPhase, bool asBipolar) noexcept
{
    return bandValue (bandFor (d, n, levels), atPhase, asBipolar);
}

CORVANE_VECTOR_CLONES void WavetableOscillator::bandValues (const Band& b, const double* phases, double* values, int n,
                                                            bool asBipolar) noexcept
{
    // bandValue() for many phases, the band's branches taken once rather than at every phase.
    const float* richer = b.richer;
    const float* plainer = b.plainer;
    const int richerSize = b.richerSize, plainerSize = b.plainerSize;
    if (plainer == nullptr && b.richerWeight == 1.0)
    {
        for (int k = 0; k < n; ++k)
            values[k] = richer != nullptr ? interpolate (richer, richerSize, phases[k]) : 0.0;
    }
    else
    {
        const double richerWeight = b.richerWeight, plainerWeight = 1.0 - b.richerWeight;
        for (int k = 0; k < n; ++k)
            values[k] = richer != nullptr ? richerWeight * interpolate (richer, richerSize, phases[k]) : 0.0;
        if (plainer != nullptr)
            for (int k = 0; k < n; ++k)
                values[k] += plainerWeight * interpolate (plainer, plainerSize, phases[k]);
    }

    mapToPolarity (values, n, asBipolar);
}

CORVANE_VECTOR_CLONES void WavetableOscillator::weightedBandValues (const Band& versions, const double* weights,
                                                                    const double* phases, double* values, int n,
                                                                    bool asBipolar) noexcept
{
    // bandValue()'s sums for a weight of 1 without a plainer version multiply by 1, which
    // changes nothing, so one form serves every band.
    const float* richer = versions.richer;
    const float* plainer = versions.plainer;
    const int richerSize = versions.richerSize, plainerSize = versions.plainerSize;
    for (int k = 0; k < n; ++k)
        values[k] = richer != nullptr ? weights[k] * interpolate (richer, richerSize, phases[k]) : 0.0;
    if (plainer != nullptr)
        for (int k = 0; k < n; ++k)
            values[k] += (1.0 - weights[k]) * interpolate (plainer, plainerSize, phases[k]);
    mapToPolarity (values, n, asBipolar);
}

void WavetableOscillator::processRun (float* out, int numSamples) noexcept
{
    if (heldData == nullptr || heldSize < 2)
    {
        for (int k = 0; k < numSamples; ++k)
            out[k] = process();
        return;
    }

    // One pitch and one table for the whole run: the band is looked up once, and the phases
    // and the reads run as vector passes, giving exactly what sample-by-sample steps give.
    lastIndex = heldSize - 1;
    const Band b = bandFor (heldData, heldSize, *heldLevels);
    double phases[piece], values[piece];
    for (int first = 0; first < numSamples; first += piece)
    {
        const int n = std::min (piece, numSamples - first);
        phase = stepPhases (phase, increment, phases, n);
        bandValues (b, phases, values, n, bipolar);
        if (outputGain.isSmoothing())
            for (int k = 0; k < n; ++k)
                out[first + k] = (float) (values[k] * outputGain.getNextValue());
        else
            for (int k = 0; k < n; ++k)
                out[first + k] = (float) (values[k] * outputGain.getTargetValue());
    }
}

void WavetableOscillator::processIncrements (float* out, const double* increments, int numSamples) noexcept
{
    if (heldData == nullptr || heldSize < 2)
    {
        for (int k = 0; k < numSamples; ++k)
        {
            increment = increments[k];
            out[k] = process();
        }
        return;
    }

    const auto runAt = [&] (int k)
    {
        int run = 1;
        while (k + run < numSamples && increments[k + run] == increments[k])
            ++run;
        return run;
    };
    for (int k = 0; k < numSamples;)
    {
        if (const int run = runAt (k); run >= shortestSteadyRun)
        {
            increment = increments[k];
            processRun (out + k, run);
            k += run;
            continue;
        }
        // The glide reaches up to the next steady run.
        int n = 0;
        for (int run = runAt (k); run < shortestSteadyRun; run = runAt (k + n))
        {
            n += run;
            if (k + n >= numSamples || n >= piece)
                break;
        }
        n = juce::jmin (n, piece);
        processGlide (out + k, increments + k, n);
        k += n;
    }
}

void WavetableOscillator::processGlide (float* out, const double* increments, int n) noexcept
{
    lastIndex = heldSize - 1;
    double phases[piece], weights[piece], values[piece];
    for (int k = 0; k < n; ++k)
    {
        increment = increments[k];
        advancePhase();
        phases[k] = phase;
    }

    // Each sample's band in turn (a glide mostly stays between the same two versions of the
    // table); every stretch that reads the same versions then reads them in one pass.
    for (int first = 0; first < n;)
    {
        increment = increments[first];
        const Band versions = bandFor (heldData, heldSize, *heldLevels);
        weights[first] = versions.richerWeight;
        int last = first + 1;
        for (; last < n; ++last)
        {
            increment = increments[last];
            const Band& b = bandFor (heldData, heldSize, *heldLevels);
            if (b.richer != versions.richer || b.plainer != versions.plainer || b.richerSize != versions.richerSize
                || b.plainerSize != versions.plainerSize)
                break;
            weights[last] = b.richerWeight;
        }
        weightedBandValues (versions, weights + first, phases + first, values + first, last - first, bipolar);
        first = last;
    }
    increment = increments[n - 1];

    for (int k = 0; k < n; ++k)
        out[k] = (float) (values[k] * outputGain.getNextValue());
}

float WavetableOscillator::process()
{
    double v = 0.0;
    if (! nextValue (v))
        return 0.0f;
    return (float) (v * outputGain.getNextValue());
}

} // namespace corvane
