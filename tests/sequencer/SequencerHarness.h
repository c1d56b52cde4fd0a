#pragma once

#include "corvane_lib/sequencer/StepSequencer.h"

#include <gtest/gtest.h>

#include <vector>

namespace seqtest
{
/** One produced event, at its absolute sample time. */
struct Event
{
    enum Kind { on, off, allOff, other };
    juce::int64 time;
    Kind kind;
    int note;
    int velocity;

    bool operator== (const Event& o) const
    {
        return time == o.time && kind == o.kind && note == o.note && velocity == o.velocity;
    }
};

inline std::ostream& operator<< (std::ostream& os, const Event& e)
{
    static const char* names[] = { "on", "off", "allOff", "other" };
    return os << "{" << e.time << " " << names[e.kind] << " " << e.note << " v" << e.velocity << "}";
}

struct Input
{
    juce::int64 time;
    juce::MidiMessage message;
};

inline Input press (juce::int64 t, int note, juce::uint8 velocity = 100) { return { t, juce::MidiMessage::noteOn (1, note, velocity) }; }
inline Input release (juce::int64 t, int note) { return { t, juce::MidiMessage::noteOff (1, note) }; }

/** A pattern and its player, driven the way the processor drives them, block by block. */
struct Player
{
    corvane::SequencerSteps pattern;
    corvane::StepSequencer player { pattern };
    juce::AudioPlayHead::CurrentPositionInfo position;
    juce::int64 now = 0;

    Player()
    {
        position.resetToDefault();
        player.setSampleRate (44100.0);
        player.setStepRate (2.0);   // "1/4" at 120 bpm: 5512 samples a step
        player.setStepCount (16);
        player.setOn (true);
    }

    int stepLength() const { return player.getSamplesPerStep(); }

    /** Runs until the absolute time end, in blocks of blockSize, feeding the inputs whose times
        fall into each block (sorted by time). */
    std::vector<Event> run (std::vector<Input> inputs, juce::int64 end, int blockSize)
    {
        std::vector<Event> events;
        size_t next = 0;
        while (now < end)
        {
            const auto n = (int) juce::jmin<juce::int64> (blockSize, end - now);
            player.beginBlock (n, position);
            while (next < inputs.size() && inputs[next].time < now + n)
            {
                auto m = inputs[next++].message;
                m.setTimeStamp ((double) (inputs[next - 1].time - now));
                player.handleMidiEvent (m);
            }
            player.processSequencer (position, n);
            collect (player.output, events);
            if (position.isPlaying)
                position.timeInSamples += n;
            now += n;
        }
        return events;
    }

    void collect (const juce::MidiBuffer& buffer, std::vector<Event>& events) const
    {
        for (const auto meta : buffer)
        {
            const auto m = meta.getMessage();
            auto kind = Event::other;
            if (m.isNoteOn()) kind = Event::on;
            else if (m.isNoteOff()) kind = Event::off;
            else if (m.isAllNotesOff()) kind = Event::allOff;
            events.push_back ({ now + meta.samplePosition, kind, m.isNoteOnOrOff() ? m.getNoteNumber() : 0,
                                m.isNoteOnOrOff() ? (int) m.getVelocity() : 0 });
        }
    }
};

inline std::vector<Event> only (const std::vector<Event>& events, Event::Kind kind)
{
    std::vector<Event> out;
    for (auto& e : events)
        if (e.kind == kind)
            out.push_back (e);
    return out;
}

inline std::vector<juce::int64> times (const std::vector<Event>& events)
{
    std::vector<juce::int64> out;
    for (auto& e : events)
        out.push_back (e.time);
    return out;
}

inline std::vector<int> notes (const std::vector<Event>& events)
{
    std::vector<int> out;
    for (auto& e : events)
        out.push_back (e.note);
    return out;
}

/** Every note-on is followed by its own note-off before the same note starts again, and nothing
    is left sounding at the end. Returns a description of the first fault, or "". */
inline std::string checkNotesBalanced (const std::vector<Event>& events)
{
    int sounding[128] = {};
    for (auto& e : events)
    {
        if (e.kind == Event::on && sounding[e.note]++ != 0)
            return "note " + std::to_string (e.note) + " started twice at " + std::to_string (e.time);
        if (e.kind == Event::off && sounding[e.note] > 0)
            --sounding[e.note];
    }
    for (int n = 0; n < 128; ++n)
        if (sounding[n] != 0)
            return "note " + std::to_string (n) + " never ended";
    return {};
}
} // namespace seqtest
