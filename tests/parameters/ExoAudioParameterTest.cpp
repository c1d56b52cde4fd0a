/*
 * Tests ExoAudioParameter and its subclasses. It checks how each one turns a normalised position
 * into text, how skewed, frequency and beat-fraction ranges map positions to values, and how
 * setValue reaches bound functions, listeners and a bound slider. Bound functions run during
 * setValue on the calling thread, while listeners hear later through the message loop, so those
 * tests pump messages before checking. Beat-fraction types read a BPMAndTimeSignature and re-send
 * their rate when its timer sees a new tempo.
 */
#include <gtest/gtest.h>

#include "corvane_lib/parameters/ExoAudioParameter.h"
#include "support/TestContentFolder.h"

#include <thread>

using namespace corvane;

namespace
{
// One text case holds a factory for a fresh parameter, the position to set, and the exact text
// getText must return for it.
struct TextCase
{
    const char* what;
    std::function<ExoAudioParameter*()> make;
    float normalised;
    const char* text;
};

// Builds a factory for a T over lo to hi with the given default and skew. Only a DecibelsParameter
// gets the floor, and a value at that floor shows as -INF.
template <typename T>
std::function<ExoAudioParameter*()> ranged (float def, float lo, float hi, float skew = 1.0f, float floorDb = -95.0f)
{
    return [=]
    {
        auto* p = new T ("id", "Name", def, lo, hi, 0.0f, skew);
        if constexpr (std::is_same_v<T, DecibelsParameter>)
            p->minusInfinityDb = floorDb;
        return p;
    };
}
} // namespace

TEST (ParameterTexts, EachClassShowsItsUnit)
{
    // Some worked values: -2 to 2 at 0.75 is -2 + 0.75 × 4 = 1.00, and 0 to 3 s at 0.5 is 1.5 s,
    // shown in sec. 0 to 100 ms at 0.1234 is 12.34, shown to one decimal. The frequency law puts
    // 0.5 at the geometric middle, √(20 × 20000) ≈ 632.46 Hz.
    const TextCase cases[] = {
        { "plain number", ranged<ExoAudioParameter> (0, -2, 2), 0.75f, "1.00" },
        { "percent shows the position, not the ranged value", ranged<PercentParameter> (1, 0.1f, 3.0f), 0.5f, "50.0%" },
        { "seconds below one second", ranged<SecondsParameter> (0, 0, 1), 0.25f, "250 ms" },
        { "seconds from one second", ranged<SecondsParameter> (0, 0, 3), 0.5f, "1.50 sec" },
        { "milliseconds below a second", ranged<MilliSecondsParameter> (0, 0, 100), 0.1234f, "12.3 ms" },
        { "milliseconds from a second", ranged<MilliSecondsParameter> (0, 0, 3000), 0.5f, "1.50 sec" },
        { "decibels at zero", ranged<DecibelsParameter> (0, -10, 10), 0.5f, "+0.00 dB" },
        { "decibels at the floor", ranged<DecibelsParameter> (0, -95, 5), 0.0f, "-INF dB" },
        { "decibels below zero", ranged<DecibelsParameter> (0, -24, 3), 0.0f, "-24.00 dB" },
        { "decibels at a -48 floor", ranged<DecibelsParameter> (0, -48, 3, 1.0f, -48.0f), 0.0f, "-INF dB" },
        { "on", ranged<OnOffParameter> (0, 0, 1), 1.0f, "On" },
        { "off", ranged<OnOffParameter> (0, 0, 1), 0.0f, "Off" },
        { "frequency law", [] { return new FrequencyParameter ("id", "Name", 20, 20, 20000); }, 0.5f, "632.46 hz" },
    };

    for (const auto& c : cases)
    {
        std::unique_ptr<ExoAudioParameter> p (c.make());
        p->setValue (c.normalised);
        EXPECT_EQ (p->getText (p->getValue(), 100), juce::String (c.text)) << c.what;
    }
}

