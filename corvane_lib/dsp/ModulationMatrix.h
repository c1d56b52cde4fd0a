#pragma once

#include "ModulationMatrixState.h"
#include "Silence.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace corvane
{
/** The rendering half of the modulation matrix: keeps the rows that take part and turns the
    voice's source buffers into one buffer per destination, sample by sample.

    The buffers are indexed by sample position within the block being rendered (at most
    maxBlockSize samples). Row changes arrive under the processor's callback lock, which also
    guards rendering, so the audio thread never sees a half-changed row. */
class ModulationMatrix : public ModulationMatrixState::Listener
{
public:
    static constexpr int numDestinations = ModulationMatrixState::maxDestinations;
    static constexpr int maxBlockSize = 4096;
    static constexpr int numSources = 5;

    /** sourceTable points at numSources buffer pointers indexed by source (entry 0 stays null);
        it may be null until the voice supplies one. */
    ModulationMatrix (ModulationMatrixState& state, const float* const* sourceTable = nullptr);
    ~ModulationMatrix() override;

    void setSourceTable (const float* const* table) noexcept { sourceTable = table; }

    /** Adds every active, enabled row's amount × source into its destination over
        [startSample, endSample) and publishes the first value of the range. */
    void updateDestinationBuffers (int endSample, int startSample) noexcept;

    /** Zeroes the active rows' destinations over [startSample, endSample) and their published
        values: the voice does this before every sub-block. */
    void clearActiveDestinations (int startSample, int endSample) noexcept;
    /** Zeroes every destination buffer from fromSample on, and every published value (a voice
        stopping without tail: what it rendered before still applies to its block). */
    void clearAllDestinations (int fromSample = 0) noexcept;

    bool isDestinationActive (int dest) const noexcept
    {
        return dest > 0 && dest < numDestinations && destinationActive[(size_t) dest];
    }
    /** The destination's buffer, or null when it is not in use (its value is then 0). */
    const float* getDestinationBuffer (int dest) const noexcept
    {
        return isDestinationActive (dest) ? buffers.get() + (size_t) dest * maxBlockSize : nullptr;
    }
    float getValue (int dest, int sample) const noexcept
    {
        const auto* b = getDestinationBuffer (dest);
        return b != nullptr && sample >= 0 && sample < maxBlockSize ? b[sample] : 0.0f;
    }
    int getNumActiveRows() const noexcept { return activeRows.size(); }
    /** The destination's first n values are all 0. After the buffers were cleared whole and
        nothing was written since, that needs no look at the values. */
    bool staysAtZero (int dest, int numSamples) const noexcept
    {
        const auto* b = getDestinationBuffer (dest);
        return b == nullptr || writtenEnd == 0 || isSilent (b, std::min (numSamples, maxBlockSize));
    }
    /** Bit s is set when an active, enabled row reads source s: the values of any other source
        go nowhere. */
    unsigned sourcesRead() const noexcept;

    void rowUpdated (MatrixRow* row, bool changed) override;
    void rowEnabled (MatrixRow* row) override;

private:
    float* bufferFor (int dest) noexcept { return buffers.get() + (size_t) dest * maxBlockSize; }
    void activate (int dest) noexcept;
    void release (int dest) noexcept;

    juce::Array<MatrixRow*> activeRows;
    const float* const* sourceTable = nullptr;
    juce::HeapBlock<float> buffers;
    std::array<bool, numDestinations> destinationActive {};
    int rowCount = 0;
    /** End of the range written since the destinations were last cleared whole. */
    int writtenEnd = 0;
    ModulationMatrixState& state;

    JUCE_DECLARE_NON_COPYABLE (ModulationMatrix)
};

/** Per-sample modulation values of one destination over a block, reading 0 where the matrix is
    missing, the destination is unused or the block runs past the matrix's buffers. */
struct ModulationInput
{
    ModulationInput (const ModulationMatrix* matrix, int dest) noexcept
        : data (matrix != nullptr ? matrix->getDestinationBuffer (dest) : nullptr),
          length (data != nullptr ? ModulationMatrix::maxBlockSize : 0)
    {
    }

    bool isActive() const noexcept { return data != nullptr; }
    float operator[] (int i) const noexcept { return i < length ? data[i] : 0.0f; }

    /** The values at first … first + n − 1 (0 past the end, all 0 when inactive), copied so that
        a loop over them needs no bounds checks and can run as vector code. */
    void copyTo (float* out, int first, int n) const noexcept
    {
        if (n <= 0)
            return;
        const int inside = data != nullptr && first >= 0 ? std::max (0, std::min (n, length - first)) : 0;
        if (inside > 0)
            std::copy (data + first, data + first + inside, out);
        std::fill (out + inside, out + n, 0.0f);
    }

    const float* data;
    int length;
};

/** A destination of a matrix that may be missing: see ModulationMatrix::staysAtZero. */
inline bool staysAtZero (const ModulationMatrix* matrix, int dest, int numSamples) noexcept
{
    return matrix == nullptr || matrix->staysAtZero (dest, numSamples);
}

} // namespace corvane
