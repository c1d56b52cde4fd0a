/*
 * Keeps the sixteen routing rows, the source and destination name lists and a table of the latest
 * modulation values. Edits and XML loads take the processor's callback lock (or a private one) and
 * report each row change to listeners in a fixed order: sourceEnabled, then rowUpdated, then
 * rowEnabled. Only after those calls does previousDestIndex take the new destination, so a
 * rowUpdated listener can still compare it with the old one. The value table is lock-free: one
 * relaxed atomic per destination index.
 */
#include "ModulationMatrixState.h"
#include "corvane_lib/util/Numbers.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvane
{
namespace
{
// Marks an empty source or destination slot; it matches the "---" defaults in MatrixRow.
const juce::String noneName ("---");

// Builds a flat attribute key, e.g. row 3 and "dest" give "Row3dest".
juce::String rowAttribute (int row, const char* key)
{
    return "Row" + juce::String (row) + key;
}
} // namespace

ModulationMatrixState::ModulationMatrixState (juce::StringArray sources, juce::StringArray destinations,
                                              juce::AudioProcessor* owner)
    : sourceNames (std::move (sources)), destinationNames (std::move (destinations)), processor (owner)
{
    // Each row carries its own slot number, which listeners receive along with the row pointer.
    for (int i = 0; i < numRows; ++i)
        rows[(size_t) i].rowIndex = i;
    for (auto& v : currentValues)
        v.store (0.0f, std::memory_order_relaxed);
}

void ModulationMatrixState::addListener (Listener* l)
{
    // Null is ignored and a listener already present is not added twice.
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void ModulationMatrixState::removeListener (Listener* l)
{
    listeners.removeAllInstancesOf (l);
}

const juce::CriticalSection& ModulationMatrixState::getLock() const noexcept
{
    return processor != nullptr ? processor->getCallbackLock() : fallbackLock;
}

bool ModulationMatrixState::isSourceInUse (int source) const noexcept
{
    // Index 0 means no source, so it never counts as in use.
    if (source <= 0)
        return false;
    for (const auto& r : rows)
        if (r.sourceIndex == source)
            return true;
    return false;
}

void ModulationMatrixState::setRow (int row, int source, int dest, const juce::String& sourceName,
                                    const juce::String& destName)
{
    // Out-of-range calls return before taking the lock or notifying anyone.
    if (row < 0 || row >= numRows || ! isValidSource (source) || ! isValidDestination (dest))
        return;

    const juce::ScopedLock sl (getLock());
    auto& r = rows[(size_t) row];

    // Both names real: the row is routed and switched on; destination "---": it is emptied; only
    // the source "---": the routing stays and only the names change.
    if (destName != noneName && sourceName != noneName)
    {
        r.enabled = true;
        r.sourceIndex = source;
        r.destIndex = dest;
    }
    else if (destName == noneName)
    {
        r.enabled = false;
        r.sourceIndex = 0;
        r.destIndex = 0;
    }

    r.rowIndex = row;
    r.sourceName = sourceName;
    r.destName = destName;

    // Checked after the assignment, so it reflects the row's new routing.
    const bool sourceInUse = isSourceInUse (source);
    notify ([&] (Listener& l) { l.sourceEnabled (source, sourceInUse, r.enabled); });
    notify ([&] (Listener& l) { l.rowUpdated (&r, true); });
    notify ([&] (Listener& l) { l.rowEnabled (&r); });
    r.previousDestIndex = r.destIndex;
}

void ModulationMatrixState::setDestinationForRow (int row, int dest, const juce::String& destName)
{
    if (row < 0 || row >= numRows || ! isValidDestination (dest))
        return;

    const juce::ScopedLock sl (getLock());
    auto& r = rows[(size_t) row];

    r.destIndex = dest;
    r.destName = destName;
    r.rowIndex = row;

    // Destination 0 switches the row off; a real destination switches it on only when a source is
    // set, otherwise the enabled flag is left as it was.
    if (dest == 0)
        r.enabled = false;
    else if (r.sourceIndex > 0)
        r.enabled = true;

    notify ([&] (Listener& l) { l.rowUpdated (&r, true); });
    notify ([&] (Listener& l) { l.rowEnabled (&r); });
    r.previousDestIndex = dest;
}

void ModulationMatrixState::setRowEnabled (int row, bool shouldBeEnabled)
{
    if (row < 0 || row >= numRows)
        return;

    const juce::ScopedLock sl (getLock());
    auto& r = rows[(size_t) row];
    r.enabled = shouldBeEnabled;
    notify ([&] (Listener& l) { l.rowEnabled (&r); });
}

std::unique_ptr<juce::XmlElement> ModulationMatrixState::getStateAsXml() const
{
    auto e = std::make_unique<juce::XmlElement> ("Matrix");
    for (int i = 0; i < numRows; ++i)
    {
        const auto& r = rows[(size_t) i];
        e->setAttribute (rowAttribute (i, "source"), r.sourceIndex);
        e->setAttribute (rowAttribute (i, "sourceName"), r.sourceName);
        e->setAttribute (rowAttribute (i, "dest"), r.destIndex);
        e->setAttribute (rowAttribute (i, "destName"), r.destName);
        e->setAttribute (rowAttribute (i, "enabled"), r.enabled ? 1 : 0);
        e->setAttribute (rowAttribute (i, "modAmt"), (double) r.modAmt);
        e->setAttribute (rowAttribute (i, "index"), r.rowIndex);
    }
    return e;
}

void ModulationMatrixState::writeToXml (juce::XmlElement& parent) const
{
    parent.addChildElement (getStateAsXml().release());
}

void ModulationMatrixState::readFromXml (const juce::XmlElement* e)
{
    const juce::ScopedLock sl (getLock());
    // Sent once, under the lock, before any row is reloaded.
    notify ([] (Listener& l) { l.beforeMatrixStateChanged(); });

    for (int i = 0; i < numRows; ++i)
    {
        auto& r = rows[(size_t) i];
        const auto oldDest = r.destIndex;

        if (e != nullptr)
        {
            // Each lookup falls back to the row's current value, so a missing attribute leaves
            // that field unchanged.
            r.sourceIndex = e->getIntAttribute (rowAttribute (i, "source"), r.sourceIndex);
            r.sourceName = e->getStringAttribute (rowAttribute (i, "sourceName"), r.sourceName);
            r.destIndex = e->getIntAttribute (rowAttribute (i, "dest"), r.destIndex);
            r.destName = e->getStringAttribute (rowAttribute (i, "destName"), r.destName);
            r.enabled = e->getBoolAttribute (rowAttribute (i, "enabled"), r.enabled);
            r.modAmt = (float) doubleAttribute (*e, rowAttribute (i, "modAmt"), r.modAmt);

            // A damaged or foreign document must not route to something that does not exist.
            if (! isValidSource (r.sourceIndex))
            {
                r.sourceIndex = 0;
                r.sourceName = noneName;
            }
            if (! isValidDestination (r.destIndex))
            {
                r.destIndex = 0;
                r.destName = noneName;
            }
            if (r.destIndex == 0)
                r.enabled = false;
            // A non-finite amount becomes 1; a finite one is clamped, e.g. 2.5 becomes 1 and -3
            // becomes -1.
            r.modAmt = std::isfinite (r.modAmt) ? juce::jlimit (-1.0f, 1.0f, r.modAmt) : 1.0f;
        }
        else
        {
            // Without an element only the destination side is reset; sourceIndex and sourceName
            // are kept.
            r.destIndex = 0;
            r.destName = noneName;
            r.enabled = false;
            r.modAmt = 1.0f;
        }

        r.rowIndex = i;
        // Reported as a change so that rendering follows the loaded routing, releasing the
        // destination the row had before.
        r.previousDestIndex = oldDest;
        notify ([&r] (Listener& l) { l.rowUpdated (&r, true); });
        r.previousDestIndex = r.destIndex;
    }
}

float ModulationMatrixState::getCurrentValue (int dest) const noexcept
{
    // Indices outside 0 to 149 read as 0 rather than failing.
    return dest >= 0 && dest < numCurrentValues ? currentValues[(size_t) dest].load (std::memory_order_relaxed) : 0.0f;
}

void ModulationMatrixState::setCurrentValue (int dest, float value) noexcept
{
    if (dest >= 0 && dest < numCurrentValues)
        currentValues[(size_t) dest].store (value, std::memory_order_relaxed);
}

} // namespace corvane
