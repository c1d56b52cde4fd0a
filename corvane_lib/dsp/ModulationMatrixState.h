#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace juce { class AudioProcessor; }

namespace corvane
{
/** One routing of the modulation matrix: a source to a destination with an amount. */
struct MatrixRow
{
    bool enabled = false;
    juce::String sourceName { "---" };
    juce::String destName { "---" };
    int sourceIndex = 0;
    int destIndex = 0;
    int rowIndex = 0;
    /** Written by the amount control without the lock; read once per sub-block. */
    float modAmt = 1.0f;
    /** The destination the rendering side last saw for this row; not saved. */
    int previousDestIndex = 0;
};

/** The routings that presets save and the editor edits: source and destination names, sixteen
    rows and the latest modulation value of every destination. Rows change only under the
    processor's callback lock, so the audio thread never sees half a change. */
class ModulationMatrixState
{
public:
    static constexpr int numRows = 16;
    static constexpr int rowsPerSource = 4;
    /** Destination indices stay below this; rendering keeps one buffer per index. */
    static constexpr int maxDestinations = 130;
    static constexpr int numCurrentValues = 150;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void rowUpdated (MatrixRow*, bool /*changed*/) {}
        virtual void sourceEnabled (int /*source*/, bool /*sourceInUse*/, bool /*rowEnabled*/) {}
        virtual void matrixStateChanged (bool) {}
        virtual void beforeMatrixStateChanged() {}
        virtual void rowEnabled (MatrixRow*) {}
    };

    ModulationMatrixState (juce::StringArray sources, juce::StringArray destinations,
                           juce::AudioProcessor* owner = nullptr);

    void addListener (Listener* l);
    void removeListener (Listener* l);

    MatrixRow& getRow (int i) { return rows[(size_t) juce::jlimit (0, numRows - 1, i)]; }
    const MatrixRow& getRow (int i) const { return rows[(size_t) juce::jlimit (0, numRows - 1, i)]; }
    std::array<MatrixRow, numRows>& getRows() noexcept { return rows; }

    /** The first row owned by a source (1-based source index). */
    static int firstRowOfSource (int source) noexcept { return rowsPerSource * (source - 1); }

    /** Assigns a whole row. A destination name of "---" empties it; a source name of "---" with
        a real destination only renames. Calls with a row, source or destination outside the
        lists are ignored. */
    void setRow (int row, int source, int dest, const juce::String& sourceName, const juce::String& destName);
    /** Points a row at another destination (0 empties it); a row without source stays off. */
    void setDestinationForRow (int row, int dest, const juce::String& destName);
    /** Switches a row on or off without changing its routing. */
    void setRowEnabled (int row, bool shouldBeEnabled);

    /** A "Matrix" element with seven attributes per row; the caller owns it. */
    std::unique_ptr<juce::XmlElement> getStateAsXml() const;
    /** Adds getStateAsXml() to a state document. */
    void writeToXml (juce::XmlElement& parent) const;
    /** Applies a saved "Matrix" element; without one every destination is cleared and the
        sources stay. Indices outside the lists empty the row, amounts are kept within ±1. */
    void readFromXml (const juce::XmlElement* matrixElement);

    bool isValidSource (int source) const noexcept { return source >= 0 && source < sourceNames.size(); }
    bool isValidDestination (int dest) const noexcept
    {
        return dest >= 0 && dest < juce::jmin (maxDestinations, destinationNames.size());
    }

    float getCurrentValue (int dest) const noexcept;
    /** The value the audio thread publishes for a destination once per block, for displays to
        read on their own timers; null for an index outside the table. Lives as long as this. */
    const std::atomic<float>* getCurrentValueSource (int dest) const noexcept
    {
        return dest >= 0 && dest < numCurrentValues ? &currentValues[(size_t) dest] : nullptr;
    }
    void setCurrentValue (int dest, float value) noexcept;

    /** The processor's callback lock, or a private one while no processor is attached. */
    const juce::CriticalSection& getLock() const noexcept;

    juce::StringArray sourceNames;
    juce::StringArray destinationNames;
    juce::AudioProcessor* processor = nullptr;

private:
    template <typename Callback>
    void notify (Callback&& callback)
    {
        // Last registered first; a callback that removes listeners moves the loop to the new end.
        for (int i = listeners.size(); --i >= 0;)
        {
            i = juce::jmin (i, listeners.size() - 1);
            if (i < 0)
                break;
            callback (*listeners.getUnchecked (i));
        }
    }

    bool isSourceInUse (int source) const noexcept;

    std::array<MatrixRow, numRows> rows;
    std::array<std::atomic<float>, numCurrentValues> currentValues {};
    juce::Array<Listener*> listeners;
    juce::CriticalSection fallbackLock;
};

} // namespace corvane
