#include "Biquad.h"

#include <juce_core/juce_core.h>

#include <cmath>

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
    if (std::isfinite (rate) && rate >= 1.0)
        sampleRate.store (rate);
}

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
    const double qv = juce::jmax (1.0e-3, settings.q);
    const double g = settings.gainDb;
    const unsigned int t = settings.type;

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
        default:
            b0v = (1.0 - cw) / 2.0; b1v = 1.0 - cw; b2v = (1.0 - cw) / 2.0;
            a0v = 1.0 + alpha; a1v = -2.0 * cw; a2v = 1.0 - alpha;
            break;
    }

    Coefficients c;
    c.b0 = b0v / a0v; c.b1 = b1v / a0v; c.b2 = b2v / a0v;
    c.a0 = 1.0; c.a1 = a1v / a0v; c.a2 = a2v / a0v;
    return c;
}

void Biquad::store (const Settings& settings) noexcept
{
    const auto c = design (settings);
    b0 = c.b0; b1 = c.b1; b2 = c.b2; a0 = c.a0; a1 = c.a1; a2 = c.a2;
    designedFor = settings;
}

void Biquad::updateCoefficents() noexcept
{
    store (currentSettings());
}

void Biquad::step (double in, double& s1, double& s2, float& out) const noexcept
{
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
    if (std::abs (s1) < 1.0e-30) s1 = 0.0;
    if (std::abs (s2) < 1.0e-30) s2 = 0.0;
}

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

void Biquad::filterStereo (float* left, float* right, int n) noexcept
{
    // The two channels' recurrences are independent, so one loop lets them overlap.
    double l1 = s1Left, l2 = s2Left, r1 = s1Right, r2 = s2Right;
    for (int i = 0; i < n; ++i)
    {
        float outLeft, outRight;
        step ((double) left[i], l1, l2, outLeft);
        step ((double) right[i], r1, r2, outRight);
        keepFinite (outLeft, l1, l2);
        keepFinite (outRight, r1, r2);
        left[i] = outLeft;
        right[i] = outRight;
    }
    flushTiny (l1, l2);
    flushTiny (r1, r2);
    s1Left = l1; s2Left = l2; s1Right = r1; s2Right = r2;
}

void Biquad::process (float* left, float* right, int numSamples) noexcept
{
    if (const auto settings = currentSettings(); ! (settings == designedFor))
        store (settings);
    if (numSamples <= 0)
        return;
    if (left != nullptr && right != nullptr && right != left)
    {
        filterStereo (left, right, numSamples);
        return;
    }
    if (left != nullptr)
        filterChannel (left, numSamples, s1Left, s2Left);
    else if (right != nullptr)
        filterChannel (right, numSamples, s1Right, s2Right);
}

float* Biquad::getFrequencyResponse (unsigned int responseRate, unsigned int numPoints, double lowFrequency,
                                     double highFrequency) noexcept
{
    const auto n = (int) juce::jmin (numPoints, (unsigned int) maxResponsePoints);
    if (n <= 0 || responseRate == 0 || ! (lowFrequency > 0.0) || ! (highFrequency > 0.0))
        return response.data();

    const auto c = design();
    const double span = std::log2 (highFrequency / lowFrequency);
    const double pi = juce::MathConstants<double>::pi;

    for (int i = 0; i < n; ++i)
    {
        const double f = n > 1 ? lowFrequency * std::pow (2.0, i * span / (n - 1)) : lowFrequency;
        const double s = std::sin (pi * f / (double) responseRate);
        const double phi = 4.0 * s * s;
        const double num = ((phi - 4.0) * c.b0 * c.b2 - c.b1 * (c.b0 + c.b2)) * phi + (c.b0 + c.b1 + c.b2) * (c.b0 + c.b1 + c.b2);
        const double den = ((phi - 4.0) * c.a2 - c.a1 * (1.0 + c.a2)) * phi + (1.0 + c.a1 + c.a2) * (1.0 + c.a1 + c.a2);
        // A notch's zero would give minus infinity; floor it well below anything audible.
        const double ratio = juce::jmax (1.0e-20, num) / juce::jmax (1.0e-30, den);
        response[(size_t) i] = (float) (10.0 * std::log10 (ratio));
    }
    return response.data();
}