TEST (ParameterTexts, SkewedRangeFollowsTheFrameworkLaw)
{
    // With skew 0.5 the position is the proportion of the range raised to 0.5. The default 0.001
    // of 4 gives √0.00025, and position 0.5 maps back to 0.5² × 4 = 1.0.
    SecondsParameter p ("id", "Name", 0.001f, 0.0f, 4.0f, 0.0f, 0.5f);
    EXPECT_NEAR (p.getDefaultValue(), std::sqrt (0.001f / 4.0f), 1.0e-6f);
    EXPECT_NEAR (p.getRangedValue(), 0.001f, 1.0e-6f);
    p.setValue (0.5f);
    EXPECT_NEAR (p.getRangedValue(), 1.0f, 1.0e-6f);
}

TEST (ParameterTexts, FrequencyDefaultIsNotClampedButFollowsTheLaw)
{
    // Defaults at the range ends land exactly on positions 0 and 1, and 20000 comes back within
    // float error.
    FrequencyParameter chorusLowpass ("c", "Chorus Lowpass", 20, 20, 5000);
    EXPECT_FLOAT_EQ (chorusLowpass.getDefaultValue(), 0.0f);
    FrequencyParameter lowpass ("l", "Lowpass Cutoff", 20000, 20, 20000);
    EXPECT_FLOAT_EQ (lowpass.getDefaultValue(), 1.0f);
    EXPECT_NEAR (lowpass.getRangedValue(), 20000.0f, 0.05f);
}

TEST (ParameterSetValue, CallsBoundFunctionsOnlyForRealChangesOnTheCallingThread)
{
    ExoAudioParameter p ("id", "Name", 0.0f, 0.0f, 10.0f, 0.0f, 1.0f);
    std::vector<std::pair<float, std::thread::id>> calls;
    // The bound function receives the ranged value, so position 0.5 of 0 to 10 gives 5.0.
    p.addBoundFunction ([&] (float v) { calls.emplace_back (v, std::this_thread::get_id()); });

    p.setValue (0.5f);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_FLOAT_EQ (calls[0].first, 5.0f);

    p.setValue (0.5f);
    EXPECT_EQ (calls.size(), 1u) << "an unchanged value calls nothing";

    // The thread is joined before calls is read, so the entry it wrote is complete, and its id
    // shows the function ran on that thread.
    std::thread other ([&] { p.setValue (0.25f); });
    const auto otherId = other.get_id();
    other.join();
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[1].second, otherId);
    EXPECT_FLOAT_EQ (calls[1].first, 2.5f);

    p.locked = true;
    p.setValue (1.0f);
    EXPECT_EQ (calls.size(), 2u) << "a locked parameter ignores new values";
    EXPECT_FLOAT_EQ (p.getValue(), 0.25f);
}

