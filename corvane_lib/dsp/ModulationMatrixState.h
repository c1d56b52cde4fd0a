#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace corvane
{
/** One routing of the modulation matrix: a source to a destination with an amount. */
struct MatrixRow
{
    int source = 0;
    juce::String sourceName { "---" };
    int dest = 0;
    juce::String destName { "---" };
    bool enabled = false;
    float modAmt = 1.0f;
    int index = 0;
};

/** The routings that presets save and the editor edits: source and destination names and
    sixteen rows. */
class ModulationMatrixState
{
public:
    static constexpr int numRows = 16;
    static constexpr int rowsPerSource = 4;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void rowUpdated (MatrixRow*, bool /*changed*/) {}
        virtual void sourceEnabled (int /*source*/, bool /*sourceInUse*/, bool /*rowEnabled*/) {}
        virtual void matrixStateChanged (bool) {}
        virtual void beforeMatrixStateChanged() {}
        virtual void rowEnabled (MatrixRow*) {}
    };

    ModulationMatrixState (juce::StringArray sources, juce::StringArray destinations);

    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeAllInstancesOf (l); }

    MatrixRow& getRow (int i) { return rows[(size_t) juce::jlimit (0, numRows - 1, i)]; }
    const MatrixRow& getRow (int i) const { return rows[(size_t) juce::jlimit (0, numRows - 1, i)]; }

    /** Routes a row; listeners are told the row was updated. */
    void setRow (int row, int source, int destination, const juce::String& sourceName, const juce::String& destinationName);
    /** Points a row at another destination, keeping its source. */
    void setDestinationForRow (int row, int destination, const juce::String& destinationName);
    void setRowEnabled (int row, bool shouldBeEnabled);

    /** Adds the "Matrix" element to a state document. */
    void writeToXml (juce::XmlElement& parent) const;
    /** Applies a state document's "Matrix" element; without one every routing is cleared. */
    void readFromXml (const juce::XmlElement* matrixElement);

    juce::StringArray sourceNames;
    juce::StringArray destinationNames;

private:
    template <typename Callback>
    void notify (Callback&& callback)
    {
        for (int i = listeners.size(); --i >= 0;)
            callback (*listeners.getUnchecked (i));
    }

    std::array<MatrixRow, numRows> rows;
    juce::Array<Listener*> listeners;
};

} // namespace corvane
