/*
 * Tests the ordering of a rack's effects and the chain that runs them. An order object keeps one
 * effect index per position, changes it by swaps or by loading comma-separated text, and notifies
 * its listeners on each change. The rack runs its enabled effects in that order, or in the order
 * they were added when no order is set. Small test components show the chain's order in their
 * output, and a slowly ringing filter checks that the rack can end a tail on silence while staying
 * within the quiet floor of the unskipped output.
 */
#include "corvane_lib/dsp/EffectRack.h"

#include <gtest/gtest.h>

using corvane::EffectRackOrder;

namespace
{
// The same listener is added twice in one test and still counts one call per change, so duplicate
// registrations are notified only once.
struct CountingListener : EffectRackOrder::Listener
{
    void effectOrderChanged() override { ++calls; }
    int calls = 0;
};

// Declaring process here hides the base class's other process overloads; the using-declaration
// makes them visible again.
struct Scale : corvane::AudioComponent
{
    explicit Scale (float g) : gain (g) {}
    void process (float* l, float* r, int n) override
    {
        for (int i = 0; i < n; ++i) { l[i] *= gain; r[i] *= gain; }
    }
    using AudioComponent::process;
    float gain;
};

struct Offset : corvane::AudioComponent
{
    explicit Offset (float o) : offset (o) {}
    void process (float* l, float* r, int n) override
    {
        for (int i = 0; i < n; ++i) { l[i] += offset; r[i] += offset; }
    }
    using AudioComponent::process;
    float offset;
};

// Loads a reversed order first, so each case shows that loading replaces every position instead of
// keeping the earlier entries.
juce::String orderAfterLoading (const char* text)
{
    EffectRackOrder order ("fxOrder", 5);
    order.fromString ("4,3,2,1,0"); // loading replaces whatever was there
    order.fromString (text);
    return order.toString();
}
} // namespace

TEST (EffectRackOrder, SwapsMoveOneEffectAndAlwaysNotify)
{
    EffectRackOrder order ("fxOrder", 5);
    CountingListener listener;
    order.addListener (&listener);
    order.addListener (&listener);

    // The argument is an effect index, not a position: effect 3 sits at position 3 and moves one
    // place earlier.
    order.swapUp (3);
    EXPECT_EQ (order.toString(), "0,1,3,2,4");
    order.swapDown (0);
    EXPECT_EQ (order.toString(), "1,0,3,2,4");

    // Effect 1 now sits at position 0, and effect 4 at the last position, so neither call can move
    // anything.
    order.swapUp (1);    // already first
    order.swapDown (4);  // already last
    order.swapUp (42);   // not in the order
    EXPECT_EQ (order.toString(), "1,0,3,2,4");
    EXPECT_EQ (listener.calls, 5) << "every call notifies once, even when nothing moved";

    order.removeListener (&listener);
    order.swapUp (2);
    EXPECT_EQ (listener.calls, 5);
}

