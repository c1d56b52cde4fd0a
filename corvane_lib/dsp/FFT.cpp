/*
 * Computes an iterative radix-2 transform in place. The data is first put into bit-reversed order,
 * then log2(n) butterfly passes double the span each time, combining pairs of half-length
 * transforms. With n = 1 neither loop runs and the data is left unchanged.
 */
#include "FFT.h"

#include <cmath>
#include <utility>

namespace corvane
{
void fft (int n, double* re, double* im) noexcept
{
    if (! isPowerOfTwo (n) || re == nullptr || im == nullptr)
        return;

    // j holds i with its bits reversed and is advanced from the top bit: leading ones are cleared,
    // then the next bit is set. For n = 8, i = 1, 2, 3 give j = 4, 2, 6.
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j |= bit;

        // Swapping only when i < j exchanges each pair exactly once.
        if (i < j)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }

    const double pi = 3.14159265358979323846;

    for (int span = 2; span <= n; span <<= 1)
    {
        const int half = span >> 1;
        // Rotating the twiddle avoids a cos/sin pair per butterfly group.
        const double stepRe = std::cos (pi / half);
        const double stepIm = -std::sin (pi / half);
        double wRe = 1.0, wIm = 0.0;

        // w starts at 1 and is rotated by e^(-iπ/half) after each k, so it equals e^(-iπk/half).
        for (int k = 0; k < half; ++k)
        {
            for (int top = k; top < n; top += span)
            {
                const int bottom = top + half;
                // t = w·x[bottom]; the top slot then becomes top + t and the bottom slot becomes
                // top − t.
                const double tRe = wRe * re[bottom] - wIm * im[bottom];
                const double tIm = wRe * im[bottom] + wIm * re[bottom];
                re[bottom] = re[top] - tRe;
                im[bottom] = im[top] - tIm;
                re[top] += tRe;
                im[top] += tIm;
            }

            const double nextRe = wRe * stepRe - wIm * stepIm;
            wIm = wRe * stepIm + wIm * stepRe;
            wRe = nextRe;
        }
    }
}

} // namespace corvane
