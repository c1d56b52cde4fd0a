#include "CorvaneLimiter.h"
#include "SideChainCompressor.h"
#include "corvane_lib/dsp/ExoCompressor.h"
#include "corvane_lib/dsp/RMS.h"
#include "dsp/SignalMeasure.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

double toDb (double gain) { return 20.0 * std::log10 (gain); }

/** A compressor at the rack's settings with instant attack, so a DC input sets a known level. */
std::unique_ptr<corvane::ExoCompressor> makeCompressor (double rate, float thresholdDb, float attackMs = 0.0f,
                                                        float releaseMs = 20.0f)
{
    auto c = std::make_unique<corvane::ExoCompressor>();
    c->applyFixedSettings();
    c->setSampleRate (rate);
    c->setThresholdDecibels (thresholdDb);
    c->setInputGainDecibels (0.0f);
    c->setMakeupDecibels (0.0f);
    c->setAttackMs (attackMs);
    c->setReleaseMs (releaseMs);
    return c;
}

/** Feeds a constant sample by sample and returns the reduction after each one. */
std::vector<float> reductionTrace (corvane::ExoCompressor& c, float level, int length)
{
    std::vector<float> trace;
    for (int i = 0; i < length; ++i)
    {
        float l = level, r = level;
        c.process (&l, &r, 1);
        trace.push_back (c.getLastReductionDecibels());
    }
    return trace;
}

int firstIndexWhere (const std::vector<float>& trace, const std::function<bool (float)>& test)
{
    for (size_t i = 0; i < trace.size(); ++i)
        if (test (trace[i]))
            return (int) i;
    return -1;
}
} // namespace

TEST (ExoCompressor, HardKneeReductionAtKnownLevels)
{
    struct Case { double inputDb; float thresholdDb; double reductionDb; };
    const Case cases[] = {
        { -10.0, -30.0f, -18.0 },  // 20 dB over at ratio 10
        { 0.0, -20.0f, -18.0 },
        { -40.0, -30.0f, 0.0 },    // below: untouched
        { -6.0, -6.0f, 0.0 },      // at the knee
    };

    for (auto c : cases)
    {
        const auto compOwner = makeCompressor (48000.0, c.thresholdDb);
        auto& comp = *compOwner;
        const auto level = (float) std::pow (10.0, c.inputDb / 20.0);
        std::vector<float> left (256, level), right (256, level);
        comp.process (left.data(), right.data(), 256);

        EXPECT_NEAR (comp.getLastReductionDecibels(), c.reductionDb, 1.0e-3) << "input " << c.inputDb;
        // Output = the previous input × gain, through the gentle saturator y ÷ (1 + y²/4).
        const double y = level * std::pow (10.0, c.reductionDb / 20.0);
        EXPECT_NEAR (left[255], y / (1.0 + y * y / 4.0), 1.0e-5) << "input " << c.inputDb;
        EXPECT_EQ (left[0], 0.0f) << "one sample of delay";
    }
}

TEST (ExoCompressor, AttackAndReleaseTakeTheirTimeAtEveryRate)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        // A step from silence to 0 dBFS: the follower covers 90 % of it in the attack time, when
        // the level reads −0.92 dB and the reduction is 0.82 dB short of its final −54 dB.
        const auto compOwner = makeCompressor (rate, -60.0f, 10.0f, 100.0f);
        auto& comp = *compOwner;
        const auto attack = reductionTrace (comp, 1.0f, (int) rate);
        const int attackIndex = firstIndexWhere (attack, [] (float r) { return r <= -54.0f + 0.8236f; });
        EXPECT_NEAR (attackIndex, 0.010 * rate, 2.0) << "rate " << rate;
        EXPECT_NEAR (attack.back(), -54.0f, 1.0e-3);

        // Then down to −40 dBFS: after the release time the follower has fallen 90 % of the way.
        const auto release = reductionTrace (comp, 0.01f, (int) rate);
        const double levelAtRelease = toDb (0.01 + 0.99 * 0.1);
        const auto reductionAtRelease = (float) ((-60.0 - levelAtRelease) * 0.9);
        const int releaseIndex = firstIndexWhere (release, [=] (float r) { return r >= reductionAtRelease; });
        EXPECT_NEAR (releaseIndex, 0.100 * rate, 2.0) << "rate " << rate;
    }
}

