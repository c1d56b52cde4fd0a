#include "corvane_lib/dsp/EffectRack.h"

#include <gtest/gtest.h>

using corvane::EffectRackOrder;

namespace
{
struct CountingListener : EffectRackOrder::Listener
{
    void effectOrderChanged() override { ++calls; }
    int calls = 0;
};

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

    order.swapUp (3);
    EXPECT_EQ (order.toString(), "0,1,3,2,4");
    order.swapDown (0);
    EXPECT_EQ (order.toString(), "1,0,3,2,4");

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
    order.fromString ("1,0");
    EXPECT_EQ (listener.calls, 1);
}

TEST (EffectRack, RunsEnabledEffectsInTheStoredOrder)
{
    corvane::EffectRack rack;
    EffectRackOrder order ("fxOrder", 3);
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
    EXPECT_EQ (run (3.0f), std::pair (7.0f, -5.0f)) << "2x then +1";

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
    EXPECT_FLOAT_EQ (buffer.getSample (1, 3), 1.0f) << "the buffer form runs the same chain";

    juce::AudioBuffer<float> empty (2, 0);
    rack.process (empty);
    rack.process (nullptr, nullptr, 16);

    EXPECT_EQ (rack.getEffect ("plusOne"), rack.getEffect (1));
    EXPECT_EQ (rack.getNumEffects(), 3);
}
