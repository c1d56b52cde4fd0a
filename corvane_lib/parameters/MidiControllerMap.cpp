/*
 * Keeps the map as an array of atomic slots indexed by controller number, plus one atomic pointer
 * to the armed parameter. Message-thread edits and XML reads hold editLock and go through the
 * UnderLock helpers, which keep each parameter's midiController equal to its slot and raise
 * assignmentChanges. The audio thread reads the slots without locking and reaches the lock only
 * through learn's try-lock.
 */
#include "MidiControllerMap.h"

#include "ExoAudioParameter.h"

namespace corvane
{
bool MidiControllerMap::isLearnable (int controller) noexcept
{
    return controller >= 1 && controller <= 119 && controller != 64;
}

//==============================================================================
void MidiControllerMap::arm (ExoAudioParameter& p)
{
    const juce::SpinLock::ScopedLockType lock (editLock);
    // Read before disarming, so asking again for the parameter already armed leaves nothing armed.
    const auto wasArmed = armed.load() == &p;
    disarmUnderLock();
    if (! wasArmed)
    {
        p.awaitingController = true;
        armed.store (&p);
    }
}

void MidiControllerMap::disarmUnderLock() noexcept
{
    if (auto* previous = armed.exchange (nullptr))
        previous->awaitingController = false;
}

void MidiControllerMap::forget (ExoAudioParameter& p)
{
    const juce::SpinLock::ScopedLockType lock (editLock);
    if (armed.load() == &p)
        disarmUnderLock();
    // Scans every slot rather than trusting p.midiController; each slot emptied raises the change
    // count.
    for (int c = 0; c < numControllers; ++c)
        if (controllers[(size_t) c].load() == &p)
            releaseUnderLock (c);
    p.midiController = -1;
}

bool MidiControllerMap::assign (int controller, ExoAudioParameter& p)
{
    if (! isLearnable (controller))
        return false;

    const juce::SpinLock::ScopedLockType lock (editLock);
    assignUnderLock (controller, p);
    return true;
}

void MidiControllerMap::assignUnderLock (int controller, ExoAudioParameter& p) noexcept
{
    // Empties p's old slot first so that p answers to one controller; that store adds no count of
    // its own. Example: p on 74 given 71 ends with slot 74 empty, slot 71 holding p, the former
    // parameter of 71 at −1 and the count raised once, even if p already held 71.
    for (int c = 0; c < numControllers; ++c)
        if (c != controller && controllers[(size_t) c].load() == &p)
            controllers[(size_t) c].store (nullptr);

    if (auto* previous = controllers[(size_t) controller].exchange (&p); previous != nullptr && previous != &p)
        previous->midiController = -1;
    p.midiController = controller;
    ++assignmentChanges;
}

void MidiControllerMap::releaseUnderLock (int controller) noexcept
{
    if (auto* previous = controllers[(size_t) controller].exchange (nullptr))
    {
        previous->midiController = -1;
        ++assignmentChanges;
    }
}

ExoAudioParameter* MidiControllerMap::getParameterFor (int controller) const noexcept
{
    // Numbers outside 0…127, such as −1, give nullptr instead of indexing past the array.
    return juce::isPositiveAndBelow (controller, numControllers) ? controllers[(size_t) controller].load() : nullptr;
}

std::vector<MidiControllerMap::Assignment> MidiControllerMap::getAssignments() const
{
    std::vector<Assignment> result;
    for (int c = 0; c < numControllers; ++c)
        if (auto* p = getParameterFor (c))
            result.push_back ({ c, p });
    return result;
}

//==============================================================================
void MidiControllerMap::handleMidi (const juce::MidiBuffer& midi) noexcept
{
    // Raw bytes: building a juce::MidiMessage may allocate for long events.
    for (const auto event : midi)
    {
        // Keeps three-byte control-change messages only; the low nibble, the channel, is ignored.
        if (event.numBytes != 3 || (event.data[0] & 0xf0) != 0xb0)
            continue;

        const int controller = event.data[1];
        if (! isLearnable (controller))
            continue;

        // Learning runs before the lookup, so the message that teaches a controller also moves its
        // parameter in the same block.
        if (armed.load (std::memory_order_relaxed) != nullptr)
            learn (controller);

        if (auto* p = controllers[(size_t) controller].load (std::memory_order_acquire))
            moveParameter (*p, event.data[2]);
    }
}

void MidiControllerMap::learn (int controller) noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (editLock);
    if (! lock.isLocked())
        return;

    // The exchange makes the learn happen once; the waiting flag is cleared before the assignment.
    if (auto* p = armed.exchange (nullptr))
    {
        p->awaitingController = false;
        assignUnderLock (controller, *p);
    }
}

void MidiControllerMap::moveParameter (ExoAudioParameter& p, int midiValue) noexcept
{
    // Maps 0…127 onto 0…1 (64 gives about 0.504); an unchanged value is dropped so repeated
    // messages reach neither the parameter nor the host.
    const auto value = (float) juce::jlimit (0, 127, midiValue) / 127.0f;
    if (value == p.getValue())
        return;

    // Through the host-notifying path, so hosts record the move as automation.
    if (p.isHostParameter())
        p.setValueNotifyingHost (value);
    else
        p.setValue (value);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> MidiControllerMap::createXml() const
{
    auto element = std::make_unique<juce::XmlElement> (tagName);
    for (const auto& a : getAssignments())
    {
        auto* entry = element->createNewChildElement ("CC");
        entry->setAttribute ("number", a.controller);
        entry->setAttribute ("parameter", a.parameter->getID());
    }
    return element;
}

void MidiControllerMap::readXml (const juce::XmlElement& element, const juce::Array<ExoAudioParameter*>& parameters)
{
    const juce::SpinLock::ScopedLockType lock (editLock);
    // Releasing every slot first makes the element replace the map instead of merging into it.
    for (int c = 0; c < numControllers; ++c)
        releaseUnderLock (c);

    for (auto* entry : element.getChildWithTagNameIterator ("CC"))
    {
        // A missing number reads as −1 and is skipped. Repeated entries resolve through
        // assignUnderLock: when several parameters share an ID or a controller, the last one
        // listed keeps it.
        const auto controller = entry->getIntAttribute ("number", -1);
        const auto id = entry->getStringAttribute ("parameter");
        if (! isLearnable (controller))
            continue;
        for (auto* p : parameters)
            if (p->getID() == id)
                assignUnderLock (controller, *p);
    }
}

} // namespace corvane