TEST (ExoCompressor, LongReleaseIsHonouredInFull)
{
    const auto compOwner = makeCompressor (44100.0, -60.0f, 0.0f, 2000.0f);
    auto& comp = *compOwner;
    reductionTrace (comp, 1.0f, 100);
    const auto release = reductionTrace (comp, 0.0f, 3 * 44100);
    // Falling from 0 dBFS towards silence, 90 % down (−20 dB) after two seconds.
    const int index = firstIndexWhere (release, [] (float r) { return r >= (-60.0f + 20.0f) * 0.9f; });
    EXPECT_NEAR (index, 2.0 * 44100, 2.0);
}

TEST (ExoCompressor, MakeUpInputGainAndLouderInputsNeverComeOutQuieter)
{
    const auto compOwner = makeCompressor (48000.0, 0.0f);
    auto& comp = *compOwner;
    comp.setMakeupDecibels (6.0f);
    std::vector<float> left { 0.1f, 0.2f, 0.3f }, right = left;
    comp.process (left.data(), right.data(), 3);
    const double makeup = std::pow (10.0, 6.0 / 20.0);
    EXPECT_NEAR (left[1], makeup * 0.1 / (1.0 + 0.01 / 4.0), 1.0e-5);
    EXPECT_NEAR (left[2], makeup * 0.2 / (1.0 + 0.04 / 4.0), 1.0e-5);

    // With +30 dB of input gain and a slow attack the saturator sees far more than full scale.
    float previous = 0.0f;
    for (float x : { 0.01f, 0.05f, 0.1f, 0.5f, 1.0f, 4.0f, 100.0f })
    {
        const auto loudOwner = makeCompressor (48000.0, 0.0f, 300.0f);
        auto& loud = *loudOwner;
        loud.setInputGainDecibels (30.0f);
        float l[2] = { x, x }, r[2] = { x, x };
        loud.process (l, r, 2);
        EXPECT_GE (l[1], previous) << "input " << x;
        EXPECT_LE (l[1], 1.0f);
        previous = l[1];
    }
}

TEST (ExoCompressor, NonFiniteInputDoesNotPoisonTheState)
{
    const auto compOwner = makeCompressor (48000.0, -20.0f);
    auto& comp = *compOwner;
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> left { std::nanf (""), inf, -inf, 1.0e30f, 0.5f }, right { 0.0f, inf, 1.0f, -1.0e30f, 0.5f };
    comp.process (left.data(), right.data(), (int) left.size());
    for (auto v : left)
        EXPECT_TRUE (std::isfinite (v));

    std::vector<float> calm (48000, 0.1f), calmRight = calm;
    comp.process (calm.data(), calmRight.data(), (int) calm.size());
    EXPECT_NEAR (calm.back(), 0.1f / (1.0f + 0.0025f), 1.0e-4) << "back to normal once the follower has fallen";
}

//==============================================================================
TEST (SideChainCompressor, DucksAtOnceAndRecoversWithTheAnalogRelease)
{
    const double rate = 48000.0;
    SideChainCompressor duck;
    duck.setSampleRate (rate);
    duck.setThresholdDecibels (-6.0f);
    duck.setReleaseMs (150.0f);

    std::vector<float> key ((size_t) rate, 0.0f);
    std::fill (key.begin(), key.begin() + 100, 1.0f);

    std::vector<float> left ((size_t) rate, 0.5f), right = left;
    duck.process (left.data(), right.data(), key.data(), key.data(), 0, (int) key.size());
    EXPECT_EQ (left, right);
    EXPECT_EQ (left[0], 0.5f) << "disabled: untouched";
    EXPECT_EQ (duck.getLastReductionDecibels(), 0.0f);

    duck.enabled = true;
    duck.process (left.data(), right.data(), key.data(), key.data(), 0, (int) key.size());
    EXPECT_NEAR (toDb (left[0] / 0.5), -5.4, 1.0e-4) << "a 0 dBFS key 6 dB over: 0.9 × 6 dB at the first sample";
    EXPECT_NEAR (toDb (left[99] / 0.5), -5.4, 1.0e-4);

    // The follower falls as e^(−t / 150 ms) and crosses −6 dB after 150 ms × ln 2 (≈ 104 ms).
    const auto recovered = (size_t) (100 + std::ceil (0.150 * std::log (1.0 / 0.501187) * rate));
    EXPECT_LT (left[recovered - 48], 0.5f);
    EXPECT_EQ (left[recovered + 1], 0.5f);
    const double halfway = toDb (left[100 + (size_t) (0.05 * rate)] / 0.5);
    EXPECT_NEAR (halfway, 0.9 * (-6.0 + 20.0 * 0.05 / 0.150 / std::log (10.0)), 0.01);
}

