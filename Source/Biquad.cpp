/*
 * A second-order filter section. Its settings are held in atomics and turned into coefficients
 * when processing starts: each call compares the current settings with those the coefficients were
 * last designed for, and redesigns only when they differ. Coefficients are divided through by a0
 * and run in transposed direct form II, with two double memories per channel. processInSeries
 * chains sections, running the channels of a stereo pair side by side up to three sections at a
 * time, or filtering one channel alone. getFrequencyResponse draws the magnitude in decibels from
 * the same design.
 */
#include "Biquad.h"

#include <juce_core/juce_core.h>

#include <cmath>

// A non-finite value is ignored and the last one is kept; each setter below does the same.
void Biquad::setQ (double newQ) noexcept
{
    if (std::isfinite (newQ))
        q.store (newQ);
}

void Biquad::setFrequency (double hz) noexcept
{
    if (std::isfinite (hz))
        frequency.store (hz);
}

void Biquad::setGainDb (double db) noexcept
{
    if (std::isfinite (db))
        gainDb.store (db);
}

void Biquad::setSampleRate (double rate) noexcept
{
    // Rates below 1 Hz are also ignored.
    if (std::isfinite (rate) && rate >= 1.0)
        sampleRate.store (rate);
}

// Each field is loaded on its own; the result is compared with designedFor to decide whether to
// redesign.
Biquad::Settings Biquad::currentSettings() const noexcept
{
    return { sampleRate.load(), frequency.load(), q.load(), gainDb.load(), type.load() };
}

Biquad::Coefficients Biquad::design() const noexcept
{
    return design (currentSettings());
}

Biquad::Coefficients Biquad::design (const Settings& settings) noexcept
{
    // Whole hertz, as the rate is reported to the display.
    const double rate = std::floor (settings.rate);
    // Above Nyquist the design turns unstable, and a Q of 0 divides by zero.
    const double f = juce::jlimit (1.0, 0.49 * rate, settings.frequency);
    // At 48000 Hz the frequency is held between 1 and 23520 Hz, and the Q is held at 0.001 or
    // more.
    const double qv = juce::jmax (1.0e-3, settings.q);
    const double g = settings.gainDb;
    const unsigned int t = settings.type;

    // Example: 1 kHz at 48000 Hz gives w0 ≈ 0.1309 and sin ≈ 0.1305; with q 0.707, alpha ≈ 0.0923.
    const double w0 = juce::MathConstants<double>::twoPi * f / rate;
    const double cw = std::cos (w0);
    const double sw = std::sin (w0);
    const double alpha = sw / (2.0 * qv);

    double b0v = 1, b1v = 0, b2v = 0, a0v = 1, a1v = 0, a2v = 0;

    switch (t)
    {
        case highpass:
            b0v = (1.0 + cw) / 2.0; b1v = -(1.0 + cw); b2v = (1.0 + cw) / 2.0;
            a0v = 1.0 + alpha; a1v = -2.0 * cw; a2v = 1.0 - alpha;
            break;

        case lowShelf:
        case highShelf:
        {
            // A is the square root of the linear gain: +6 dB gives A ≈ 1.413. sign turns the one
            // set of formulas into a low or a high shelf.
            const double A = std::pow (10.0, g / 40.0);
            const double k = 2.0 * std::sqrt (A) * alpha;
            const double sign = t == lowShelf ? 1.0 : -1.0;
            b0v = A * ((A + 1.0) - sign * (A - 1.0) * cw + k);
            b1v = sign * 2.0 * A * ((A - 1.0) - sign * (A + 1.0) * cw);
            b2v = A * ((A + 1.0) - sign * (A - 1.0) * cw - k);
            a0v = (A + 1.0) + sign * (A - 1.0) * cw + k;
            a1v = -sign * 2.0 * ((A - 1.0) + sign * (A + 1.0) * cw);
            a2v = (A + 1.0) + sign * (A - 1.0) * cw - k;
            break;
        }

        case bandpass:
        case notch:
        {
            // Here q enters the width through sinh rather than through alpha. The gain is a linear
            // amplitude that scales only the numerator: +6 dB gives ≈ 1.995.
            const double bwAlpha = sw * std::sinh (std::log (2.0) / 2.0 * qv * w0 / sw);
            const double gain = std::pow (10.0, g / 20.0);
            if (t == bandpass)
            {
                b0v = bwAlpha * gain; b1v = 0.0; b2v = -bwAlpha * gain;
            }
            else
            {
                b0v = gain; b1v = -2.0 * cw * gain; b2v = gain;
            }
            a0v = 1.0 + bwAlpha; a1v = -2.0 * cw; a2v = 1.0 - bwAlpha;
            break;
        }

        case peaking:
        {
            const double A = std::pow (10.0, g / 40.0);
            b0v = 1.0 + alpha * A; b1v = -2.0 * cw; b2v = 1.0 - alpha * A;
            a0v = 1.0 + alpha / A; a1v = -2.0 * cw; a2v = 1.0 - alpha / A;
            break;
        }

        case lowpass:
        // Any unknown type is designed as a lowpass.
        default:
            b0v = (1.0 - cw) / 2.0; b1v = 1.0 - cw; b2v = (1.0 - cw) / 2.0;
            a0v = 1.0 + alpha; a1v = -2.0 * cw; a2v = 1.0 - alpha;
            break;
    }

    Coefficients c;
    // Dividing by a0 leaves a0 at 1, which step and filterStereo rely on when they leave it out.
    c.b0 = b0v / a0v; c.b1 = b1v / a0v; c.b2 = b2v / a0v;
    c.a0 = 1.0; c.a1 = a1v / a0v; c.a2 = a2v / a0v;
    return c;
}

