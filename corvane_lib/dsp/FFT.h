#pragma once

namespace corvane
{
/** In-place forward complex FFT (kernel e^(-2*pi*i*k*n/N), unscaled) of n = 2^m points.
    Does nothing when n is not a power of two or a pointer is null. Allocates nothing. */
void fft (int n, double* re, double* im) noexcept;

/** True for 1, 2, 4, 8, ... */
constexpr bool isPowerOfTwo (int n) noexcept { return n > 0 && (n & (n - 1)) == 0; }

} // namespace corvane