// The ducker keeps the level surely under its threshold from one block to the next: it must
// follow the threshold as it moves, or a lowered threshold would leave a key above it unducked.
TEST (SideChainCompressor, FollowsItsThresholdFromBlockToBlock)
{
    SideChainCompressor duck;
    duck.setSampleRate (48000.0);
    duck.setReleaseMs (150.0f);
    duck.enabled = true;

    const float keyLevel = 0.355f; // about −9 dBFS, held: the follower sits on it from the first sample
    const double keyDb = toDb (keyLevel);
    std::vector<float> key (256, keyLevel);
    for (const float threshold : { -6.0f, -12.0f, -6.0f, -20.0f, -9.5f, 0.0f })
    {
        duck.setThresholdDecibels (threshold);
        std::vector<float> left (key.size(), 0.5f), right = left;
        duck.process (left.data(), right.data(), key.data(), key.data(), 0, (int) key.size());
        const double expectedDb = keyDb > threshold ? 0.9 * (threshold - keyDb) : 0.0;
        EXPECT_NEAR (toDb (left.back() / 0.5), expectedDb, 1.0e-3) << "threshold " << threshold;
        EXPECT_NEAR (duck.getLastReductionDecibels(), expectedDb, 1.0e-3) << "threshold " << threshold;
    }
}

// The voice ducks its oscillator and sub layers with one ducker: both follow the same key with
// the same settings, so one set of gains must scale every channel exactly as two duckers would.
TEST (SideChainCompressor, ChannelsDuckedTogetherTakeWhatSeparateDuckersGive)
{
    const auto makeDucker = []
    {
        auto d = std::make_unique<SideChainCompressor>();
        d->setSampleRate (44100.0);
        d->setThresholdDecibels (-18.0f);
        d->setReleaseMs (80.0f);
        d->enabled = true;
        return d;
    };
    auto together = makeDucker(), first = makeDucker(), second = makeDucker();

    juce::Random random (23);
    std::vector<float> keyLeft (700), keyRight (700);
    for (size_t i = 0; i < keyLeft.size(); ++i)
    {
        const float burst = (i / 100) % 2 == 0 ? 1.0f : 0.02f; // hits and gaps, past one chunk of gains
        keyLeft[i] = burst * (2.0f * random.nextFloat() - 1.0f);
        keyRight[i] = burst * (2.0f * random.nextFloat() - 1.0f);
    }
    std::array<std::vector<float>, 4> shared, separate;
    for (size_t c = 0; c < shared.size(); ++c)
    {
        shared[c].resize (keyLeft.size());
        for (auto& v : shared[c])
            v = 2.0f * random.nextFloat() - 1.0f;
        separate[c] = shared[c];
    }

    // Uneven slices, as the voice's slices come.
    for (const auto [begin, end] : { std::pair { 0, 37 }, { 37, 300 }, { 300, 301 }, { 301, 700 } })
    {
        float* const channels[] = { shared[0].data(), shared[1].data(), shared[2].data(), shared[3].data() };
        together->process (channels, 4, keyLeft.data(), keyRight.data(), begin, end);
        first->process (separate[0].data(), separate[1].data(), keyLeft.data(), keyRight.data(), begin, end);
        second->process (separate[2].data(), separate[3].data(), keyLeft.data(), keyRight.data(), begin, end);
        EXPECT_EQ (together->getLastReductionDecibels(), first->getLastReductionDecibels());
    }
    for (size_t c = 0; c < shared.size(); ++c)
        EXPECT_EQ (shared[c], separate[c]) << "channel " << c;
    EXPECT_LT (together->getLastReductionDecibels(), -1.0f) << "the key did duck";

    // A missing channel leaves every channel as it was.
    auto before = shared[0];
    float* const withGap[] = { shared[0].data(), nullptr };
    together->process (withGap, 2, keyLeft.data(), keyRight.data(), 0, 700);
    EXPECT_EQ (shared[0], before);
}