void Biquad::store (const Settings& settings) noexcept
{
    const auto c = design (settings);
    b0 = c.b0; b1 = c.b1; b2 = c.b2; a0 = c.a0; a1 = c.a1; a2 = c.a2;
    // Remembering what the coefficients were made from lets bringUpToDate skip an unchanged
    // design.
    designedFor = settings;
}

void Biquad::updateCoefficents() noexcept
{
    // Redesigns from the current settings even when they have not changed.
    store (currentSettings());
}

void Biquad::step (double in, double& s1, double& s2, float& out) const noexcept
{
    // Transposed direct form II: s1 and s2 carry the parts of the next two outputs that are
    // already known.
    const double y = b0 * in + s1;
    s1 = b1 * in + s2 - a1 * y;
    s2 = b2 * in - a2 * y;
    out = (float) y;
}

void Biquad::keepFinite (float& out, double& s1, double& s2) noexcept
{
    // An overflow would otherwise stay in the memories and silence the band for good.
    if (! std::isfinite (out))
    {
        out = 0.0f;
        s1 = s2 = 0.0;
    }
}

void Biquad::flushTiny (double& s1, double& s2) noexcept
{
    // Once a decaying signal falls below 1e-30 its memories are set to zero, so they never reach
    // denormal values, which many processors handle slowly.
    if (std::abs (s1) < 1.0e-30) s1 = 0.0;
    if (std::abs (s2) < 1.0e-30) s2 = 0.0;
}

// Memories are flushed once per block, not once per sample.
void Biquad::filterChannel (float* x, int n, double& s1, double& s2) const noexcept
{
    for (int i = 0; i < n; ++i)
    {
        float out;
        step ((double) x[i], s1, s2, out);
        keepFinite (out, s1, s2);
        x[i] = out;
    }
    flushTiny (s1, s2);
}

template <int count>
void Biquad::filterStereo (Biquad* sections, float* left, float* right, int n) noexcept
{
    // One loop over the samples lets the sections' recurrences overlap, the two channels side by
    // side in one register. A section hands the next its output in double precision; only the
    // last rounds to float.
    using Pair = double __attribute__ ((vector_size (16)));
    // The memories are copied into vector locals for the loop and written back after it.
    Pair m1[count], m2[count];
    for (int k = 0; k < count; ++k)
    {
        m1[k] = Pair { sections[k].s1Left, sections[k].s1Right };
        m2[k] = Pair { sections[k].s2Left, sections[k].s2Right };
    }
    for (int i = 0; i < n; ++i)
    {
        Pair x { (double) left[i], (double) right[i] };
        for (int k = 0; k < count; ++k)
        {
            const auto& q = sections[k];
            // Each scalar coefficient is spread across both lanes, so one line filters left and
            // right together.
            Pair y = q.b0 * x + m1[k];
            m1[k] = q.b1 * x + m2[k] - q.a1 * y;
            m2[k] = q.b2 * x - q.a2 * y;
            // An overflow would otherwise stay in the memories and silence the band for good.
            if (! (std::isfinite ((float) y[0]) && std::isfinite ((float) y[1]))) [[unlikely]]
                for (int c : { 0, 1 })
                    if (! std::isfinite ((float) y[c]))
                        m1[k][c] = m2[k][c] = y[c] = 0.0;
            // The next section takes this output in double precision.
            x = y;
        }
        // Only the last section's output is rounded to float.
        left[i] = (float) x[0];
        right[i] = (float) x[1];
    }
    for (int k = 0; k < count; ++k)
    {
        double l1 = m1[k][0], l2 = m2[k][0], r1 = m1[k][1], r2 = m2[k][1];
        flushTiny (l1, l2);
        flushTiny (r1, r2);
        sections[k].s1Left = l1; sections[k].s2Left = l2;
        sections[k].s1Right = r1; sections[k].s2Right = r2;
    }
}

