/*
 * Tests the three-band MultiEQ and its Biquad sections by sending steady sines through them and
 * comparing the settled output level with the expected dB and with each filter's own response
 * curve. measuredGainDb drives any callable that takes left and right pointers and a sample count,
 * and responseAt reads a single point from getFrequencyResponse. Later tests check several things:
 * a stereo run matches each channel run alone, sections run in series match the same sections run
 * in turn, hostile settings and overflowing input stay finite and recover, and any changed setting
 * redesigns the coefficients before the next block.
 */
#include <gtest/gtest.h>

#include "MultiEQ.h"
#include "dsp/SignalMeasure.h"

#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

/** Level change in dB of a steady sine through a filter chain, measured after it settles. */
template <typename Filter>
double measuredGainDb (Filter&& filter, double frequency, double rate)
{
    // One second of samples, for example 44100 at 44.1 kHz, so the second half can be measured
    // after the filter has had half a second to settle.
    const int length = (int) rate;
    // r starts empty and is filled by the copy below, so both channels carry the same sine and can
    // be compared sample for sample.
    std::vector<float> l ((size_t) length), r;
    for (int i = 0; i < length; ++i)
        l[(size_t) i] = 0.25f * (float) std::sin (2.0 * pi * frequency * i / rate);
    r = l;
    // The untouched input is kept so the reference amplitude comes from exactly the same stretch
    // of samples as the output.
    const auto in = l;
    // Feeds the signal in 512-sample blocks so that state must carry across calls. The last block
    // is shorter: 44100 = 86 × 512 + 68, so at 44.1 kHz it holds 68 samples.
    for (int start = 0; start < length; start += 512)
        filter (l.data() + start, r.data() + start, std::min (512, length - start));

    // Both tails start at length / 2, which drops the start-up transient. Because input and output
    // cover the same samples, their ratio reflects only the filter's gain.
    const std::vector<float> inTail (in.begin() + length / 2, in.end()), outTail (l.begin() + length / 2, l.end());
    const std::vector<float> rightTail (r.begin() + length / 2, r.end());
    const double out = testsupport::toneAmplitude (outTail, frequency, rate);
    // The right channel must match the left to one part in a million, since both were fed the same
    // samples.
    EXPECT_NEAR (testsupport::toneAmplitude (rightTail, frequency, rate), out, out * 1.0e-6) << "both channels alike";
    // The amplitude ratio becomes dB. For example, an output twice the input gives about +6.02 dB.
    return 20.0 * std::log10 (out / testsupport::toneAmplitude (inTail, frequency, rate));
}

double responseAt (Biquad& b, double rate, double frequency)
{
    // Asks for two points from frequency to twice that and keeps the first. The display test below
    // treats the grid as logarithmic from its start, so index 0 is the response at frequency
    // itself.
    return b.getFrequencyResponse ((unsigned int) rate, 2, frequency, frequency * 2.0)[0];
}
} // namespace

