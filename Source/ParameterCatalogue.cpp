/*
 * Describes every host parameter of the instrument as one table row and turns rows into parameter
 * objects. entries builds the table once, and a row's position is its host index, so inserting or
 * reordering rows shifts every later index. createParameter picks the parameter class from the
 * row's kind and calls createType for the frequency- and beat-typed kinds. registerRange creates a
 * contiguous slice of rows and hands each object to the state, sending modulation destinations
 * through the destination form.
 */
#include "ParameterCatalogue.h"

#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/parameters/PluginState.h"

namespace ParameterCatalogue
{
namespace
{
// Single-precision decade logarithms of the filter cutoff's 20 Hz – 20 kHz law.
constexpr double cutoffLogMin = 1.3010300397872925;
constexpr double cutoffLogMax = 4.301030158996582;

// Called only from createParameter, for freqType and beatType, so any row other than a beat row
// becomes a frequency type here. The row's default is passed on unchanged, which is why typed rows
// store a normalised default rather than one inside their range.
corvane::ParameterType* createType (const Entry& e, corvane::PluginState& state)
{
    // The beat-fraction type is given the state's tempo member; the other arguments are the same
    // for every beat row.
    if (e.kind == Kind::beatType)
        return new corvane::BeatFractionParameterType (0, state.tempo, e.defaultValue, false);

    auto* type = new corvane::FrequencyParameterType();
    type->defaultValue = e.defaultValue;
    // Matched by ID, not by kind: only the cutoff gets the bounds above, while LFO1_SPEED and
    // LFO2_SPEED keep whatever bounds FrequencyParameterType sets itself.
    if (e.id == FILTER_CUTOFF)
    {
        type->logMin = cutoffLogMin;
        type->logMax = cutoffLogMax;
    }
    return type;
}
// One constructor call shared by the ranged classes: id, name, default, minimum, maximum, interval
// and skew, in the order the table stores them, so each such class must accept that signature.
template <typename Parameter>
Parameter* makeRanged (const Entry& e)
{
    return new Parameter (e.id, e.name, e.defaultValue, e.minimum, e.maximum, e.interval, e.skew);
}
} // namespace

// A function-local static, built on the first call (initialisation is thread-safe since C++11) and
// shared by every later call, so the returned reference stays valid for the life of the program.
const std::vector<Entry>& entries()
{
    // Columns are ID, host name, kind, default, minimum, maximum, interval, skew, destination flag
    // and minus-infinity level. The trailing number is the host index and must equal the row's
    // position. Ranged kinds keep their default inside minimum … maximum, as with Master Gain: −3
    // in −24 … 3 dB. For freqType and beatType the default is normalised and the bounds stay 0 …
    // 1, so Filter Cutoff's 1.0 is the normalised maximum. The last column is read only for
    // decibel rows. Rows 61 to 76 are the sixteen row amounts, each −1 … 1 with a default of 1.
    static const std::vector<Entry> table {
        { FILTER_CUTOFF, "Filter Cutoff", Kind::freqType, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, true, 0.0f }, // 0
        { FILTER_RES, "Filter Resonance", Kind::percent, 0.3f, 0.0f, 1.0f, 0.0f, 1.0f, true, 0.0f }, // 1
        { FILTER_DRIVE, "Filter Drive", Kind::percent, 1.0f, 1.0f, 10.0f, 0.0f, 1.0f, true, 0.0f }, // 2
        { MASTER_ATTACK, "Master Attack", Kind::seconds, 0.001f, 0.0f, 1.0f, 0.0f, 0.5f, false, 0.0f }, // 3
        { MASTER_DECAY, "Master Decay", Kind::seconds, 1.0f, 0.0f, 4.0f, 0.0f, 0.5f, false, 0.0f }, // 4
        { MASTER_SUSTAIN, "Master Sustain", Kind::percent, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 5
        { MASTER_RELEASE, "Master Release", Kind::seconds, 0.01f, 0.0f, 4.0f, 0.0f, 0.5f, false, 0.0f }, // 6
        { PITCH_SLIDE_CURVE, "Slide Curve", Kind::percent, 0.2f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 7
        { PITCH_SLIDE_OCTAVE, "Slide Octave", Kind::base, 0.0f, -2.0f, 2.0f, 1.0f, 1.0f, false, 0.0f }, // 8
        { PITCH_BEND_RANGE, "Pitch Bend Range", Kind::base, 12.0f, 0.0f, 48.0f, 1.0f, 1.0f, false, 0.0f }, // 9
        { PITCH_SLIDE_TIME, "Slide Time", Kind::seconds, 0.1f, 0.01f, 5.0f, 0.0f, 0.5f, false, 0.0f }, // 10
        { MASTER_GAIN, "Master Gain", Kind::decibels, -3.0f, -24.0f, 3.0f, 0.0f, 1.0f, false, -95.0f }, // 11
        { PORTAMENTO, "Portamento Time", Kind::seconds, 0.5f, 0.0f, 4.0f, 0.0f, 0.5f, false, 0.0f }, // 12
        { TRANSIENT_PITCH, "Sample Pitch", Kind::base, 0.0f, -24.0f, 24.0f, 1.0f, 1.0f, true, 0.0f }, // 13
        { TRANSIENT_GAIN, "Sample Gain", Kind::decibels, -3.0f, -24.0f, 3.0f, 0.0f, 1.0f, true, -95.0f }, // 14
        { TRANSIENT_DRIVE, "Sample Drive", Kind::percent, 1.0f, 1.0f, 3.0f, 0.0f, 1.0f, true, 0.0f }, // 15
        { TRANSIENT_DIRECT_OUT, "Sample Direct Out", Kind::onOff, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 16
        { TRANSIENT_ON, "Sample", Kind::onOff, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 17
        { TRANSIENT_FOLLOW_PITCH, "Follow Pitch", Kind::onOff, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 18
        { TRANSIENT_PORTA_RETRIG, "Sample Porta Retrig", Kind::onOff, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 19
        { TRANSIENT_LOOP, "Sample Loop", Kind::onOff, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 20
        { SUB_ON, "Sub", Kind::onOff, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 21
        { SUB_DRIVE, "Sub Drive", Kind::percent, 1.0f, 1.0f, 3.0f, 0.0f, 1.0f, true, 0.0f }, // 22
        { SUB_GAIN, "Sub Gain", Kind::decibels, -3.0f, -24.0f, 3.0f, 0.0f, 1.0f, true, -95.0f }, // 23
        { SUB_FAT, "Sub Fat", Kind::onOff, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 24
        { SUB_OCTAVE, "Sub Octave", Kind::base, 0.0f, -2.0f, 2.0f, 1.0f, 1.0f, true, 0.0f }, // 25
        { SUB_DIRECT_OUT, "Sub Direct Out", Kind::onOff, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 26
        { OSC1_ON, "Osc1", Kind::onOff, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 27
        { OSC2_ON, "Osc2", Kind::onOff, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 28
        { OSC1_GAIN, "Osc1  Gain", Kind::decibels, -3.0f, -48.0f, 3.0f, 0.0f, 1.0f, true, -48.0f }, // 29
        { OSC2_GAIN, "Osc2  Gain", Kind::decibels, -3.0f, -48.0f, 3.0f, 0.0f, 1.0f, true, -48.0f }, // 30
        { OSC1_OCTAVE, "Osc1 Octave", Kind::base, 0.0f, -2.0f, 2.0f, 1.0f, 1.0f, true, 0.0f }, // 31
        { OSC2_OCTAVE, "Osc2 Octave", Kind::base, 0.0f, -2.0f, 2.0f, 1.0f, 1.0f, true, 0.0f }, // 32
        { MOD1_ATTACK, "Env1 Attack", Kind::seconds, 0.001f, 0.0f, 5.0f, 0.0f, 0.5f, false, 0.0f }, // 33
        { MOD1_DECAY, "Env1 Decay", Kind::seconds, 1.0f, 0.0f, 5.0f, 0.0f, 0.5f, false, 0.0f }, // 34
        { MOD1_SUSTAIN, "Env1 Sustain", Kind::percent, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 35
        { MOD1_RELEASE, "Env1 Release", Kind::seconds, 0.01f, 0.001f, 2.0f, 0.0f, 0.5f, false, 0.0f }, // 36
        { MOD2_ATTACK, "Env2 Attack", Kind::seconds, 0.001f, 0.0f, 5.0f, 0.0f, 0.5f, false, 0.0f }, // 37
        { MOD2_DECAY, "Env2 Decay", Kind::seconds, 1.0f, 0.0f, 5.0f, 0.0f, 0.5f, false, 0.0f }, // 38
        { MOD2_SUSTAIN, "Env2 Sustain", Kind::percent, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 39
        { MOD2_RELEASE, "Env2 Release", Kind::seconds, 0.01f, 0.001f, 2.0f, 0.0f, 0.5f, false, 0.0f }, // 40
        { LFO1_SPEED, "LFO1 Speed", Kind::freqType, 0.4886139929294586f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 41
        { LFO1_GAIN, "LFO1 Gain", Kind::base, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 42
        { LFO1_SYNC, "LFO1 Sync", Kind::onOff, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 43
        { LFO1_BIPOLAR, "LFO1 Bipolar", Kind::onOff, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 44
        { LFO1_PHASE, "LFO1 Phase", Kind::percent, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 45
        { LFO1_RETRIG, "LFO1 Retrigger", Kind::onOff, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 46
        { LFO1_SMOOTH, "LFO1 Smooth", Kind::percent, 0.0f, 0.0f, 0.95f, 0.0f, 1.0f, false, 0.0f }, // 47
        { LFO2_SPEED, "LFO2 Speed", Kind::freqType, 0.4886139929294586f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 48
        { LFO2_GAIN, "LFO2 Gain", Kind::base, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 49
        { LFO2_SYNC, "LFO2 Sync", Kind::onOff, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 50
        { LFO2_BIPOLAR, "LFO2 Bipolar", Kind::onOff, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 51
        { LFO2_PHASE, "LFO2 Phase", Kind::percent, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 52
        { LFO2_RETRIG, "LFO2 Retrigger", Kind::onOff, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 53
        { LFO2_SMOOTH, "LFO2 Smooth", Kind::percent, 0.0f, 0.0f, 0.95f, 0.0f, 1.0f, false, 0.0f }, // 54
        { SEQUENCER_ON, "Seq", Kind::onOff, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 55
        { SEQUENCER_SPEED, "Seq Speed", Kind::beatType, 0.4f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 56
        { SEQUENCER_STEPS, "Seq Steps", Kind::base, 8.0f, 4.0f, 16.0f, 1.0f, 1.0f, false, 0.0f }, // 57
        { SIDECHAIN_ON, "Sample SideChain", Kind::onOff, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 58
        { SIDECHAIN_RELEASE, "SideChain Release", Kind::millis, 150.0f, 50.0f, 500.0f, 1.0f, 0.5f, false, 0.0f }, // 59
        { SIDECHAIN_THRESHOLD, "SideChain  Threshold", Kind::decibels, -6.0f, -24.0f, 0.0f, 0.0f, 1.0f, false, -95.0f }, // 60
        { ROW1_AMOUNT, "Amount", Kind::base, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 61
        { ROW2_AMOUNT, "Amount", Kind::base, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 62
        { ROW3_AMOUNT, "Amount", Kind::base, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 63
        { ROW4_AMOUNT, "Amount", Kind::base, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 64
        { ROW5_AMOUNT, "Amount", Kind::base, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 65
        { ROW6_AMOUNT, "Amount", Kind::base, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 66
        { ROW7_AMOUNT, "Amount", Kind::base, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 67
        { ROW8_AMOUNT, "Amount", Kind::base, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 68
        { ROW9_AMOUNT, "Amount", Kind::base, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 69
        { ROW10_AMOUNT, "Amount", Kind::base, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 70
        { ROW11_AMOUNT, "Amount", Kind::base, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 71
        { ROW12_AMOUNT, "Amount", Kind::base, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 72
        { ROW13_AMOUNT, "Amount", Kind::base, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 73
        { ROW14_AMOUNT, "Amount", Kind::base, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 74
        { ROW15_AMOUNT, "Amount", Kind::base, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 75
        { ROW16_AMOUNT, "Amount", Kind::base, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 76
        { AMP_ON, "Amp", Kind::onOff, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 77
        { EQ_ON, "Equalizer", Kind::onOff, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 78
        { COMP_ON, "Compressor", Kind::onOff, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 79
        { CHORUS_ON, "Chorus", Kind::onOff, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 80
        { LOWPASSHIGHPASS_ON, "Filters", Kind::onOff, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 81
        { OVERDRIVE_AMT, "Overdrive", Kind::base, 1.0f, 1.0f, 4.0f, 0.0f, 1.0f, true, 0.0f }, // 82
        { DISTORTION_AMT, "Distortion", Kind::base, 1.0f, 1.0f, 4.0f, 0.0f, 1.0f, true, 0.0f }, // 83
        { COMP_INPUTGAIN, "Comp InputGain", Kind::decibels, 1.0f, -30.0f, 30.0f, 0.0f, 1.0f, true, -95.0f }, // 84
        { COMP_THRESHOLD, "Comp ThreshHold", Kind::decibels, -30.0f, -60.0f, 0.0f, 0.0f, 1.0f, true, -60.0f }, // 85
        { COMP_MAKEUP, "Comp MakeUpGain", Kind::decibels, 0.0f, 0.0f, 24.0f, 0.0f, 1.0f, true, -95.0f }, // 86
        { COMP_ATTACK, "Comp Attack", Kind::millis, 40.0f, 0.0f, 300.0f, 0.0f, 0.5f, true, 0.0f }, // 87
        { COMP_RELEASE, "Comp Release", Kind::millis, 20.0f, 0.0f, 2000.0f, 0.0f, 0.5f, true, 0.0f }, // 88
        { CHORUS_RATE, "Chorus Rate", Kind::freq, 0.14f, 0.01f, 4.0f, 0.0f, 1.0f, true, 0.0f }, // 89
        { CHORUS_DEPTH, "Chorus Depth", Kind::millis, 5.0f, 0.0001f, 20.0f, 0.1f, 0.5f, true, 0.0f }, // 90
        { CHORUS_MIX, "Chorus Mix", Kind::percent, 0.3f, 0.0f, 0.5f, 0.0f, 1.0f, true, 0.0f }, // 91
        { CHORUS_LOWPASS, "Chorus Lowpass", Kind::freq, 20.0f, 20.0f, 5000.0f, 0.0f, 1.0f, true, 0.0f }, // 92
        { LOWPASS_CUTOFF, "Lowpass Cutoff", Kind::freq, 20000.0f, 20.0f, 20000.0f, 0.0f, 1.0f, true, 0.0f }, // 93
        { HIGHPASS_CUTOFF, "Highpass Cutoff", Kind::freq, 1.0f, 1.0f, 20000.0f, 0.0f, 1.0f, true, 0.0f }, // 94
        { LOWPASS_RES, "Lowpass Resonance", Kind::percent, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, true, 0.0f }, // 95
        { HIGHPASS_RES, "Highpass Resonance", Kind::percent, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, true, 0.0f }, // 96
        { SPARE1, "Not Used", Kind::percent, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 97
        { SPARE2, "Not Used", Kind::percent, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 98
        { SPARE3, "Not Used", Kind::percent, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 99
        { SPARE4, "Not Used", Kind::percent, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 100
        { SPARE5, "Not Used", Kind::percent, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 101
        { SPARE6, "Not Used", Kind::percent, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, 0.0f }, // 102
    };
    // The same table is returned on every call: 103 rows, host indices 0 to 102.
    return table;
}

// Returns a newly allocated parameter, and registerRange hands it straight to the state. Ranged
// kinds use all seven range fields, freq uses only its default and bounds, and the typed kinds use
// none of the range fields.
corvane::ExoAudioParameter* createParameter (const Entry& e, corvane::PluginState& state)
{
    using namespace corvane;
    switch (e.kind)
    {
        case Kind::percent:  return makeRanged<PercentParameter> (e);
        case Kind::seconds:  return makeRanged<SecondsParameter> (e);
        case Kind::millis:   return makeRanged<MilliSecondsParameter> (e);
        case Kind::onOff:    return makeRanged<OnOffParameter> (e);
        // The only kind that reads minusInfinityDb, which is set on the object after construction:
        // −95 for Master Gain, −48 for the oscillator gains.
        case Kind::decibels:
        {
            auto* p = makeRanged<DecibelsParameter> (e);
            p->minusInfinityDb = e.minusInfinityDb;
            return p;
        }
        // Interval and skew are not passed; every freq row stores 0 and 1 for them anyway.
        case Kind::freq:     return new FrequencyParameter (e.id, e.name, e.defaultValue, e.minimum, e.maximum);
        case Kind::freqType:
        // Range and default come from the type that createType builds; the row's minimum, maximum,
        // interval and skew go unused.
        case Kind::beatType: return new ExoAudioParameter (e.id, e.name, createType (e, state));
        // Base rows leave the switch and get the plain ranged parameter below.
        case Kind::base:     break;
    }
    // Also reached by any kind value the switch does not list.
    return makeRanged<ExoAudioParameter> (e);
}

// Clamps the slice to the table: a negative first starts at 0, a last past the end stops at the
// final row, and a first greater than last registers nothing. For example, registerRange (state,
// 61, 76) registers the sixteen row amounts. Overlapping calls create and add the same IDs again.
void registerRange (corvane::PluginState& state, int first, int last)
{
    const auto& table = entries();
    for (int i = juce::jmax (0, first); i <= last && i < (int) table.size(); ++i)
    {
        const auto& e = table[(size_t) i];
        auto* p = createParameter (e, state);
        // Each row's isModulationDestination column fixes the form. Destinations use the
        // two-argument form with true first, and all others use the three-argument form with both
        // flags false.
        if (e.isModulationDestination)
            state.addAudioParameter (true, p);
        else
            state.addAudioParameter (p, false, false);
    }
}
} // namespace ParameterCatalogue