void Biquad::bringUpToDate() noexcept
{
    // Settings must compare equal member by member to skip the redesign.
    if (const auto settings = currentSettings(); ! (settings == designedFor))
        store (settings);
}

void Biquad::process (float* left, float* right, int numSamples) noexcept
{
    // One section on its own is a series of length 1.
    processInSeries (this, 1, left, right, numSamples);
}

void Biquad::processInSeries (Biquad* sections, int count, float* left, float* right, int numSamples) noexcept
{
    // Every section is brought up to date even when there are no samples to filter.
    for (int k = 0; k < count; ++k)
        sections[k].bringUpToDate();
    if (numSamples <= 0)
        return;
    // The vector path needs two distinct channels. When both pointers are the same, only the left
    // memories are used, so the buffer is filtered once.
    if (left != nullptr && right != nullptr && right != left)
    {
        // Three at a time: enough to hide the latency, few enough to stay in registers.
        for (int k = 0; k < count; k += 3)
        {
            // Seven sections are run as groups of 3, 3 and 1.
            const int remaining = count - k;
            if (remaining >= 3)
                filterStereo<3> (sections + k, left, right, numSamples);
            else if (remaining == 2)
                filterStereo<2> (sections + k, left, right, numSamples);
            else
                filterStereo<1> (sections + k, left, right, numSamples);
        }
        return;
    }
    for (int k = 0; k < count; ++k)
    {
        auto& section = sections[k];
        // When both pointers are null, nothing is filtered.
        if (left != nullptr)
            section.filterChannel (left, numSamples, section.s1Left, section.s2Left);
        else if (right != nullptr)
            section.filterChannel (right, numSamples, section.s1Right, section.s2Right);
    }
}

float* Biquad::getFrequencyResponse (unsigned int responseRate, unsigned int numPoints, double lowFrequency,
                                     double highFrequency) noexcept
{
    // Capped at maxResponsePoints. On invalid input the buffer comes back as it was left.
    const auto n = (int) juce::jmin (numPoints, (unsigned int) maxResponsePoints);
    if (n <= 0 || responseRate == 0 || ! (lowFrequency > 0.0) || ! (highFrequency > 0.0))
        return response.data();

    const auto c = design();
    const double span = std::log2 (highFrequency / lowFrequency);
    const double pi = juce::MathConstants<double>::pi;

    for (int i = 0; i < n; ++i)
    {
        // Points are spaced evenly in octaves: 20 to 20000 Hz over 3 points gives 20, about 632
        // and 20000 Hz.
        const double f = n > 1 ? lowFrequency * std::pow (2.0, i * span / (n - 1)) : lowFrequency;
        const double s = std::sin (pi * f / (double) responseRate);
        // With phi = 4 sin²(πf/rate), num / den is the squared magnitude, so 10·log10 of it gives
        // decibels.
        const double phi = 4.0 * s * s;
        const double num = ((phi - 4.0) * c.b0 * c.b2 - c.b1 * (c.b0 + c.b2)) * phi + (c.b0 + c.b1 + c.b2) * (c.b0 + c.b1 + c.b2);
        const double den = ((phi - 4.0) * c.a2 - c.a1 * (1.0 + c.a2)) * phi + (1.0 + c.a1 + c.a2) * (1.0 + c.a1 + c.a2);
        // A notch's zero would give minus infinity; floor it well below anything audible.
        const double ratio = juce::jmax (1.0e-20, num) / juce::jmax (1.0e-30, den);
        response[(size_t) i] = (float) (10.0 * std::log10 (ratio));
    }
    return response.data();
}