TEST (MultiEQ, ABandsCentreIsRaisedOrLoweredByItsGain)
{
    // The ratios are normalised control positions. The expected values follow 20 · 1000^ratio Hz
    // (0.5 gives 632.5 Hz, 0 gives 20 Hz, 1 gives 20000 Hz) and 36 · ratio − 18 dB (0.75 gives 9,
    // 0.9 gives 14.4).
    struct Case { int band; float frequencyRatio; float gainRatio; float q; double rate; double expectedHz; double expectedDb; };
    const Case cases[] = {
        { 0, 0.2f, 1.0f, 0.5f, 44100.0, 79.62, 18.0 },
        { 1, 0.4667f, 0.0f, 0.5f, 44100.0, 502.5, -18.0 },
        { 2, 0.7333f, 0.75f, 2.0f, 48000.0, 3168.9, 9.0 },
        { 0, 0.5f, 0.25f, 3.0f, 96000.0, 632.5, -9.0 },
        { 1, 0.0f, 0.9f, 1.0f, 44100.0, 20.0, 14.4 },
        { 2, 1.0f, 0.1f, 0.7f, 192000.0, 20000.0, -14.4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("band " + std::to_string (c.band) + " at " + std::to_string (c.expectedHz) + " Hz");
        // A fresh equaliser for each case means no filter memory is carried between cases. The
        // untouched bands stay at their defaults, which the flat-band test expects to be
        // transparent, so the measured level at the centre comes from the band under test.
        MultiEQ eq;
        eq.setSampleRate (c.rate);
        eq.setFrequencyAsRatio (c.band, c.frequencyRatio);
        eq.setGainAsRatio (c.band, c.gainRatio);
        eq.setBandwidth (c.band, c.q);

        // The test reaches into the equaliser's per-band Biquad to read the frequency and gain it
        // actually designed.
        auto& band = eq.filters[(size_t) c.band];
        EXPECT_NEAR (band.getFrequency(), c.expectedHz, c.expectedHz * 1.0e-3);
        EXPECT_NEAR (band.getGainDb(), c.expectedDb, 1.0e-4);

        // The probe uses the band's actual centre rather than the expected one, so the small
        // frequency tolerance above cannot lower the measured peak.
        const double f = band.getFrequency();
        // The whole equaliser must reach the band gain within 0.1 dB, and the display curve must
        // match it more tightly, within 0.01 dB.
        EXPECT_NEAR (measuredGainDb ([&eq] (float* l, float* r, int n) { eq.process (l, r, n); }, f, c.rate), c.expectedDb, 0.1);
        EXPECT_NEAR (responseAt (band, c.rate, f), c.expectedDb, 0.01);
    }
}

TEST (MultiEQ, DisplayResponseAgreesWithWhatTheFilterDoes)
{
    constexpr double rate = 48000.0;
    MultiEQ eq;
    eq.setSampleRate (rate);
    // Ratio 0.45 puts the centre near 20 · 1000^0.45 ≈ 448 Hz. Gain ratio 0.95 gives 36 · 0.95 −
    // 18 = 16.2 dB.
    eq.setFrequencyAsRatio (1, 0.45f);
    eq.setGainAsRatio (1, 0.95f);
    eq.setBandwidth (1, 1.5f);
    auto& band = eq.filters[1];

    // The probes span from far below to far above the roughly 448 Hz centre, so the skirts are
    // checked as well as the peak.
    for (double f : { 30.0, 120.0, 300.0, 470.0, 900.0, 2500.0, 12000.0 })
    {
        // Only this band is processed, so the measured level and the band's own response describe
        // the same filter.
        const double measured = measuredGainDb ([&band] (float* l, float* r, int n) { band.process (l, r, n); }, f, rate);
        EXPECT_NEAR (responseAt (band, rate, f), measured, 0.05) << f << " Hz";
    }

    // The display's log grid runs from end to end.
    const float* curve = band.getFrequencyResponse ((unsigned int) rate, 512, 20.0, 20000.0);
    // The first and last of 512 points must equal single-point responses at 20 Hz and 20000 Hz,
    // which shows the grid covers exactly that span.
    EXPECT_NEAR (curve[0], responseAt (band, rate, 20.0), 1.0e-4);
    EXPECT_NEAR (curve[511], responseAt (band, rate, 20000.0), 1.0e-4);
    int peak = 0;
    for (int i = 1; i < 512; ++i)
        if (curve[i] > curve[peak])
            peak = i;
    // Index i on the grid maps to 20 · 1000^(i / 511) Hz, so index 0 is 20 Hz and index 511 is
    // 20000 Hz. The peak must land within 2% of the centre.
    EXPECT_NEAR (20.0 * std::pow (1000.0, peak / 511.0), band.getFrequency(), band.getFrequency() * 0.02);
    EXPECT_NEAR (curve[peak], band.getGainDb(), 0.05);
}

TEST (MultiEQ, FlatBandsAreTransparent)
{
    MultiEQ eq;
    eq.setSampleRate (44100.0);
    // A fixed seed makes the noise, and any failure, repeatable.
    juce::Random random (5);
    juce::AudioBuffer<float> buffer (2, 2048);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2048; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    juce::AudioBuffer<float> copy (buffer);

    // Uses the AudioBuffer overload. With every band at its defaults, each sample must come back
    // within 1e-6.
    eq.process (buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2048; ++i)
            ASSERT_NEAR (buffer.getSample (ch, i), copy.getSample (ch, i), 1.0e-6f);
}

TEST (Biquad, CookbookShapesHaveTheirResponses)
{
    constexpr double rate = 44100.0;
    // Every case designs at 1000 Hz and probes at probeHz, so the corner cases probe at the design
    // frequency and the others probe at octave distances from it.
    struct Case { unsigned int type; double q; double gainDb; double probeHz; double expectedDb; };
    const Case cases[] = {
        { Biquad::lowpass, 0.7071, 0.0, 1000.0, -3.01 },    // at the corner
        { Biquad::lowpass, 0.7071, 0.0, 4000.0, -24.55 },   // two octaves above: 12 dB per octave, warped
        { 7, 0.7071, 0.0, 1000.0, -3.01 },                  // unknown types design a low-pass
        { Biquad::highpass, 0.7071, 0.0, 1000.0, -3.01 },
        { Biquad::highpass, 0.7071, 0.0, 250.0, -24.1 },
        { Biquad::lowShelf, 0.7071, 12.0, 20.0, 12.0 },
        { Biquad::highShelf, 0.7071, -12.0, 18000.0, -12.0 },
        { Biquad::bandpass, 1.0, 0.0, 1000.0, 0.0 },        // 0 dB peak
        { Biquad::bandpass, 1.0, 6.0, 1000.0, 6.0 },        // scaled by its gain
        { Biquad::notch, 1.0, 0.0, 100.0, -0.05 },
        { Biquad::peaking, 1.0, 6.0, 1000.0, 6.0 },
    };

    for (const auto& c : cases)
    {
        // A fresh filter per case, with settings applied in a fixed order: rate, type, Q,
        // frequency, gain.
        Biquad b;
        b.setSampleRate (rate);
        b.setType (c.type);
        b.setQ (c.q);
        b.setFrequency (1000.0);
        b.setGainDb (c.gainDb);
        const double measured = measuredGainDb ([&b] (float* l, float* r, int n) { b.process (l, r, n); }, c.probeHz, rate);
        // The measured level must reach the expected value within 0.15 dB, and the display
        // response must track the measurement within 0.05 dB.
        EXPECT_NEAR (measured, c.expectedDb, 0.15) << "type " << c.type << " at " << c.probeHz << " Hz";
        EXPECT_NEAR (responseAt (b, rate, c.probeHz), measured, 0.05) << "type " << c.type;
    }

    // The notch removes its centre.
    Biquad notch;
    notch.setType (Biquad::notch);
    notch.setFrequency (1000.0);
    // The notch's centre response is checked only on the curve: below −100 dB the level is too
    // small for the sine measurement to resolve.
    EXPECT_LT (responseAt (notch, rate, 1000.0), -100.0);
}

TEST (Biquad, HostileSettingsAndInputStayFiniteAndRecover)
{
    // A band above Nyquist at a low host rate, a zero Q, then an overflowing input.
    Biquad b;
    // At 22050 Hz, Nyquist is 11025 Hz, so the 20000 Hz band below lies above it. Together with Q
    // 0 this tests settings the design must survive.
    b.setSampleRate (22050.0);
    b.setType (Biquad::peaking);
    b.setFrequency (20000.0);
    b.setGainDb (18.0);
    b.setQ (0.0);

    juce::Random random (9);
    std::vector<float> l (22050), r (22050);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = random.nextFloat() - 0.5f;
    b.process (l.data(), r.data(), (int) l.size());
    for (float v : l)
        ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 100.0f);

    b.setFrequency (1000.0);
    b.setQ (1.0);
    std::vector<float> huge (8, 3.0e38f);
    // The same buffer is passed as both channels, so each near-float-maximum sample is filtered
    // twice in place and can overflow the filter state.
    b.process (huge.data(), huge.data(), 8);
    for (float v : huge)
        EXPECT_TRUE (std::isfinite (v));

    // Normal signal afterwards is filtered normally, not silenced by poisoned memories.
    const double gain = measuredGainDb ([&b] (float* x, float* y, int n) { b.process (x, y, n); }, 1000.0, 22050.0);
    EXPECT_NEAR (gain, 18.0, 0.1);
}