//==============================================================================
namespace
{
std::vector<float> limiterOutputPeakRun (CorvaneLimiter& limiter, double rate, double frequency, float amplitude,
                                         bool square, int blockSize, float& peakAfterAttack)
{
    const int length = (int) rate; // one second
    std::vector<float> left ((size_t) length), right ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const double s = std::sin (2.0 * pi * frequency * i / rate);
        left[(size_t) i] = amplitude * (float) (square ? (s >= 0.0 ? 1.0 : -1.0) : s);
        right[(size_t) i] = -0.5f * left[(size_t) i];
    }
    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min (blockSize, length - start);
        limiter.process (left.data() + start, right.data() + start, n);
    }
    peakAfterAttack = 0.0f;
    for (int i = 64; i < length; ++i)
        peakAfterAttack = std::max ({ peakAfterAttack, std::abs (left[(size_t) i]), std::abs (right[(size_t) i]) });
    return left;
}
} // namespace

TEST (CorvaneLimiter, FullScaleAndOversStayUnderTheCeiling)
{
    struct Signal { double frequency; float amplitude; bool square; };
    const Signal signals[] = { { 1000.0, 1.0f, false }, { 100.0, 4.0f, false }, { 60.0, 1.0f, true }, { 9000.0, 2.0f, false } };

    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (auto s : signals)
            for (int block : { 1, 511, 4096, 10000 })
            {
                CorvaneLimiter limiter;
                limiter.prepare (rate);
                float peak = 0.0f;
                limiterOutputPeakRun (limiter, rate, s.frequency, s.amplitude, s.square, block, peak);
                // The oversampled path holds −0.2 dBFS; the down-sampling filter may ring a little.
                EXPECT_LT (toDb (peak), 0.0) << rate << " Hz, " << s.frequency << " Hz x" << s.amplitude
                                              << (s.square ? " square" : "") << ", blocks of " << block;
                EXPECT_GT (toDb (peak), -1.0) << "limited, not crushed";
            }
}

TEST (CorvaneLimiter, QuietSignalsPassAtUnityGain)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        CorvaneLimiter limiter;
        limiter.prepare (rate);
        float peak = 0.0f;
        const auto out = limiterOutputPeakRun (limiter, rate, 1000.0, 0.5f, false, 512, peak);
        const std::vector<float> tail (out.begin() + (long) rate / 2, out.end());
        EXPECT_NEAR (toDb (testsupport::toneAmplitude (tail, 1000.0, rate) / 0.5), 0.0, 0.01) << rate;
        EXPECT_DOUBLE_EQ (limiter.getEnvelope(), CorvaneLimiter::defaultCeiling) << "gain exactly 1 below the ceiling";
    }
}

TEST (CorvaneLimiter, ReleasesWithAOneSecondTimeConstantAndSurvivesGarbage)
{
    const double rate = 48000.0;
    CorvaneLimiter limiter;
    limiter.prepare (rate);
    EXPECT_DOUBLE_EQ (limiter.getReleaseCoefficient(), std::exp (-0.5 / rate));

    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> left { std::nanf (""), inf, -inf, 1.0e38f, 0.0f }, right = left;
    limiter.process (left.data(), right.data(), (int) left.size());
    limiter.process (left.data(), right.data(), 0);
    for (auto v : left)
        EXPECT_TRUE (std::isfinite (v));

    // The over (garbage is held at +80 dB) decays towards the ceiling as e^(−t / 1 s): the
    // envelope's excess over the ceiling, read back from the gain, shrinks by e every second.
    const double ceiling = CorvaneLimiter::defaultCeiling;
    std::vector<float> quiet ((size_t) rate * 12, 0.1f), quietRight = quiet;
    limiter.process (quiet.data(), quietRight.data(), (int) quiet.size());
    auto excess = [&] (double seconds) { return ceiling / (quiet[(size_t) (seconds * rate)] / 0.1) - ceiling; };
    EXPECT_NEAR (std::log (excess (1.0) / excess (6.0)), 5.0, 0.01);
    EXPECT_GT (excess (1.0), 1000.0) << "still held down after one second";
    EXPECT_GT (quiet.back(), 0.09f) << "almost recovered after twelve";
}