TEST (ParameterSetValue, NotifiesListenersAsynchronouslyOnTheMessageThread)
{
    struct Counter : ExoAudioParameter::Listener
    {
        int changes = 0;
        void parameterChanged (ExoAudioParameter&) override { ++changes; }
    } counter;

    ExoAudioParameter p ("id", "Name", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    p.addListener (&counter);
    EXPECT_EQ (counter.changes, 1) << "a new listener hears the current value at once";

    p.setValue (0.2f);
    p.setValue (0.3f);
    // Listeners hear nothing from setValue until the message loop runs.
    EXPECT_EQ (counter.changes, 1);
    testsupport::pumpMessages (50);
    EXPECT_EQ (counter.changes, 2) << "updates coalesce";
    p.removeListener (&counter);
}

TEST (ParameterSetValue, SliderFollowsValueAndMovesTheValue)
{
    ExoAudioParameter p ("id", "Name", 0.0f, -2.0f, 2.0f, 1.0f, 1.0f);
    juce::Slider slider;
    // Binding copies the name and range to the slider. The slider follows a new value only after
    // messages are pumped, while moving the slider sets the value at once: -1 in -2 to 2 is
    // position 0.25.
    p.bind (&slider);
    EXPECT_EQ (slider.getName(), "Name");
    EXPECT_DOUBLE_EQ (slider.getMinimum(), -2.0);

    p.setValue (1.0f);
    testsupport::pumpMessages (50);
    EXPECT_DOUBLE_EQ (slider.getValue(), 2.0);

    slider.setValue (-1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.getValue(), 0.25f);
    p.unBind();
}

TEST (BeatFractions, TableAndRatesAtATempo)
{
    BPMAndTimeSignature tempo;
    // Entries shrink along the table, from 12 at index 0 to 1/256 at index 32. Index 18 holds two
    // thirds of index 16's quarter.
    EXPECT_DOUBLE_EQ (BeatFractionParameterType::getFraction (0), 12.0);
    EXPECT_DOUBLE_EQ (BeatFractionParameterType::getFraction (10), 1.0);
    EXPECT_DOUBLE_EQ (BeatFractionParameterType::getFraction (16), 0.25);
    EXPECT_DOUBLE_EQ (BeatFractionParameterType::getFraction (32), 0.00390625);
    EXPECT_NEAR (BeatFractionParameterType::getFraction (18), 0.25 * 2.0 / 3.0, 1e-12);

    ExoAudioParameter mode0 ("m0", "Seq Speed", new BeatFractionParameterType (0, tempo, 0.4f, false));
    ExoAudioParameter mode1 ("m1", "LFO", new BeatFractionParameterType (1, tempo, -1.0f, false));

    EXPECT_EQ (mode0.getCurrentValueAsText(), "1/4");
    EXPECT_FLOAT_EQ (mode0.getRangedValue(), 2.0f) << "a quarter at 120 bpm in 4/4 is 2 Hz";

    struct Case { ExoAudioParameter* p; float v; const char* text; };
    // Positions 0 and 1 show each mode's longest and shortest entries, so mode 1 covers a wider
    // stretch of the table than mode 0.
    const Case ends[] = { { &mode0, 0.0f, "1/1D" }, { &mode0, 1.0f, "1/64" }, { &mode1, 0.0f, "8/1D" }, { &mode1, 1.0f, "1/256" } };
    for (auto& c : ends)
    {
        c.p->setValue (c.v);
        EXPECT_EQ (c.p->getCurrentValueAsText(), juce::String (c.text));
    }

    std::vector<float> rates;
    mode0.setValue (0.4f);
    mode0.addBoundFunction ([&] (float hz) { rates.push_back (hz); });
    // At 90 bpm a quarter lasts 60 / 90 s, giving 1.5 Hz, and the 3/4 metre leaves a quarter-note
    // rate as it is. The test calls timerCallback itself so the new tempo is picked up.
    tempo.updateFromHost (90.0, 3, 4);
    tempo.timerCallback();
    ASSERT_EQ (rates.size(), 1u) << "a tempo change re-sends the rate";
    EXPECT_FLOAT_EQ (rates[0], 1.5f);

    tempo.updateFromHost (90.0, 3, 4);
    tempo.timerCallback();
    EXPECT_EQ (rates.size(), 1u) << "an unchanged tempo sends nothing";
}

TEST (ParameterTypes, ReplacingATypeKeepsThePositionAndStopsTheOldTypeListening)
{
    BPMAndTimeSignature tempo;
    ExoAudioParameter speed ("l1Sp", "LFO1 Speed", new FrequencyParameterType());
    // Under the frequency type, position 0.48861... shows 2.00 hz. setType keeps that position, so
    // each new type reads the same number through its own table or law.
    speed.setValue (0.48861399292945862f);
    EXPECT_EQ (speed.getCurrentValueAsText(), "2.00 hz");

    auto* synced = new BeatFractionParameterType (1, tempo, -1.0f, false);
    speed.setType (synced);
    // The new beat-fraction type registers with the tempo object, and replacing it unregisters it.
    EXPECT_TRUE (tempo.isListening (synced));
    EXPECT_FLOAT_EQ (speed.getValue(), 0.48861399292945862f);
    EXPECT_EQ (speed.getCurrentValueAsText(), "1/4") << "position 0.4886 picks index 16 of the full table";

    speed.setType (new FrequencyParameterType());
    EXPECT_FALSE (tempo.isListening (synced));
    EXPECT_EQ (speed.getCurrentValueAsText(), "2.00 hz");
}
