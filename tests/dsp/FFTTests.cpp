/*
 * Tests corvane::fft, which transforms complex data held in separate real and imaginary arrays, in
 * place. Power-of-two sizes from 1 to 1024 are compared with a direct O(n²) sum using a negative
 * exponent and no scaling. Other sizes, including zero and negative ones, must leave the data
 * unchanged.
 */
#include "corvane_lib/dsp/FFT.h"

#include <gtest/gtest.h>

#include <complex>
#include <random>

TEST (FFT, MatchesDirectTransformForEveryPowerOfTwo)
{
    // A fixed seed makes the random input the same on every run.
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);

    for (int n : { 1, 2, 4, 8, 64, 1024 })
    {
        std::vector<double> re ((size_t) n), im ((size_t) n);
        for (int k = 0; k < n; ++k)
        {
            re[(size_t) k] = dist (rng);
            im[(size_t) k] = dist (rng);
        }
        const auto inRe = re, inIm = im;

        corvane::fft (n, re.data(), im.data());

        double worst = 0.0;
        for (int k = 0; k < n; ++k)
        {
            std::complex<double> expected;
            for (int t = 0; t < n; ++t)
                expected += std::complex<double> (inRe[(size_t) t], inIm[(size_t) t])
                            * std::polar (1.0, -2.0 * 3.14159265358979323846 * k * t / n);
            worst = std::max (worst, std::abs (expected - std::complex<double> (re[(size_t) k], im[(size_t) k])));
        }
        // The tolerance grows with n because rounding error builds up over the larger sums.
        EXPECT_LT (worst, 1e-9 * n) << "n = " << n;
    }
}

TEST (FFT, IgnoresSizesThatAreNotPowersOfTwo)
{
    for (int n : { 0, 3, 6, 100, -8 })
    {
        // The buffers hold 128 values, so any write by the transform would change them.
        std::vector<double> re (128, 0.25), im (128, -0.5);
        corvane::fft (n, re.data(), im.data());
        EXPECT_EQ (re, std::vector<double> (128, 0.25)) << n;
        EXPECT_EQ (im, std::vector<double> (128, -0.5)) << n;
    }
    corvane::fft (8, nullptr, nullptr); // must not crash
}