// Each limiter processes its own copy of the block; the first two must give the samples of the
// last one, which takes the full path.
static void processAndCompareWithFullPath (CorvaneLimiter* const (&limiters)[3],
                                           const std::vector<float> (&input)[2], int n, int block)
{
    std::vector<float> output[3][2];
    for (int k = 0; k < 3; ++k)
    {
        output[k][0] = input[0];
        output[k][1] = input[1];
        limiters[k]->process (output[k][0].data(), output[k][1].data(), n);
    }
    for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (output[k][c][(size_t) i], output[2][c][(size_t) i])
                    << "limiter " << k << ", channel " << c << ", block " << block << ", sample " << i;
}

//==============================================================================
// Quiet stretches take the unity-gain shortcut, silence skips the oversampling; neither may
// change a single bit against the full path, across loud bursts, their release and silence,
// whether the limiter runs in one loop or in three passes.
TEST (CorvaneLimiter, ShortcutsGiveTheFullPathsOutputExactly)
{
    CorvaneLimiter oneLoop, passes, full;
    passes.runInOnePass = false;
    full.takeShortcuts = false;
    CorvaneLimiter* const limiters[] = { &oneLoop, &passes, &full };
    for (auto* l : limiters)
        l->prepare (48000.0);

    juce::Random random (5);
    std::vector<float> input[2];
    const int lengths[] = { 128, 1, 4096, 333, 64 };
    for (int block = 0; block < 400; ++block)
    {
        const int n = lengths[block % 5];
        // Loud bursts now and then, quiet tone otherwise, and stretches of silence.
        const float level = block % 37 == 5 ? 3.0f : (block % 50 >= 40 ? 0.0f : 0.5f);
        for (int c = 0; c < 2; ++c)
        {
            input[c].resize ((size_t) n);
            for (auto& v : input[c])
                v = level * (2.0f * random.nextFloat() - 1.0f);
        }
        ASSERT_NO_FATAL_FAILURE (processAndCompareWithFullPath (limiters, input, n, block));
        for (int k = 0; k < 2; ++k)
            ASSERT_EQ (limiters[k]->getEnvelope(), full.getEnvelope()) << "limiter " << k << ", block " << block;
    }
}

// Half a minute after an over, the release rounds back onto an envelope a few ulps above the
// ceiling and stays there, at a gain that gives back every float unchanged: the shortcuts take
// over again there, and must still give the full path's output exactly.
TEST (CorvaneLimiter, EnvelopeStuckJustAboveTheCeilingPassesLikeTheFullPath)
{
    const double rate = 48000.0;
    CorvaneLimiter oneLoop, passes, full;
    passes.runInOnePass = false;
    full.takeShortcuts = false;
    CorvaneLimiter* const limiters[] = { &oneLoop, &passes, &full };
    for (auto* l : limiters)
        l->prepare (rate);

    // An over, then a quiet tone for half a minute.
    std::vector<float> input[2] { std::vector<float> (512), std::vector<float> (512) };
    constexpr int n = 512;
    const int blocks = (int) (32.0 * rate / n);
    for (int block = 0; block < blocks; ++block)
    {
        const float level = block == 0 ? 3.0f : 0.5f;
        for (int i = 0; i < n; ++i)
        {
            const auto s = (float) std::sin (2.0 * pi * 440.0 * (block * n + i) / rate);
            input[0][(size_t) i] = level * s;
            input[1][(size_t) i] = -0.7f * level * s;
        }
        ASSERT_NO_FATAL_FAILURE (processAndCompareWithFullPath (limiters, input, n, block));
        ASSERT_EQ (oneLoop.getEnvelope(), full.getEnvelope()) << "block " << block;
        ASSERT_EQ (passes.getEnvelope(), full.getEnvelope()) << "block " << block;
    }
    EXPECT_GT (full.getEnvelope(), full.ceiling);
    EXPECT_LT (full.getEnvelope() - full.ceiling, 1.0e-10) << "the release has come to rest";
}