// Both channels run in one loop; each must come out exactly as when it runs alone, overflows
// and their recovery included.
TEST (Biquad, StereoRunEqualsEachChannelAlone)
{
    // Three filters with identical settings: one runs stereo, the other two run one channel each,
    // with null for the missing side.
    Biquad stereo, leftOnly, rightOnly;
    for (auto* b : { &stereo, &leftOnly, &rightOnly })
    {
        b->setSampleRate (48000.0);
        b->setType (Biquad::peaking);
        b->setFrequency (120.0);
        b->setGainDb (9.0);
        b->setQ (0.7);
    }
    juce::Random random (3);
    std::vector<float> l (4096), r (4096);
    for (size_t i = 0; i < l.size(); ++i)
    {
        l[i] = random.nextFloat() - 0.5f;
        // The right channel gets a single near-float-maximum sample at index 1000 inside a smooth
        // sine. The left is noise, so the channels differ.
        r[i] = i == 1000 ? 3.0e38f : std::sin (0.01f * (float) i); // the right channel overflows once
    }
    auto expectedLeft = l, expectedRight = r;
    for (int start = 0; start < 4096; start += 512)
    {
        stereo.process (l.data() + start, r.data() + start, 512);
        leftOnly.process (expectedLeft.data() + start, nullptr, 512);
        rightOnly.process (nullptr, expectedRight.data() + start, 512);
    }
    for (size_t i = 0; i < l.size(); ++i)
    {
        // Exact equality, not a tolerance: running two channels together must not change either
        // result at all.
        ASSERT_EQ (l[i], expectedLeft[i]) << "left sample " << i;
        ASSERT_EQ (r[i], expectedRight[i]) << "right sample " << i;
    }
}

