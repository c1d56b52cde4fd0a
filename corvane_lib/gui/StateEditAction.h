#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace corvane
{
class PluginState;

/** One step of the editor's undo history: the parts of the state document an edit changed, as
    they were before and after it. Undo and redo put those parts back exactly, so the document
    reads the same as it did. A preset load keeps whole documents, embedded sample included. */
class StateEditAction : public juce::UndoableAction
{
public:
    /** The step from one document to another (both written without samples), or null when
        they do not differ. */
    static std::unique_ptr<StateEditAction> fromDifference (PluginState& state, const juce::XmlElement& before,
                                                            const juce::XmlElement& after);
    /** A step that applies whole documents, as a preset load does. */
    static std::unique_ptr<StateEditAction> wholeDocuments (PluginState& state, std::unique_ptr<juce::XmlElement> before,
                                                            std::unique_ptr<juce::XmlElement> after);

    /** The first perform of a step records what already happened; later ones redo it. */
    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

    const juce::XmlElement& getBefore() const noexcept { return *before; }
    const juce::XmlElement& getAfter() const noexcept { return *after; }

private:
    StateEditAction (PluginState& state, std::unique_ptr<juce::XmlElement> before,
                     std::unique_ptr<juce::XmlElement> after, bool whole);
    void apply (const juce::XmlElement& document);

    PluginState& state;
    std::unique_ptr<juce::XmlElement> before, after;
    const bool whole;
    bool done = false;
    int sizeInUnits = 0;
};

} // namespace corvane
