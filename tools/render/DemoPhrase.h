#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace demo
{
/** Two bars of 808 in beats: fresh notes, a held note with a legato slide up and the return to
    the held key, a wheel bend, soft and hard velocities. The renderer's demo and the factory
    presets' headroom check play the same phrase. */
inline juce::MidiMessageSequence phraseInBeats()
{
    juce::MidiMessageSequence s;
    auto note = [&s] (double start, double length, int number, int velocity)
    {
        s.addEvent (juce::MidiMessage::noteOn (1, number, (juce::uint8) velocity), start);
        s.addEvent (juce::MidiMessage::noteOff (1, number), start + length);
    };

    note (0.0, 0.75, 36, 120);  // C1
    note (1.0, 0.5, 36, 90);
    note (1.75, 1.0, 43, 110);  // G1, then a legato slide to C2 and back
    note (2.25, 0.25, 48, 110);
    note (3.0, 0.5, 39, 100);   // D#1
    note (4.0, 1.5, 34, 127);   // A#0 with a wheel dip
    s.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 4.0);
    s.addEvent (juce::MidiMessage::pitchWheel (1, 6000), 4.75);
    s.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 5.25);
    note (6.0, 0.5, 36, 64);
    note (6.5, 0.25, 36, 96);
    note (7.0, 0.75, 31, 127);  // G0
    s.updateMatchedPairs();
    s.sort();
    return s;
}

/** The same events with their times in seconds at a tempo. */
inline juce::MidiMessageSequence inSeconds (const juce::MidiMessageSequence& beats, double bpm)
{
    juce::MidiMessageSequence s (beats);
    for (int i = 0; i < s.getNumEvents(); ++i)
        s.getEventPointer (i)->message.setTimeStamp (beats.getEventTime (i) * 60.0 / bpm);
    return s;
}
} // namespace demo
