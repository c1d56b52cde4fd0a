/*
 * Listens to the modulation matrix state and keeps the list of rows that route a source to a
 * destination, plus one buffer of maxBlockSize samples per destination in a single heap block. Row
 * changes come through rowUpdated() and rowEnabled() under the state's lock; they add or drop rows
 * and activate or release destinations, zeroing their buffers. On the audio side
 * clearActiveDestinations() zeroes a sub-block, updateDestinationBuffers() adds amount × source
 * into it, and writtenEnd records how far writing has reached so clearAllDestinations() clears no
 * more than was written. The first value of each range is published to the state.
 */
#include "ModulationMatrix.h"

namespace corvane
{
ModulationMatrix::ModulationMatrix (ModulationMatrixState& s, const float* const* table)
    : sourceTable (table), buffers ((size_t) numDestinations * maxBlockSize, true),
      rowCount (ModulationMatrixState::numRows), state (s)
{
    // Room for every row, so routing changes never grow the list.
    activeRows.ensureStorageAllocated (rowCount);
    state.addListener (this);
}

ModulationMatrix::~ModulationMatrix()
{
    state.removeListener (this);
}

void ModulationMatrix::updateDestinationBuffers (int endSample, int startSample) noexcept
{
    startSample = juce::jlimit (0, maxBlockSize, startSample);
    // endSample is clamped to at least startSample, so n is never negative.
    endSample = juce::jlimit (startSample, maxBlockSize, endSample);
    const int n = endSample - startSample;
    // Extended even with no rows, so later clears still cover this range.
    writtenEnd = juce::jmax (writtenEnd, endSample);
    if (activeRows.isEmpty())
        return;

    for (auto* row : activeRows)
    {
        if (! row->enabled || sourceTable == nullptr)
            continue;

        const int s = row->sourceIndex;
        const int d = row->destIndex;
        // Index 0 is unset on both sides; out-of-range indices and missing source buffers are
        // skipped.
        if (s <= 0 || s >= numSources || d <= 0 || d >= numDestinations || sourceTable[s] == nullptr)
            continue;

        auto* dest = bufferFor (d);
        if (n > 0)
            juce::FloatVectorOperations::addWithMultiply (dest + startSample, sourceTable[s] + startSample,
                                                          row->modAmt, n);
        // Several rows may share a destination, so the value published after the last of them
        // includes every row's contribution; an empty range at the block's end reads the final
        // element instead.
        state.setCurrentValue (d, dest[startSample < maxBlockSize ? startSample : maxBlockSize - 1]);
    }
}

unsigned ModulationMatrix::sourcesRead() const noexcept
{
    unsigned read = 0;
    for (const auto* row : activeRows)
        if (row->enabled && row->sourceIndex >= 0 && row->sourceIndex < 32)
            read |= 1u << row->sourceIndex;
    return read;
}

void ModulationMatrix::clearActiveDestinations (int startSample, int endSample) noexcept
{
    startSample = juce::jlimit (0, maxBlockSize, startSample);
    endSample = juce::jlimit (startSample, maxBlockSize, endSample);

    for (auto* row : activeRows)
    {
        const int d = row->destIndex;
        if (d <= 0 || d >= numDestinations)
            continue;
        juce::FloatVectorOperations::clear (bufferFor (d) + startSample, endSample - startSample);
        state.setCurrentValue (d, 0.0f);
    }
}

void ModulationMatrix::clearAllDestinations (int fromSample) noexcept
{
    // Unused destinations are zero already (activate and release clear them), and the used ones
    // hold values only where blocks have written since the last clear.
    fromSample = juce::jlimit (0, maxBlockSize, fromSample);
    // Only active destinations hold values, and only up to writtenEnd, so nothing past it needs
    // clearing.
    if (writtenEnd > fromSample)
        for (int d = 1; d < numDestinations; ++d)
            if (destinationActive[(size_t) d])
                juce::FloatVectorOperations::clear (bufferFor (d) + fromSample, writtenEnd - fromSample);
    writtenEnd = juce::jmin (writtenEnd, fromSample);
    for (int d = 0; d < numDestinations; ++d)
        state.setCurrentValue (d, 0.0f);
}

void ModulationMatrix::activate (int dest) noexcept
{
    if (dest <= 0 || dest >= numDestinations)
        return;
    destinationActive[(size_t) dest] = true;
    juce::FloatVectorOperations::clear (bufferFor (dest), maxBlockSize);
}

void ModulationMatrix::release (int dest) noexcept
{
    if (dest < 0 || dest >= numDestinations || ! destinationActive[(size_t) dest])
        return;

    // The destination stays active while any row in the state still names it.
    if (dest > 0)
        for (const auto& r : state.getRows())
            if (r.destIndex == dest)
                return; // another row still writes it

    juce::FloatVectorOperations::clear (bufferFor (dest), maxBlockSize);
    destinationActive[(size_t) dest] = false;
    state.setCurrentValue (dest, 0.0f);
}

void ModulationMatrix::rowUpdated (MatrixRow* row, bool changed)
{
    if (! changed || row == nullptr)
        return;

    const juce::ScopedLock sl (state.getLock());
    const int d = row->destIndex;
    const int p = row->previousDestIndex;

    // A row takes part only with a source set and a destination in range; otherwise it is dropped
    // and its previous destination released.
    if (row->sourceIndex != 0 && d > 0 && d < numDestinations)
    {
        if (activeRows.contains (row))
        {
            // Already listed with the same destination: nothing to move.
            if (p == d)
                return;
            release (p);
            activate (d);
        }
        else
        {
            activeRows.add (row);
            if (p != d)
                release (p);
            activate (d);
        }
    }
    else
    {
        activeRows.removeAllInstancesOf (row);
        release (p);
    }
}

void ModulationMatrix::rowEnabled (MatrixRow* row)
{
    // Only disabling matters: the row's old contribution is wiped from the whole buffer.
    if (row == nullptr || row->enabled)
        return;

    const juce::ScopedLock sl (state.getLock());
    if (isDestinationActive (row->destIndex))
        juce::FloatVectorOperations::clear (bufferFor (row->destIndex), maxBlockSize);
}

} // namespace corvane
