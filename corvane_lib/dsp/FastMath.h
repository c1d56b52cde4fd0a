#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace corvane
{
/** Arctangent to within 1e-7 of the true value everywhere: the 17th-order odd polynomial of
    Abramowitz & Stegun (4.4.49) on [0, 1], reflected through π/2 − atan (1/x) beyond. Branch
    free, so loops of it vectorise. */
inline float fastAtan (float x) noexcept
{
    const float a = std::abs (x);
    const bool reflected = a > 1.0f;
    // min (a, 1/a) picks the reduced argument with the division done unconditionally, so the
    // compiler can turn loops of this into vector code (1/0 = inf is never picked).
    const float t = std::min (a, 1.0f / a);
    const float t2 = t * t;
    float p = 0.0028662257f;
    p = p * t2 - 0.0161657367f;
    p = p * t2 + 0.0429096138f;
    p = p * t2 - 0.0752896400f;
    p = p * t2 + 0.1065626393f;
    p = p * t2 - 0.1420889944f;
    p = p * t2 + 0.1999355085f;
    p = p * t2 - 0.3333314528f;
    p = p * t2 + 1.0f;
    const float y = p * t;
    const float r = reflected ? 1.57079632679f - y : y;
    return std::copysign (r, x);
}

/** 2^n · e^r for an integral n in [−126, 128] and r in [−ln2/2, ln2/2]: the degree-6 minimax
    polynomial of Cephes' expf, the power of two put straight into the exponent bits. */
inline float scaledExp (float r, float n) noexcept
{
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    const float y = p * r * r + r + 1.0f;
    const auto bits = (std::uint32_t) ((int) n + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return y * scale;
}

/** The nearest integer to x, as a float, by truncation corrected for negative values (a
    plain floor does not vectorise without SSE4.1). */
inline float nearestWhole (float x) noexcept
{
    const float shifted = x + 0.5f;
    const float n = (float) (int) shifted;
    return n > shifted ? n - 1.0f : n;
}

/** e^x to within about 2 ulp for x in [−87, 88] (inputs outside are held at those ends), with
    a Cody–Waite reduction. Branch free, so loops of it vectorise. */
inline float fastExp (float x) noexcept
{
    const float clamped = std::min (88.3762626647949f, std::max (-87.3365447505531f, x));
    const float n = nearestWhole (clamped * 1.44269504088896341f);
    return scaledExp (clamped - n * 0.693359375f + n * 2.12194440e-4f, n);
}

/** tanh (a) for 0 ≤ a < 0.03, where 1 − 2 ÷ (e^{2a} + 1) would lose digits: its series. */
inline float tanhNearZero (float a) noexcept
{
    const float a2 = a * a;
    return a * (1.0f - a2 * (1.0f / 3.0f - a2 * (2.0f / 15.0f)));
}

/** Hyperbolic tangent to within about 1e-7: a short series near 0, 1 − 2 ÷ (e^{2|x|} + 1)
    beyond, exactly ±1 past 9 (where the float result is 1 anyway). NaN stays NaN. */
inline float fastTanh (float x) noexcept
{
    const float a = std::abs (x);
    if (a < 0.03f)
        return std::copysign (tanhNearZero (a), x);
    if (a > 9.0f)
        return std::copysign (1.0f, x);
    return std::copysign (1.0f - 2.0f / (std::exp (2.0f * a) + 1.0f), x);
}

/** fastTanh to within about 2e-7, branch free with fastExp, so loops of it vectorise; in a
    sample-by-sample loop the branches of fastTanh cost less. */
inline float vectorTanh (float x) noexcept
{
    const float a = std::abs (x);
    const float nearZero = tanhNearZero (a);
    const float beyond = 1.0f - 2.0f / (fastExp (2.0f * std::min (a, 9.0f)) + 1.0f);
    const float y = a < 0.03f ? nearZero : (a > 9.0f ? 1.0f : beyond);
    return x != x ? x : std::copysign (y, x);
}

/** 2^x to within about 2 ulp for x in [−126, 127.9] (inputs outside are held at those ends). */
inline float fastExp2 (float x) noexcept
{
    const float clamped = std::min (127.9f, std::max (-126.0f, x));
    const float n = nearestWhole (clamped);
    return scaledExp ((clamped - n) * 0.693147180559945f, n);
}

/** Natural logarithm to within about 1 ulp for positive, normal x: the exponent read from the
    bits, the mantissa brought into [√½, √2) and Cephes' logf polynomial on it. Branch free, so
    loops of it vectorise; 0, negative, denormal and non-finite inputs are the caller's to avoid. */
inline float fastLog (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const int biased = (int) (bits >> 23);
    // Mantissas at or above √2 are halved and counted in the exponent instead.
    const std::uint32_t high = ((bits & 0x7fffffu) + (0x800000u - 0x3504f4u)) >> 23;
    const std::uint32_t mantissaBits = (bits & 0x7fffffu) | ((127u - high) << 23);
    float m;
    std::memcpy (&m, &mantissaBits, sizeof (m));
    const float e = (float) (biased - 127 + (int) high);

    const float t = m - 1.0f;
    const float z = t * t;
    float p = 7.0376836292e-2f;
    p = p * t - 1.1514610310e-1f;
    p = p * t + 1.1676998740e-1f;
    p = p * t - 1.2420140846e-1f;
    p = p * t + 1.4249322787e-1f;
    p = p * t - 1.6668057665e-1f;
    p = p * t + 2.0000714765e-1f;
    p = p * t - 2.4999993993e-1f;
    p = p * t + 3.3333331174e-1f;
    float y = p * t * z;
    y += e * -2.12194440e-4f;
    y -= 0.5f * z;
    return t + y + e * 0.693359375f;
}

} // namespace corvane