// Sections in series run in one pass, handing each other their output unrounded: every count
// (the pass takes them three at a time) must match the sections in turn to rounding, overflow
// and recovery included, and mono exactly.
TEST (Biquad, SectionsInSeriesMatchEachSectionInTurn)
{
    // Counts 1 to 5 cover fewer than three sections, exactly three, and three plus a remainder of
    // one or two.
    for (int count = 1; count <= 5; ++count)
    {
        SCOPED_TRACE (count);
        std::array<Biquad, 5> series, inTurn;
        for (auto* set : { &series, &inTurn })
            for (int k = 0; k < count; ++k)
            {
                auto& b = (*set)[(size_t) k];
                b.setSampleRate (48000.0);
                // Sections alternate peaking and low-shelf at 60, 240, 540, 960 and 1500 Hz, with
                // gains 9, 4, −1, −6 and −11 dB and Q rising by 0.3 from 0.7.
                b.setType (k % 2 == 0 ? Biquad::peaking : Biquad::lowShelf);
                b.setFrequency (60.0 * (k + 1) * (k + 1));
                b.setGainDb (9.0 - 5.0 * k);
                b.setQ (0.7 + 0.3 * k);
            }
        juce::Random random (count);
        std::vector<float> l (4096), r (4096);
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] = random.nextFloat() - 0.5f;
            r[i] = i == 1000 ? 3.0e38f : std::sin (0.01f * (float) i);
        }
        // The mono input and its expected copy are taken from l before processing, so the later
        // mono run starts from the same noise.
        auto expectedLeft = l, expectedRight = r, mono = l, expectedMono = l;
        for (int start = 0; start < 4096; start += 512)
        {
            Biquad::processInSeries (series.data(), count, l.data() + start, r.data() + start, 512);
            for (int k = 0; k < count; ++k)
                inTurn[(size_t) k].process (expectedLeft.data() + start, expectedRight.data() + start, 512);
        }
        for (size_t i = 0; i < l.size(); ++i)
        {
            // The tolerance scales with the sample's size, 1e-5 · (1 + |x|), because handing
            // output between sections unrounded can differ from rounding between separate calls.
            ASSERT_NEAR (l[i], expectedLeft[i], 1.0e-5f * (1.0f + std::abs (expectedLeft[i]))) << "left sample " << i;
            ASSERT_NEAR (r[i], expectedRight[i], 1.0e-5f * (1.0f + std::abs (expectedRight[i]))) << "right sample " << i;
        }

        // Both sets are cleared so the mono run starts from equal filter memories, whatever the
        // stereo run left behind.
        for (auto& b : series) b.clear();
        for (auto& b : inTurn) b.clear();
        // The whole 4096 samples in one call with no right channel. This result must equal the
        // sections in turn exactly.
        Biquad::processInSeries (series.data(), count, mono.data(), nullptr, 4096);
        for (int k = 0; k < count; ++k)
            inTurn[(size_t) k].process (expectedMono.data(), nullptr, 4096);
        EXPECT_EQ (mono, expectedMono);
    }
}

TEST (Biquad, AnySettingMovedBetweenBlocksRedesignsTheNextBlock)
{
    // The coefficients are kept from block to block while the settings stay: each setting alone
    // must bring the next block the design of the new settings.
    struct Change { const char* what; std::function<void (Biquad&)> apply; };
    const Change changes[] = {
        { "type", [] (Biquad& b) { b.setType (Biquad::lowShelf); } },
        { "frequency", [] (Biquad& b) { b.setFrequency (2500.0); } },
        { "Q", [] (Biquad& b) { b.setQ (2.0); } },
        { "gain", [] (Biquad& b) { b.setGainDb (-6.0); } },
        { "sample rate", [] (Biquad& b) { b.setSampleRate (96000.0); } },
    };
    for (const auto& change : changes)
    {
        Biquad b;
        b.setSampleRate (48000.0);
        b.setFrequency (400.0);
        b.setGainDb (4.0);
        std::vector<float> block (64, 0.1f);
        // The first block designs and keeps coefficients for 400 Hz and 4 dB at 48 kHz, so the
        // next block must notice the change rather than reuse them.
        b.process (block.data(), nullptr, 64);

        change.apply (b);
        b.process (block.data(), nullptr, 64);
        // design() gives the coefficients for the current settings. After the second block, each
        // stored coefficient from b0 to a2 must equal them exactly.
        const auto expected = b.design();
        for (auto [got, wanted] : { std::pair (b.b0, expected.b0), { b.b1, expected.b1 }, { b.b2, expected.b2 },
                                    { b.a1, expected.a1 }, { b.a2, expected.a2 } })
            EXPECT_EQ (got, wanted) << change.what;
    }
}
