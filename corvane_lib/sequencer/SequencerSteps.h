#pragma once

#include "SequencerStep.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace corvane
{
/** The step pattern: its cells and settings, saved inside presets as "SeqPreset" and as ".seq"
    files of their own. Cells are changed on the message thread under lock; every change bumps
    revision so that the player can pick up a fresh copy without ever waiting for the lock. */
class SequencerSteps
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        /** A sequence was read (preset, host state or file). */
        virtual void stepsChanged() {}
    };

    /** More cells than any grid can show; a document that holds more is refused as damaged. */
    static constexpr int maxSteps = 1024;
    /** Gates longer than this many steps are shortened when a sequence is read. */
    static constexpr float maxLength = 16.0f;
    static constexpr int maxNameLength = 128;
    static constexpr const char* tagName = "SeqPreset";
    static constexpr const char* fileExtension = ".seq";

    SequencerSteps() { steps.ensureStorageAllocated (64); }

    /** Appends a cell (velocity 1.0). Refused once maxSteps cells exist. */
    bool addStep (int column, int row, float length, bool stepFlag);
    /** Removes the cell at that list index; an index outside the list does nothing. */
    void deleteStep (int index);
    void clearSteps();
    /** Moves or resizes the cell at that list index in place (length limited as when read);
        false for an index outside the list. */
    bool updateStep (int index, int column, int row, float length);

    /** A copy of the cells, taken under the lock (for editors and tests). */
    juce::Array<SequencerStep> getStepsCopy() const;
    int getNumStepsFilled() const;

    /** A new "SeqPreset" element, always written in format 2. */
    std::unique_ptr<juce::XmlElement> getStateAsXML() const;
    /** Reads a "SeqPreset" element. Null or another tag changes nothing and returns a failure; so
        does a damaged cell list or an unknown format version, so a bad sequence never half-replaces
        a good one. Listeners hear stepsChanged() after every successful read. */
    juce::Result setStateFromXML (const juce::XmlElement* element);

    /** Writes the sequence as an XML document. False when the file cannot be written. */
    bool saveSequence (const juce::File& file) const;
    /** Saves as "<name>.seq" inside folder (created when missing). The name is outside input: one
        that is empty, too long, or could reach outside the folder is refused. */
    juce::Result saveSequenceNamed (const juce::File& folder, const juce::String& name);
    /** The file a name stands for inside folder, or juce::File() when the name is refused. */
    static juce::File fileForName (const juce::File& folder, const juce::String& name);

    /** Reads a ".seq" file. Anything missing, unreadable or damaged leaves the sequence exactly as
        it was and says why. */
    juce::Result loadSequence (const juce::File& file);

    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeAllInstancesOf (l); }

    /** Bumped under lock after every change of the cells. */
    juce::uint32 getRevision() const noexcept { return revision.load (std::memory_order_acquire); }

    juce::OwnedArray<SequencerStep> steps;   // guarded by lock
    std::atomic<int> arpMode { 0 };
    std::atomic<int> numSteps { 16 };
    double speed = 0.0;
    juce::String name { "---" };
    std::atomic<bool> human { false };
    /** Format of the cell list last read or written. */
    mutable int version = 2;
    juce::CriticalSection lock;

private:
    void cellsChanged() noexcept { revision.fetch_add (1, std::memory_order_acq_rel); }

    juce::Array<Listener*> listeners;
    std::atomic<juce::uint32> revision { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerSteps)
};

} // namespace corvane
