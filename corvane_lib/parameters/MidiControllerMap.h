#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace corvane
{
class ExoAudioParameter;

/** MIDI learn: which controller moves which parameter. One controller moves at most one
    parameter and a parameter answers to at most one controller. The editor arms a parameter;
    the audio thread assigns it the next learnable controller it sees and from then on turns
    that controller's values into parameter changes, reading only atomics. */
class MidiControllerMap
{
public:
    static constexpr int numControllers = 128;
    /** Tag of the element presets and host states keep the assignments in. */
    static constexpr const char* tagName = "MIDI_MAP";

    /** Bank select (0), the sustain pedal (64) and the channel-mode messages (120 and up) keep
        their own meaning in every setup, so they are never learnt. */
    static bool isLearnable (int controller) noexcept;

    MidiControllerMap() = default;

    struct Assignment
    {
        int controller;
        ExoAudioParameter* parameter;
    };

    //== message thread =======================================================
    /** Waits for the next controller on behalf of p; asking again for the armed one disarms.
        Arming another replaces the one waiting. */
    void arm (ExoAudioParameter& p);
    /** Removes p's controller; also stops waiting for one on its behalf. */
    void forget (ExoAudioParameter& p);
    /** Gives the controller to p, taking it from whichever parameter had it. False (and no
        change) for a controller that is not learnable. */
    bool assign (int controller, ExoAudioParameter& p);

    ExoAudioParameter* getParameterFor (int controller) const noexcept;
    /** In controller order. */
    std::vector<Assignment> getAssignments() const;
    /** Grows with every assignment made or removed, from any thread. */
    int getAssignmentChanges() const noexcept { return assignmentChanges.load(); }

    //== audio thread =========================================================
    /** Learns and applies the block's controller messages, on any channel. Allocates nothing
        and never waits for the editor; the parameter changes take the path host automation
        takes. */
    void handleMidi (const juce::MidiBuffer& midi) noexcept;

    //== documents ============================================================
    /** <MIDI_MAP><CC number="74" parameter="filCut"/>…</MIDI_MAP>. */
    std::unique_ptr<juce::XmlElement> createXml() const;
    /** Replaces the map with the element's assignments; entries naming an unknown parameter or
        an unlearnable controller are skipped. */
    void readXml (const juce::XmlElement& element, const juce::Array<ExoAudioParameter*>& parameters);

private:
    void learn (int controller) noexcept;
    void assignUnderLock (int controller, ExoAudioParameter& p) noexcept;
    void releaseUnderLock (int controller) noexcept;
    void disarmUnderLock() noexcept;
    static void moveParameter (ExoAudioParameter& p, int midiValue) noexcept;

    std::array<std::atomic<ExoAudioParameter*>, numControllers> controllers {};
    std::atomic<ExoAudioParameter*> armed { nullptr };
    std::atomic<int> assignmentChanges { 0 };
    /** Serialises changes of the map. The audio thread only ever tries it: when the editor is
        changing the map, the armed parameter learns from the next controller instead. */
    juce::SpinLock editLock;

    JUCE_DECLARE_NON_COPYABLE (MidiControllerMap)
};

} // namespace corvane
