#pragma once

#include <algorithm>
#include <cmath>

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

/** Hyperbolic tangent to within about 1e-7: a short series near 0, 1 − 2 ÷ (e^{2|x|} + 1)
    beyond, exactly ±1 past 9 (where the float result is 1 anyway). NaN stays NaN. */
inline float fastTanh (float x) noexcept
{
    const float a = std::abs (x);
    if (a < 0.03f)
    {
        const float a2 = a * a;
        return std::copysign (a * (1.0f - a2 * (1.0f / 3.0f - a2 * (2.0f / 15.0f))), x);
    }
    if (a > 9.0f)
        return std::copysign (1.0f, x);
    return std::copysign (1.0f - 2.0f / (std::exp (2.0f * a) + 1.0f), x);
}

} // namespace corvane