TEST (EffectRackOrder, LoadingTakesStoredEntriesPositionByPosition)
{
    const std::pair<const char*, const char*> cases[] = {
        { "4,3,2,1,0", "4,3,2,1,0" },     // a full order is kept
        { "", "0,1,2,3,4" },              // no attribute: the default
        { "2,1", "2,1,2,3,4" },           // positions past the list keep their own index
        { "4,3", "4,3,2,3,4" },
        { "0,1,2,3,4,0", "0,1,2,3,4" },   // surplus entries are ignored
        { "3,3,3", "3,3,3,3,4" },
        { "x,9,-1,3", "0,1,2,3,4" },      // junk and out-of-range entries keep the position's index
        { " 1 , 0", "1,0,2,3,4" },
        { "99999999999,2", "0,2,2,3,4" },
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ (orderAfterLoading (text), expected) << "loaded \"" << text << "\"";

    EffectRackOrder order ("fxOrder", 5);
    CountingListener listener;
    order.addListener (&listener);
    // A load that changes several positions notifies only once.
    order.fromString ("1,0");
    EXPECT_EQ (listener.calls, 1);
}

TEST (EffectRack, RunsEnabledEffectsInTheStoredOrder)
{
    corvane::EffectRack rack;
    EffectRackOrder order ("fxOrder", 3);
    // Effect indices follow the order of addition: "plusOne" is index 1.
    rack.addEffect ("double", new Scale (2.0f));
    rack.addEffect ("plusOne", new Offset (1.0f));
    rack.addEffect ("mute", new Scale (0.0f));
    rack.order = &order;

    auto run = [&rack] (float x)
    {
        float l = x, r = -x;
        rack.process (&l, &r, 1);
        return std::pair (l, r);
    };

    EXPECT_EQ (run (3.0f), std::pair (3.0f, -3.0f)) << "nothing is enabled at first";

    EXPECT_TRUE (rack.setEffectEnabled ("double", true));
    EXPECT_TRUE (rack.setEffectEnabled ("plusOne", true));
    EXPECT_FALSE (rack.setEffectEnabled ("reverb", true)) << "an unknown name changes nothing";
    // Left 3 × 2 = 6, + 1 = 7; right −3 × 2 = −6, + 1 = −5.
    EXPECT_EQ (run (3.0f), std::pair (7.0f, -5.0f)) << "2x then +1";

    // Effect 1 now runs first: (3 + 1) × 2 = 8 and (−3 + 1) × 2 = −4.
    order.swapUp (1);
    EXPECT_EQ (run (3.0f), std::pair (8.0f, -4.0f)) << "+1 then 2x";

    rack.setEffectEnabled ("mute", true);
    EXPECT_EQ (run (3.0f), std::pair (0.0f, 0.0f));
    rack.setEffectEnabled ("mute", false);

    rack.order = nullptr; // storage order
    EXPECT_EQ (run (3.0f), std::pair (7.0f, -5.0f));

    juce::AudioBuffer<float> buffer (2, 4);
    buffer.clear();
    rack.process (buffer);
    // Zeros pass the doubling unchanged and come out of the offset as 1.
    EXPECT_FLOAT_EQ (buffer.getSample (1, 3), 1.0f) << "the buffer form runs the same chain";

    juce::AudioBuffer<float> empty (2, 0);
    // An empty buffer and null channel pointers only need to return without touching anything.
    rack.process (empty);
    rack.process (nullptr, nullptr, 16);

    EXPECT_EQ (rack.getEffect ("plusOne"), rack.getEffect (1));
    EXPECT_EQ (rack.getNumEffects(), 3);
}

namespace
{
/** A lightly damped 30 Hz resonance: the slow, zero-crossing tail of a bass filter. */
struct Ringing : corvane::AudioComponent
{
    // A two-pole resonator, y = x + a1·y₁ + a2·y₂, with poles at radius r and angle w. Because r
    // is just under 1, the impulse response shrinks by a factor of r each sample and crosses zero
    // at 30 Hz.
    Ringing()
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * 30.0 / 48000.0, r = 0.9995;
        a1 = 2.0 * r * std::cos (w);
        a2 = -r * r;
    }
    // s[0] holds the previous output and s[1] the one before. The state is kept in double so that
    // a long decay does not stall on float rounding.
    float step (float x, double* s) noexcept
    {
        const double y = x + a1 * s[0] + a2 * s[1];
        s[1] = s[0];
        s[0] = y;
        return (float) y;
    }
    void process (float* l, float* r, int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            l[i] = step (l[i], left);
            r[i] = step (r[i], right);
        }
    }
    using AudioComponent::process;
    // Reports silence only once the state is exactly zero, which endQuietTail provides.
    bool skipSilence (int) noexcept override { return left[0] == 0.0 && left[1] == 0.0 && right[0] == 0.0 && right[1] == 0.0; }
    bool holdsOnlyQuietTail (int) const noexcept override
    {
        // The negated comparison makes a NaN state count as loud.
        for (double s : { left[0], left[1], right[0], right[1] })
            if (! (std::abs (s) < quietFloor))
                return false;
        return true;
    }
    void endQuietTail() noexcept override { left[0] = left[1] = right[0] = right[1] = 0.0; }

    double a1 = 0.0, a2 = 0.0, left[2] {}, right[2] {};
};

struct Louder : Scale
{
    // A stateless gain that always allows skipping. With a gain of 100 it makes the ringing's
    // quiet residue audible, and the test checks that the tail still ends only within the floor.
    explicit Louder (float g) : Scale (g) { remembersSound = false; }
    bool skipSilence (int) noexcept override { return true; }
};

