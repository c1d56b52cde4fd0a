#include "ModulationMatrixState.h"

namespace corvane
{
namespace
{
juce::String rowAttribute (int row, const char* field)
{
    return "Row" + juce::String (row) + field;
}
} // namespace

ModulationMatrixState::ModulationMatrixState (juce::StringArray sources, juce::StringArray destinations)
    : sourceNames (std::move (sources)), destinationNames (std::move (destinations))
{
    for (int i = 0; i < numRows; ++i)
        rows[(size_t) i].index = i;
}

void ModulationMatrixState::setRow (int row, int source, int destination,
                                    const juce::String& sourceName, const juce::String& destinationName)
{
    auto& r = getRow (row);
    r.source = source;
    r.dest = destination;
    r.sourceName = sourceName;
    r.destName = destinationName;
    r.enabled = destination != 0;
    notify ([&r] (Listener& l) { l.rowUpdated (&r, true); });
}

void ModulationMatrixState::setDestinationForRow (int row, int destination, const juce::String& destinationName)
{
    auto& r = getRow (row);
    r.dest = destination;
    r.destName = destinationName;
    r.enabled = destination != 0;
    notify ([&r] (Listener& l) { l.rowUpdated (&r, true); });
}

void ModulationMatrixState::setRowEnabled (int row, bool shouldBeEnabled)
{
    auto& r = getRow (row);
    r.enabled = shouldBeEnabled;
    notify ([&r] (Listener& l) { l.rowEnabled (&r); });
}

void ModulationMatrixState::writeToXml (juce::XmlElement& parent) const
{
    auto* e = parent.createNewChildElement ("Matrix");
    for (int i = 0; i < numRows; ++i)
    {
        const auto& r = rows[(size_t) i];
        e->setAttribute (rowAttribute (i, "source"), r.source);
        e->setAttribute (rowAttribute (i, "sourceName"), r.sourceName);
        e->setAttribute (rowAttribute (i, "dest"), r.dest);
        e->setAttribute (rowAttribute (i, "destName"), r.destName);
        e->setAttribute (rowAttribute (i, "enabled"), (int) r.enabled);
        e->setAttribute (rowAttribute (i, "modAmt"), (double) r.modAmt);
        e->setAttribute (rowAttribute (i, "index"), r.index);
    }
}

void ModulationMatrixState::readFromXml (const juce::XmlElement* e)
{
    notify ([] (Listener& l) { l.beforeMatrixStateChanged(); });

    for (int i = 0; i < numRows; ++i)
    {
        auto& r = rows[(size_t) i];
        if (e != nullptr)
        {
            r.source = e->getIntAttribute (rowAttribute (i, "source"), r.source);
            r.sourceName = e->getStringAttribute (rowAttribute (i, "sourceName"), r.sourceName);
            r.dest = e->getIntAttribute (rowAttribute (i, "dest"), r.dest);
            r.destName = e->getStringAttribute (rowAttribute (i, "destName"), r.destName);
            r.enabled = e->getBoolAttribute (rowAttribute (i, "enabled"), r.enabled);
            r.modAmt = (float) e->getDoubleAttribute (rowAttribute (i, "modAmt"), r.modAmt);
        }
        else
        {
            r.dest = 0;
            r.destName = "---";
            r.enabled = false;
            r.modAmt = 1.0f;
        }
        r.index = i;
        notify ([&r] (Listener& l) { l.rowUpdated (&r, true); });
    }
}

} // namespace corvane