TEST (RMS, ConvergesToTheRootMeanSquareWithinItsTime)
{
    const double rate = 48000.0;
    corvane::RMS detector (50.0);
    detector.setSampleRate (rate);

    float value = 0.0f;
    for (int i = 0; i < (int) rate; ++i)
        value = detector.process ((float) std::sin (2.0 * pi * 100.0 * i / rate));
    EXPECT_NEAR (value, std::sqrt (0.5), 0.01);

    // A step down to silence leaves 1 % of the mean square after 50 ms (10 % of the RMS).
    for (int i = 0; i < (int) (0.05 * rate); ++i)
        value = detector.process (0.0f);
    EXPECT_NEAR (value, std::sqrt (0.5 * 0.01), 0.01);

    for (int i = 0; i < (int) rate * 5; ++i)
        value = detector.process (0.0f);
    EXPECT_EQ (value, 0.0f) << "no denormal tail";
}

// The gain computers turn follower levels into gains with a float logarithm and exponential: within
// a few float roundings of the decibel formula in double precision (a 70 dB reduction held in a
// float is already 1e-6 off), and exactly 1 where the level is surely under the threshold.
TEST (ExoCompressor, HardKneeGainsMatchTheDecibelFormula)
{
    struct Case { float thresholdDb, ratio; };
    for (const Case c : { Case { -30.0f, 10.0f }, Case { -6.0f, 2.0f }, Case { -60.0f, 40.0f }, Case { 0.0f, 1.0f } })
    {
        const float slope = 1.0f - 1.0f / c.ratio;
        const auto quiet = (float) corvane::levelSurelyBelow (c.thresholdDb);
        std::vector<float> levels, gains (2000);
        for (int i = 0; i < 2000; ++i)
            levels.push_back ((float) std::pow (10.0, -5.0 + 6.0 * i / 2000.0)); // −100 … +20 dB
        const float lastReduction = corvane::hardKneeGains (levels.data(), gains.data(), 2000, c.thresholdDb, slope, quiet);

        for (size_t i = 0; i < levels.size(); ++i)
        {
            const double levelDb = 20.0 * std::log10 ((double) levels[i]);
            const double reduction = std::min ((c.thresholdDb - levelDb) * slope, 0.0);
            const double expected = std::pow (10.0, reduction / 20.0);
            if (levels[i] < quiet)
                ASSERT_EQ (gains[i], 1.0f) << "level " << levelDb << " dB";
            else
                ASSERT_NEAR (gains[i] / expected, 1.0, 2.0e-6) << "level " << levelDb << " dB, threshold " << c.thresholdDb;
        }
        const double lastDb = 20.0 * std::log10 ((double) levels.back());
        EXPECT_NEAR (lastReduction, std::min ((c.thresholdDb - lastDb) * slope, 0.0), 1.0e-4);
    }
}

// On silence the followers release a whole block in one step. The next note must find them where
// the release sample by sample leaves them, whatever the block size, and the meter keeps falling.
TEST (ExoCompressor, SilentBlocksReleaseAsSampleBySample)
{
    const auto wholeOwner = makeCompressor (48000.0, -40.0f, 0.0f, 300.0f);
    const auto stepsOwner = makeCompressor (48000.0, -40.0f, 0.0f, 300.0f);
    auto& whole = *wholeOwner;
    auto& steps = *stepsOwner;
    reductionTrace (whole, 0.8f, 64);
    reductionTrace (steps, 0.8f, 64);

    float previous = whole.getLastReductionDecibels();
    for (int block = 0; block < 40; ++block)
    {
        std::vector<float> silence (512, 0.0f), silenceRight (512, 0.0f);
        whole.process (silence.data(), silenceRight.data(), 512);
        if (block > 0)
            EXPECT_EQ (*std::max_element (silence.begin(), silence.end()), 0.0f) << "only the delayed sample sounds";
        const auto stepped = reductionTrace (steps, 0.0f, 512);
        EXPECT_NEAR (whole.getLastReductionDecibels(), stepped.back(), 1.0e-4f) << "block " << block;
        EXPECT_GE (whole.getLastReductionDecibels(), previous);
        previous = whole.getLastReductionDecibels();
    }
    EXPECT_LT (whole.getLastReductionDecibels(), -1.0f) << "still reducing: the followers still hold a level";

    const auto a = reductionTrace (whole, 0.5f, 32);
    const auto b = reductionTrace (steps, 0.5f, 32);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR (a[i], b[i], 1.0e-5f) << "sample " << i << " of the next note";
}
