/*
 * Pins the instrument's host-facing parameter list, together with the destination name list, the
 * handling of unregistered identifiers, and range end texts. expectedCatalogue is the single
 * table: its position is the host index, and its non-zero destinations, read in table order, form
 * the expected destination names. identifierTexts maps each constant's spelling in the table to
 * the identifier string the code actually uses, so a changed identifier value shows up as a
 * mismatch. The equaliser band parameters map to literal strings. Each test builds its own
 * processor.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/dsp/ModulationMatrixState.h"

namespace
{
struct Expected
{
    // The key into identifierTexts, spelled as in the table.
    const char* constant;
    const char* displayName;
    const char* defaultText;
    // Zero means the parameter is not a modulation destination. Non-zero values run 1 to 28 in
    // table order.
    int destination;
};

// Host order, display names (with their double blanks), default texts and destination indices
// as hosts and stored presets know them.
const Expected expectedCatalogue[] = {
    { "FILTER_CUTOFF", "Filter Cutoff", "20000.01 hz", 1 }, // 0
    { "FILTER_RES", "Filter Resonance", "30.0%", 2 }, // 1
    { "FILTER_DRIVE", "Filter Drive", "0.0%", 3 }, // 2
    { "MASTER_ATTACK", "Master Attack", "1 ms", 0 }, // 3
    { "MASTER_DECAY", "Master Decay", "1.00 sec", 0 }, // 4
    { "MASTER_SUSTAIN", "Master Sustain", "100.0%", 0 }, // 5
    { "MASTER_RELEASE", "Master Release", "10 ms", 0 }, // 6
    { "PITCH_SLIDE_CURVE", "Slide Curve", "20.0%", 0 }, // 7
    { "PITCH_SLIDE_OCTAVE", "Slide Octave", "0.00", 0 }, // 8
    { "PITCH_BEND_RANGE", "Pitch Bend Range", "12.00", 0 }, // 9
    { "PITCH_SLIDE_TIME", "Slide Time", "100 ms", 0 }, // 10
    { "MASTER_GAIN", "Master Gain", "-3.00 dB", 0 }, // 11
    { "PORTAMENTO", "Portamento Time", "500 ms", 0 }, // 12
    { "TRANSIENT_PITCH", "Sample Pitch", "0.00", 4 }, // 13
    { "TRANSIENT_GAIN", "Sample Gain", "-3.00 dB", 5 }, // 14
    { "TRANSIENT_DRIVE", "Sample Drive", "0.0%", 6 }, // 15
    { "TRANSIENT_DIRECT_OUT", "Sample Direct Out", "Off", 0 }, // 16
    { "TRANSIENT_ON", "Sample", "On", 0 }, // 17
    { "TRANSIENT_FOLLOW_PITCH", "Follow Pitch", "On", 0 }, // 18
    { "TRANSIENT_PORTA_RETRIG", "Sample Porta Retrig", "On", 0 }, // 19
    { "TRANSIENT_LOOP", "Sample Loop", "Off", 0 }, // 20
    { "SUB_ON", "Sub", "On", 0 }, // 21
    { "SUB_DRIVE", "Sub Drive", "0.0%", 7 }, // 22
    { "SUB_GAIN", "Sub Gain", "-3.00 dB", 8 }, // 23
    { "SUB_FAT", "Sub Fat", "Off", 0 }, // 24
    { "SUB_OCTAVE", "Sub Octave", "0.00", 9 }, // 25
    { "SUB_DIRECT_OUT", "Sub Direct Out", "Off", 0 }, // 26
    { "OSC1_ON", "Osc1", "Off", 0 }, // 27
    { "OSC2_ON", "Osc2", "Off", 0 }, // 28
    { "OSC1_GAIN", "Osc1  Gain", "-3.00 dB", 10 }, // 29
    { "OSC2_GAIN", "Osc2  Gain", "-3.00 dB", 11 }, // 30
    { "OSC1_OCTAVE", "Osc1 Octave", "0.00", 12 }, // 31
    { "OSC2_OCTAVE", "Osc2 Octave", "0.00", 13 }, // 32
    { "MOD1_ATTACK", "Env1 Attack", "1 ms", 0 }, // 33
    { "MOD1_DECAY", "Env1 Decay", "1.00 sec", 0 }, // 34
    { "MOD1_SUSTAIN", "Env1 Sustain", "100.0%", 0 }, // 35
    { "MOD1_RELEASE", "Env1 Release", "10 ms", 0 }, // 36
    { "MOD2_ATTACK", "Env2 Attack", "1 ms", 0 }, // 37
    { "MOD2_DECAY", "Env2 Decay", "1.00 sec", 0 }, // 38
    { "MOD2_SUSTAIN", "Env2 Sustain", "100.0%", 0 }, // 39
    { "MOD2_RELEASE", "Env2 Release", "10 ms", 0 }, // 40
    { "LFO1_SPEED", "LFO1 Speed", "2.00 hz", 0 }, // 41
    { "LFO1_GAIN", "LFO1 Gain", "1.00", 0 }, // 42
    { "LFO1_SYNC", "LFO1 Sync", "Off", 0 }, // 43
    { "LFO1_BIPOLAR", "LFO1 Bipolar", "Off", 0 }, // 44
    { "LFO1_PHASE", "LFO1 Phase", "0.0%", 0 }, // 45
    { "LFO1_RETRIG", "LFO1 Retrigger", "On", 0 }, // 46
    { "LFO1_SMOOTH", "LFO1 Smooth", "0.0%", 0 }, // 47
    { "LFO2_SPEED", "LFO2 Speed", "2.00 hz", 0 }, // 48
    { "LFO2_GAIN", "LFO2 Gain", "1.00", 0 }, // 49
    { "LFO2_SYNC", "LFO2 Sync", "Off", 0 }, // 50
    { "LFO2_BIPOLAR", "LFO2 Bipolar", "Off", 0 }, // 51
    { "LFO2_PHASE", "LFO2 Phase", "0.0%", 0 }, // 52
    { "LFO2_RETRIG", "LFO2 Retrigger", "On", 0 }, // 53
    { "LFO2_SMOOTH", "LFO2 Smooth", "0.0%", 0 }, // 54
    { "SEQUENCER_ON", "Seq", "Off", 0 }, // 55
    { "SEQUENCER_SPEED", "Seq Speed", "1/4", 0 }, // 56
    { "SEQUENCER_STEPS", "Seq Steps", "8.00", 0 }, // 57
    { "SIDECHAIN_ON", "Sample SideChain", "Off", 0 }, // 58
    { "SIDECHAIN_RELEASE", "SideChain Release", "150.0 ms", 0 }, // 59
    { "SIDECHAIN_THRESHOLD", "SideChain  Threshold", "-6.00 dB", 0 }, // 60
    { "ROW1_AMOUNT", "Amount", "1.00", 0 }, // 61
    { "ROW2_AMOUNT", "Amount", "1.00", 0 }, // 62
    { "ROW3_AMOUNT", "Amount", "1.00", 0 }, // 63
    { "ROW4_AMOUNT", "Amount", "1.00", 0 }, // 64
    { "ROW5_AMOUNT", "Amount", "1.00", 0 }, // 65
    { "ROW6_AMOUNT", "Amount", "1.00", 0 }, // 66
    { "ROW7_AMOUNT", "Amount", "1.00", 0 }, // 67
    { "ROW8_AMOUNT", "Amount", "1.00", 0 }, // 68
    { "ROW9_AMOUNT", "Amount", "1.00", 0 }, // 69
    { "ROW10_AMOUNT", "Amount", "1.00", 0 }, // 70
    { "ROW11_AMOUNT", "Amount", "1.00", 0 }, // 71
    { "ROW12_AMOUNT", "Amount", "1.00", 0 }, // 72
    { "ROW13_AMOUNT", "Amount", "1.00", 0 }, // 73
    { "ROW14_AMOUNT", "Amount", "1.00", 0 }, // 74
    { "ROW15_AMOUNT", "Amount", "1.00", 0 }, // 75
    { "ROW16_AMOUNT", "Amount", "1.00", 0 }, // 76
    { "AMP_ON", "Amp", "On", 0 }, // 77
    { "EQ_ON", "Equalizer", "Off", 0 }, // 78
    { "COMP_ON", "Compressor", "Off", 0 }, // 79
    { "CHORUS_ON", "Chorus", "Off", 0 }, // 80
    { "LOWPASSHIGHPASS_ON", "Filters", "Off", 0 }, // 81
    { "OVERDRIVE_AMT", "Overdrive", "1.00", 14 }, // 82
    { "DISTORTION_AMT", "Distortion", "1.00", 15 }, // 83
    { "COMP_INPUTGAIN", "Comp InputGain", "+1.00 dB", 16 }, // 84
    { "COMP_THRESHOLD", "Comp ThreshHold", "-30.00 dB", 17 }, // 85
    { "COMP_MAKEUP", "Comp MakeUpGain", "+0.00 dB", 18 }, // 86
    { "COMP_ATTACK", "Comp Attack", "40.0 ms", 19 }, // 87
    { "COMP_RELEASE", "Comp Release", "20.0 ms", 20 }, // 88
    { "CHORUS_RATE", "Chorus Rate", "0.14 hz", 21 }, // 89
    { "CHORUS_DEPTH", "Chorus Depth", "5.0 ms", 22 }, // 90
    { "CHORUS_MIX", "Chorus Mix", "60.0%", 23 }, // 91
    { "CHORUS_LOWPASS", "Chorus Lowpass", "20.00 hz", 24 }, // 92
    { "LOWPASS_CUTOFF", "Lowpass Cutoff", "20000.00 hz", 25 }, // 93
    { "HIGHPASS_CUTOFF", "Highpass Cutoff", "1.00 hz", 26 }, // 94
    { "LOWPASS_RES", "Lowpass Resonance", "0.0%", 27 }, // 95
    { "HIGHPASS_RES", "Highpass Resonance", "0.0%", 28 }, // 96
    { "SPARE1", "Not Used", "0.0%", 0 }, // 97
    { "SPARE2", "Not Used", "50.0%", 0 }, // 98
    { "SPARE3", "Not Used", "0.0%", 0 }, // 99
    { "SPARE4", "Not Used", "100.0%", 0 }, // 100
    { "SPARE5", "Not Used", "100.0%", 0 }, // 101
    { "SPARE6", "Not Used", "0.0%", 0 }, // 102
    // The equaliser's own bands, band by band: gain, frequency (log position), bandwidth (Q).
    { "EQ-gain1", "EQ Gain 1", "50.0%", 0 }, // 103
    { "EQ-freq1", "EQ Freq 1", "20.0%", 0 }, // 104
    { "EQBandwidth1", "EQBandwidth1", "13.8%", 0 }, // 105
    { "EQ-gain2", "EQ Gain 2", "50.0%", 0 }, // 106
    { "EQ-freq2", "EQ Freq 2", "46.7%", 0 }, // 107
    { "EQBandwidth2", "EQBandwidth2", "13.8%", 0 }, // 108
    { "EQ-gain3", "EQ Gain 3", "50.0%", 0 }, // 109
    { "EQ-freq3", "EQ Freq 3", "73.3%", 0 }, // 110
    { "EQBandwidth3", "EQBandwidth3", "13.8%", 0 }, // 111
};

// Maps each name text to its identifier string. texts.at in the test throws if a table entry has
// no mapping here, which fails the test.
std::map<juce::String, juce::String> identifierTexts()
{
    // The equaliser band entries map to themselves because they are given as literal identifiers
    // rather than constants.
    return {
        { "FILTER_CUTOFF", FILTER_CUTOFF }, { "FILTER_RES", FILTER_RES }, { "FILTER_DRIVE", FILTER_DRIVE },
        { "MASTER_ATTACK", MASTER_ATTACK }, { "MASTER_DECAY", MASTER_DECAY }, { "MASTER_SUSTAIN", MASTER_SUSTAIN },
        { "MASTER_RELEASE", MASTER_RELEASE }, { "PITCH_SLIDE_CURVE", PITCH_SLIDE_CURVE },
        { "PITCH_SLIDE_OCTAVE", PITCH_SLIDE_OCTAVE }, { "PITCH_BEND_RANGE", PITCH_BEND_RANGE },
        { "PITCH_SLIDE_TIME", PITCH_SLIDE_TIME }, { "MASTER_GAIN", MASTER_GAIN }, { "PORTAMENTO", PORTAMENTO },
        { "TRANSIENT_PITCH", TRANSIENT_PITCH }, { "TRANSIENT_GAIN", TRANSIENT_GAIN },
        { "TRANSIENT_DRIVE", TRANSIENT_DRIVE }, { "TRANSIENT_DIRECT_OUT", TRANSIENT_DIRECT_OUT },
        { "TRANSIENT_ON", TRANSIENT_ON }, { "TRANSIENT_FOLLOW_PITCH", TRANSIENT_FOLLOW_PITCH },
        { "TRANSIENT_PORTA_RETRIG", TRANSIENT_PORTA_RETRIG }, { "TRANSIENT_LOOP", TRANSIENT_LOOP },
        { "SUB_ON", SUB_ON }, { "SUB_DRIVE", SUB_DRIVE }, { "SUB_GAIN", SUB_GAIN }, { "SUB_FAT", SUB_FAT },
        { "SUB_OCTAVE", SUB_OCTAVE }, { "SUB_DIRECT_OUT", SUB_DIRECT_OUT }, { "OSC1_ON", OSC1_ON },
        { "OSC2_ON", OSC2_ON }, { "OSC1_GAIN", OSC1_GAIN }, { "OSC2_GAIN", OSC2_GAIN },
        { "OSC1_OCTAVE", OSC1_OCTAVE }, { "OSC2_OCTAVE", OSC2_OCTAVE }, { "MOD1_ATTACK", MOD1_ATTACK },
        { "MOD1_DECAY", MOD1_DECAY }, { "MOD1_SUSTAIN", MOD1_SUSTAIN }, { "MOD1_RELEASE", MOD1_RELEASE },
        { "MOD2_ATTACK", MOD2_ATTACK }, { "MOD2_DECAY", MOD2_DECAY }, { "MOD2_SUSTAIN", MOD2_SUSTAIN },
        { "MOD2_RELEASE", MOD2_RELEASE }, { "LFO1_SPEED", LFO1_SPEED }, { "LFO1_GAIN", LFO1_GAIN },
        { "LFO1_SYNC", LFO1_SYNC }, { "LFO1_BIPOLAR", LFO1_BIPOLAR }, { "LFO1_PHASE", LFO1_PHASE },
        { "LFO1_RETRIG", LFO1_RETRIG }, { "LFO1_SMOOTH", LFO1_SMOOTH }, { "LFO2_SPEED", LFO2_SPEED },
        { "LFO2_GAIN", LFO2_GAIN }, { "LFO2_SYNC", LFO2_SYNC }, { "LFO2_BIPOLAR", LFO2_BIPOLAR },
        { "LFO2_PHASE", LFO2_PHASE }, { "LFO2_RETRIG", LFO2_RETRIG }, { "LFO2_SMOOTH", LFO2_SMOOTH },
        { "SEQUENCER_ON", SEQUENCER_ON }, { "SEQUENCER_SPEED", SEQUENCER_SPEED },
        { "SEQUENCER_STEPS", SEQUENCER_STEPS }, { "SIDECHAIN_ON", SIDECHAIN_ON },
        { "SIDECHAIN_RELEASE", SIDECHAIN_RELEASE }, { "SIDECHAIN_THRESHOLD", SIDECHAIN_THRESHOLD },
        { "ROW1_AMOUNT", ROW1_AMOUNT }, { "ROW2_AMOUNT", ROW2_AMOUNT }, { "ROW3_AMOUNT", ROW3_AMOUNT },
        { "ROW4_AMOUNT", ROW4_AMOUNT }, { "ROW5_AMOUNT", ROW5_AMOUNT }, { "ROW6_AMOUNT", ROW6_AMOUNT },
        { "ROW7_AMOUNT", ROW7_AMOUNT }, { "ROW8_AMOUNT", ROW8_AMOUNT }, { "ROW9_AMOUNT", ROW9_AMOUNT },
        { "ROW10_AMOUNT", ROW10_AMOUNT }, { "ROW11_AMOUNT", ROW11_AMOUNT }, { "ROW12_AMOUNT", ROW12_AMOUNT },
        { "ROW13_AMOUNT", ROW13_AMOUNT }, { "ROW14_AMOUNT", ROW14_AMOUNT }, { "ROW15_AMOUNT", ROW15_AMOUNT },
        { "ROW16_AMOUNT", ROW16_AMOUNT }, { "AMP_ON", AMP_ON }, { "EQ_ON", EQ_ON }, { "COMP_ON", COMP_ON },
        { "CHORUS_ON", CHORUS_ON }, { "LOWPASSHIGHPASS_ON", LOWPASSHIGHPASS_ON },
        { "OVERDRIVE_AMT", OVERDRIVE_AMT }, { "DISTORTION_AMT", DISTORTION_AMT },
        { "COMP_INPUTGAIN", COMP_INPUTGAIN }, { "COMP_THRESHOLD", COMP_THRESHOLD }, { "COMP_MAKEUP", COMP_MAKEUP },
        { "COMP_ATTACK", COMP_ATTACK }, { "COMP_RELEASE", COMP_RELEASE }, { "CHORUS_RATE", CHORUS_RATE },
        { "CHORUS_DEPTH", CHORUS_DEPTH }, { "CHORUS_MIX", CHORUS_MIX }, { "CHORUS_LOWPASS", CHORUS_LOWPASS },
        { "LOWPASS_CUTOFF", LOWPASS_CUTOFF }, { "HIGHPASS_CUTOFF", HIGHPASS_CUTOFF },
        { "LOWPASS_RES", LOWPASS_RES }, { "HIGHPASS_RES", HIGHPASS_RES }, { "SPARE1", SPARE1 },
        { "SPARE2", SPARE2 }, { "SPARE3", SPARE3 }, { "SPARE4", SPARE4 }, { "SPARE5", SPARE5 }, { "SPARE6", SPARE6 },
        { "EQ-gain1", "EQ-gain1" }, { "EQ-freq1", "EQ-freq1" }, { "EQBandwidth1", "EQBandwidth1" },
        { "EQ-gain2", "EQ-gain2" }, { "EQ-freq2", "EQ-freq2" }, { "EQBandwidth2", "EQBandwidth2" },
        { "EQ-gain3", "EQ-gain3" }, { "EQ-freq3", "EQ-freq3" }, { "EQBandwidth3", "EQBandwidth3" },
    };
}
} // namespace

TEST (ParameterCatalogue, HostSeesEveryParameterInOrderWithItsNameDefaultTextAndDestination)
{
    ThumpvaultAudioProcessor processor;
    const auto& hostParameters = processor.getParameters();
    const auto texts = identifierTexts();

    // The literal count and the table size are both checked, so adding or dropping a row on either
    // side fails here first.
    ASSERT_EQ (hostParameters.size(), 112);
    ASSERT_EQ (hostParameters.size(), (int) std::size (expectedCatalogue));

    for (int i = 0; i < (int) std::size (expectedCatalogue); ++i)
    {
        const auto& e = expectedCatalogue[i];
        // Each host parameter must be this type to expose destinationIndex. The assertion stops
        // the test at the first index that is not.
        auto* p = dynamic_cast<corvane::ExoAudioParameter*> (hostParameters[i]);
        ASSERT_NE (p, nullptr) << "host index " << i;
        SCOPED_TRACE (juce::String ("host index ") + juce::String (i) + " " + e.constant);

        EXPECT_EQ (p->getID(), texts.at (e.constant));
        EXPECT_EQ (p->getName (1024), juce::String (e.displayName));
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (e.defaultText));
        EXPECT_EQ (p->destinationIndex, e.destination);
        // Every parameter must start at its own default value, so the default texts above describe
        // the real starting state.
        EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue());
    }
}

TEST (ParameterCatalogue, DestinationListNamesTheTwentyEightDestinationsInOrder)
{
    ThumpvaultAudioProcessor processor;
    const auto& names = processor.pluginState.getModulationState()->destinationNames;

    // Index 0 is the no-destination entry. Because destinations rise 1 to 28 in table order, each
    // name's position equals its destination index.
    juce::StringArray expected ("---");
    for (const auto& e : expectedCatalogue)
        if (e.destination != 0)
            expected.add (e.displayName);

    EXPECT_EQ (names, expected);
    EXPECT_EQ (names.size(), 29);
    // Spot checks: index 1 is the first destination, 10 is Osc1 gain with its double blank, and 28
    // is the last.
    EXPECT_EQ (names[1], "Filter Cutoff");
    EXPECT_EQ (names[10], "Osc1  Gain");
    EXPECT_EQ (names[28], "Highpass Resonance");
}

TEST (ParameterCatalogue, UnregisteredIdentifiersResolveToTheDummyAndAreNeverSaved)
{
    ThumpvaultAudioProcessor processor;
    auto& state = processor.pluginState;

    // These identifiers exist as constants but have no registered parameter.
    for (auto* id : { &FILTER_ATTACK, &SPARE7, &PHASER_ON })
    {
        EXPECT_EQ (&state.getParameter (*id), &state.getDummyParameter()) << *id;
        // Binding a callback to an unregistered identifier must return 0.
        EXPECT_EQ (state.bindToFunction (*id, [] (float) {}), 0);
    }

    const auto xml = state.convertStateToXml();
    // The dummy is never written to saved state, while registered parameters, up to the last
    // spare, are.
    EXPECT_FALSE (xml->hasAttribute ("dummy"));
    EXPECT_TRUE (xml->hasAttribute (FILTER_CUTOFF));
    EXPECT_TRUE (xml->hasAttribute (SPARE6));
}

TEST (ParameterCatalogue, RangesReachTheirEnds)
{
    ThumpvaultAudioProcessor processor;
    auto& state = processor.pluginState;

    // ranged 0 marks cases whose value is not checked, such as the sequencer speeds, whose texts
    // are note divisions.
    struct Case { const juce::String* id; float normalised; const char* text; float ranged; };
    const Case cases[] = {
        { &FILTER_CUTOFF, 0.0f, "20.00 hz", 20.0f },
        { &LFO1_SPEED, 0.0f, "0.04 hz", 0.04f },
        { &LFO1_SPEED, 1.0f, "120.00 hz", 120.0f },
        { &SEQUENCER_SPEED, 0.0f, "1/1D", 0.0f },
        { &SEQUENCER_SPEED, 1.0f, "1/64", 0.0f },
        { &MASTER_GAIN, 0.0f, "-24.00 dB", -24.0f },
        { &OSC1_GAIN, 0.0f, "-INF dB", -48.0f },
        { &COMP_RELEASE, 1.0f, "2.00 sec", 2000.0f },
        { &MASTER_DECAY, 1.0f, "4.00 sec", 4.0f },
        { &HIGHPASS_CUTOFF, 1.0f, "20000.00 hz", 20000.0f },
        { &SEQUENCER_STEPS, 1.0f, "16.00", 16.0f },
    };

    for (const auto& c : cases)
    {
        auto& p = state.getParameter (*c.id);
        // Values are normalised from 0 to 1, so 0 and 1 reach the two ends of each range.
        p.setValue (c.normalised);
        EXPECT_EQ (p.getCurrentValueAsText(), juce::String (c.text)) << *c.id;
        // Skipping ranged 0 also avoids a zero tolerance, since the tolerance is 0.1% of the
        // expected value. The OSC1_GAIN case shows the bottom end reads −INF dB as text while the
        // ranged value is −48.
        if (c.ranged != 0.0f)
            EXPECT_NEAR (p.getRangedValue(), c.ranged, std::abs (c.ranged) * 1.0e-3f) << *c.id;
    }
}