/** An impulse into the rack, then silence in blocks of one size; the left output. */
std::vector<float> ringOut (corvane::EffectRack& rack, int block, int total)
{
    // Output length is total rounded up to a whole block. Every total used here is an exact
    // multiple of the block size.
    std::vector<float> out;
    std::vector<float> l ((size_t) block), r ((size_t) block);
    for (int start = 0; start < total; start += block)
    {
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        if (start == 0)
            l[0] = r[0] = 1.0f;
        rack.process (l.data(), r.data(), block);
        out.insert (out.end(), l.begin(), l.end());
    }
    return out;
}
} // namespace

// A tail ends once the rack's output has stayed under -120 dBFS for 20 ms and every effect holds
// only a quiet tail: never on the zero crossings a one-sample block can land on, and never while
// an effect further on would still make it audible.
TEST (EffectRack, TailsEndOnlyOnceTheOutputStaysUnderTheFloor)
{
    constexpr int total = 48000 * 4;
    for (float after : { 1.0f, 100.0f })
        for (int block : { 1, 64, 512 })
        {
            SCOPED_TRACE ("block " + std::to_string (block) + ", then x" + std::to_string ((int) after));
            corvane::EffectRack rack, untouched;
            for (auto* r : { &rack, &untouched })
            {
                r->addEffect ("ringing", new Ringing());
                r->addEffect ("louder", new Louder (after));
                r->setEffectEnabled ("ringing", true);
                r->setEffectEnabled ("louder", true);
                r->setSampleRate (48000.0);
            }
            const auto ended = ringOut (rack, block, total);
            // The same chain with the effects run one by one, outside any rack: the tail as it is.
            std::vector<float> whole;
            {
                // The reference runs the resonator over the whole signal in one call and applies
                // the gain afterwards, with no skipping of any kind.
                Ringing ringing;
                std::vector<float> l ((size_t) total), r ((size_t) total);
                l[0] = r[0] = 1.0f;
                ringing.process (l.data(), r.data(), total);
                for (auto& x : l)
                    whole.push_back (x * after);
            }

            float worst = 0.0f;
            // Across the whole signal, the rack may differ from the reference only by less than
            // the quiet floor.
            for (size_t i = 0; i < whole.size(); ++i)
                worst = std::max (worst, std::abs (ended[i] - whole[i]));
            EXPECT_LE (worst, corvane::AudioComponent::quietFloor);
            EXPECT_GT (rack.silentBlocksSkipped, 0u) << "the tail never ended";

            // It ends soon after: within the 20 ms window and a block of the tail's last loud sample.
            size_t lastLoud = 0, firstOfRest = ended.size();
            // The last reference sample that is still at or above the floor.
            for (size_t i = 0; i < whole.size(); ++i)
                if (std::abs (whole[i]) >= corvane::AudioComponent::quietFloor)
                    lastLoud = i;
            // Walks back to the start of the trailing run of exact zeros, where the rack stopped
            // producing sound.
            while (firstOfRest > 0 && ended[firstOfRest - 1] == 0.0f)
                --firstOfRest;
            // 960 samples is the 20 ms window at 48 kHz. One more block and one sample allow for
            // where the block boundary falls.
            EXPECT_LE (firstOfRest, lastLoud + 960 + (size_t) block + 1);
        }
}

TEST (EffectRack, TailsEndTheSameWhetherOrNotSilenceIsSkipped)
{
    corvane::EffectRack skipping, processing;
    // This rack runs every effect on every block. Its output must equal the skipping rack's output
    // bit for bit, and its count of skipped blocks stays at zero.
    processing.skipSilentEffects = false;
    for (auto* r : { &skipping, &processing })
    {
        r->addEffect ("ringing", new Ringing());
        r->setEffectEnabled ("ringing", true);
        r->setSampleRate (48000.0);
    }
    EXPECT_EQ (ringOut (skipping, 128, 48000 * 3), ringOut (processing, 128, 48000 * 3));
    EXPECT_GT (skipping.silentBlocksSkipped, 0u);
    EXPECT_EQ (processing.silentBlocksSkipped, 0u);
}
