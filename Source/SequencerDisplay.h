#pragma once

#include "corvane_lib/sequencer/SequencerSteps.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane { class PluginState; }

/** The note grid: 16 steps by 25 rows, edited with the mouse. It keeps no notes of its own;
    every paint and every edit goes to the plug-in state's sequence under its lock. */
class SequencerDisplay : public juce::Component
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void changed() {}
        virtual void stepMoved (corvane::SequencerStep*, const juce::MouseEvent&) {}
    };

    static constexpr int columns = 16;
    static constexpr int rows = 25;
    static constexpr float minLength = 0.2f;
    static constexpr float maxLength = 16.0f;
    /** Width of the grab zone left of a note's right edge. */
    static constexpr int resizeZone = 8;
    /** Accent fallback when the look and feel has none. */
    static constexpr juce::uint32 accentColourId = 0xd56d;
    static constexpr juce::uint32 defaultAccent = 0xffebd351;

    SequencerDisplay (corvane::PluginState& state, corvane::SequencerSteps& sequence);

    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeAllInstancesOf (l); }

    /** Off while the panel folds or unfolds: a grid in motion has no stable cells to hit. */
    void setEditingEnabled (bool shouldEdit);
    bool isEditingEnabled() const noexcept { return editingEnabled; }
    /** Drops a drag in progress (the sequence was replaced under it). */
    void cancelEdit();

    float getNewNoteLength() const noexcept { return newNoteLength; }
    int getCellWidth() const noexcept { return cellWidth; }
    int getCellHeight() const noexcept { return cellHeight; }
    /** The centre of a cell in this component's coordinates. */
    juce::Point<int> getCellCentre (int column, int row) const;
    /** The x of a note's right edge. */
    int getRightEdge (int column, float length) const;

    /** Tells the listeners that the notes changed. */
    void notifyChanged();

    /** Repaints the two columns whose highlight moved. */
    void runningStepChanged (int oldStep, int newStep);

    /** Fills rectangle of a note, as painted. */
    static juce::Colour accentOf (const juce::Component& c);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    struct Cell { int column = -1, row = -1; bool inside = false; };

    Cell cellAt (juce::Point<int> p) const;
    /** Index of the note covering the cell, or -1. Call under the sequence's lock. */
    int noteCovering (int column, int row) const;
    /** Index of the note whose right-edge grab zone holds p, or -1. Under the lock. */
    int noteEdgeAt (juce::Point<int> p) const;
    bool canEdit() const noexcept;
    void paintRun (Cell from, Cell to);
    void notifyMoved (corvane::SequencerStep* step, const juce::MouseEvent& e);

    corvane::PluginState& state;
    corvane::SequencerSteps& sequence;
    juce::Array<Listener*> listeners;

    int origin = 0;
    int cellWidth = 0, cellHeight = 0;
    float newNoteLength = 1.0f;
    int resizeIndex = -1, moveIndex = -1, moveRow = -1, moveColumn = -1;
    bool drawing = false;
    bool pressedOnGrid = false;
    int lastX = 0;
    Cell lastDrawn;
    bool editingEnabled = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerDisplay)
};
