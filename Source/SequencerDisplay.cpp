/*
 * Draws and edits the note grid over the shared sequence without keeping notes of its own: paint
 * works from a copy of the steps, and every edit calls the sequence's add, update or delete under
 * its lock and then tells the listeners. A press picks one gesture for the whole drag: a
 * popup-menu click deletes, a grab at a note's right edge resizes it, a press on a note moves it,
 * and a press on an empty cell adds a note and then paints more along the drag. Cell size is
 * recomputed in resized, and editing stays off whenever that size is zero or the owner disables
 * it.
 */
#include "SequencerDisplay.h"

#include "corvane_lib/parameters/PluginState.h"

namespace
{
// A press must travel this far before it counts as a drag, so a click never nudges a note.
constexpr int dragThreshold = 3;

juce::String rowLabel (int row)
{
    // Rows count semitones downward: row 0 is "+12", row 12 is "0" and row 24 is "-12"; only
    // positive values get an explicit plus sign.
    const int semitones = 12 - row;
    return semitones > 0 ? "+" + juce::String (semitones) : juce::String (semitones);
}

int floorDiv (int a, int b)
{
    // Rounds toward negative infinity, so a point just left of or above the grid, e.g. -1 with
    // 50-pixel cells, lands in cell -1 and not 0.
    return (int) std::floor ((double) a / (double) b);
}
} // namespace

SequencerDisplay::SequencerDisplay (corvane::PluginState& s, corvane::SequencerSteps& seq)
    : state (s), sequence (seq)
{
    // Not opaque, since paint leaves the cells unfilled.
    setOpaque (false);
}

juce::Colour SequencerDisplay::accentOf (const juce::Component& c)
{
    // Uses the accent colour when the component or its look and feel defines one; otherwise falls
    // back to defaultAccent.
    if (c.isColourSpecified ((int) accentColourId) || c.getLookAndFeel().isColourSpecified ((int) accentColourId))
        return c.findColour ((int) accentColourId);
    return juce::Colour (defaultAccent);
}

void SequencerDisplay::setEditingEnabled (bool shouldEdit)
{
    editingEnabled = shouldEdit;
    // Disabling drops any gesture in progress so a drag cannot continue across the animation.
    if (! shouldEdit)
        cancelEdit();
}

void SequencerDisplay::cancelEdit()
{
    // Resets every gesture marker; mouseDown calls this first so each press starts with no
    // gesture.
    resizeIndex = moveIndex = moveRow = moveColumn = -1;
    drawing = false;
    pressedOnGrid = false;
}

bool SequencerDisplay::canEdit() const noexcept
{
    // A zero cell size, before the first layout or when the component is narrower than 16 or
    // shorter than 25 pixels, blocks every edit.
    return editingEnabled && cellWidth > 0 && cellHeight > 0;
}

void SequencerDisplay::resized()
{
    // Integer division leaves any remainder unused at the right and bottom, e.g. a width of 830
    // gives 51-pixel cells and 14 spare pixels.
    cellWidth = getWidth() / columns;
    cellHeight = getHeight() / rows;
}

juce::Point<int> SequencerDisplay::getCellCentre (int column, int row) const
{
    return { origin + column * cellWidth + cellWidth / 2, origin + row * cellHeight + cellHeight / 2 };
}

int SequencerDisplay::getRightEdge (int column, float length) const
{
    // Lengths are in cells, so a 1.5-long note at column 2 with 50-pixel cells ends at x 175.
    return origin + column * cellWidth + (int) (length * (float) cellWidth);
}

SequencerDisplay::Cell SequencerDisplay::cellAt (juce::Point<int> p) const
{
    Cell c;
    // Before layout the cell stays at -1 and outside; points beyond the grid get real but
    // out-of-range indices.
    if (cellWidth <= 0 || cellHeight <= 0)
        return c;
    c.column = floorDiv (p.x - origin, cellWidth);
    c.row = floorDiv (p.y - origin, cellHeight);
    c.inside = juce::isPositiveAndBelow (c.column, columns) && juce::isPositiveAndBelow (c.row, rows);
    return c;
}

int SequencerDisplay::noteCovering (int column, int row) const
{
    for (int i = 0; i < sequence.steps.size(); ++i)
    {
        const auto* s = sequence.steps.getUnchecked (i);
        // A note covers the cells from its start to the cell holding its end; the small epsilon
        // keeps an exact length from spilling over, e.g. at column 3 length 2 covers 3 and 4 while
        // 2.1 also covers 5. The first match wins.
        const int last = s->column + (int) (s->length - 0.0001f);
        if (s->row == row && column >= s->column && column <= last)
            return i;
    }
    return -1;
}

int SequencerDisplay::noteEdgeAt (juce::Point<int> p) const
{
    const auto row = cellAt (p).row;
    for (int i = 0; i < sequence.steps.size(); ++i)
    {
        const auto* s = sequence.steps.getUnchecked (i);
        const int edge = getRightEdge (s->column, s->length);
        // The grab zone is the resizeZone pixels left of the edge, both ends inclusive; only the
        // row is matched, and the first matching note wins.
        if (s->row == row && p.x >= edge - resizeZone && p.x <= edge)
            return i;
    }
    return -1;
}

//==============================================================================
void SequencerDisplay::paint (juce::Graphics& g)
{
    // Nothing is drawn before layout.
    if (cellWidth <= 0 || cellHeight <= 0)
        return;

    const auto accent = accentOf (*this);
    const int w = columns * cellWidth;
    const int h = rows * cellHeight;
    const auto grey = juce::Colours::grey;
    const auto darkGrey = juce::Colours::darkgrey;

    g.setColour (grey);
    g.drawRect (origin, origin, w, h, 1);

    // Shade the top, the root octave and the bottom so the ear's landmarks stand out.
    g.setColour (darkGrey.withAlpha ((juce::uint8) 0x66));
    for (auto r : { 0, 12, 24 })
        g.fillRect (origin, origin + r * cellHeight, w, cellHeight);

    g.setFont (20.0f);
    // Each row draws the line under it and its semitone label, right-aligned in the row's left 48
    // pixels.
    for (int i = 1; i <= rows; ++i)
    {
        g.setColour (grey);
        g.fillRect (origin, origin + i * cellHeight, w, 1);
        g.drawText (rowLabel (i - 1), origin + 2, origin + (i - 1) * cellHeight + (cellHeight - 20) / 2, 46, 20,
                    juce::Justification::centredRight, false);
    }

    // A relaxed atomic load is enough here, since the value only chooses which column to
    // highlight.
    const int running = state.displayedSequencerStep.load (std::memory_order_relaxed);
    g.setColour (grey);
    g.fillRect (origin, origin, 1, h);
    for (int c = 0; c < columns; ++c)
    {
        if (c > 0)
        {
            // Every fourth column line uses a darker accent to mark groups of four.
            const auto line = c % 4 == 0 ? accent.withMultipliedBrightness (0.8333f) : grey;
            g.setColour (line);
            g.fillRect (origin + c * cellWidth, origin, 1, h);
        }
        if (c == running)
        {
            g.setColour (accent.withMultipliedAlpha (0.25f));
            g.fillRect (origin + c * cellWidth, origin, cellWidth, h);
        }
    }

    for (const auto& s : sequence.getStepsCopy())
    {
        const int x = origin + s.column * cellWidth;
        const int y = origin + s.row * cellHeight;
        // Width follows length in cells, e.g. 0.5 on 50-pixel cells is 25 pixels.
        const int len = (int) ((float) cellWidth * s.length);
        g.setColour (accent);
        g.fillRect (x + 1, y + 1, len - 1, cellHeight - 2);
        g.setColour (darkGrey);
        g.drawRect (x, y, len, cellHeight, 1);
    }

    // Columns past the sequence's step count are dimmed; the count is clamped to the grid, so 16
    // or more dims nothing.
    const int numSteps = juce::jlimit (0, columns, sequence.numSteps.load());
    if (numSteps < columns)
    {
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect (origin + numSteps * cellWidth, origin, (columns - numSteps) * cellWidth, h);
    }
}

void SequencerDisplay::runningStepChanged (int oldStep, int newStep)
{
    if (cellWidth <= 0)
        return;
    // Only the old and new columns are repainted, one pixel wider and taller to take in their
    // border lines; values outside the grid, such as -1, are skipped.
    for (auto c : { oldStep, newStep })
        if (juce::isPositiveAndBelow (c, columns))
            repaint (origin + c * cellWidth, origin, cellWidth + 1, rows * cellHeight + 1);
}

//==============================================================================
void SequencerDisplay::mouseMove (const juce::MouseEvent& e)
{
    auto cursor = juce::MouseCursor::NormalCursor;
    if (canEdit())
    {
        // The lock keeps the steps still while the edge and cover lookups run.
        const juce::ScopedLock sl (sequence.lock);
        const auto cell = cellAt (e.getPosition());
        // The edge is checked before the cover, in the same order mouseDown picks a resize over a
        // move.
        if (noteEdgeAt (e.getPosition()) >= 0)
            cursor = juce::MouseCursor::RightEdgeResizeCursor;
        else if (cell.inside && noteCovering (cell.column, cell.row) >= 0)
            // The framework's hand cursor is decoded from a GIF its own decoder reads out of
            // bounds; the move cursor is the system's.
            cursor = juce::MouseCursor::UpDownLeftRightResizeCursor;
    }
    setMouseCursor (cursor);
}

void SequencerDisplay::mouseDown (const juce::MouseEvent& e)
{
    cancelEdit();
    if (! canEdit())
        return;

    pressedOnGrid = true;
    const auto cell = cellAt (e.getPosition());
    // lastX is where the running delta of a resize starts.
    lastX = e.x;
    bool edited = false;

    // A popup-menu click deletes the note under the press, if there is one.
    if (e.mods.isPopupMenu())
    {
        if (cell.inside)
        {
            const juce::ScopedLock sl (sequence.lock);
            const auto index = noteCovering (cell.column, cell.row);
            if (index >= 0)
            {
                sequence.deleteStep (index);
                edited = true;
            }
        }
    }
    else
    {
        const juce::ScopedLock sl (sequence.lock);
        // The resize check comes first, so a press in a note's grab zone resizes it instead of
        // moving it.
        resizeIndex = noteEdgeAt (e.getPosition());
        if (resizeIndex < 0 && cell.inside)
        {
            const auto index = noteCovering (cell.column, cell.row);
            if (index >= 0)
            {
                moveIndex = index;
                moveRow = cell.row;
                moveColumn = cell.column;
            }
            else if (sequence.addStep (cell.column, cell.row, newNoteLength, false))
            {
                // Drawing starts only when addStep accepted the note; new notes take the length of
                // the last resize.
                drawing = true;
                lastDrawn = cell;
                edited = true;
            }
        }
    }

    if (edited)
    {
        repaint();
        notifyChanged();
    }
}

void SequencerDisplay::mouseDrag (const juce::MouseEvent& e)
{
    // Needs a press that started here with editing on; movements under dragThreshold pixels are
    // ignored.
    if (! canEdit() || ! pressedOnGrid || e.getDistanceFromDragStart() < dragThreshold)
        return;

    // The pointer may leave the component; every edit is taken at the nearest point inside.
    const int gridRight = origin + columns * cellWidth;
    const auto inside = juce::Point<int> (juce::jlimit (origin, gridRight - 1, e.x),
                                          juce::jlimit (origin, origin + rows * cellHeight - 1, e.y));
    const auto cell = cellAt (inside);

    if (e.mods.isPopupMenu())
    {
        // A delete-drag does nothing while the pointer is outside the grid.
        if (drawing || ! cellAt (e.getPosition()).inside)
            return;
        const juce::ScopedLock sl (sequence.lock);
        const auto index = noteCovering (cell.column, cell.row);
        if (index >= 0)
        {
            sequence.deleteStep (index);
            repaint();
            notifyChanged();
        }
        return;
    }

    if (resizeIndex >= 0)
    {
        // Resize uses the raw x clamped to the grid, right edge included, so a note can reach the
        // end of the last column.
        const int x = juce::jlimit (origin, gridRight, e.x);
        {
            const juce::ScopedLock sl (sequence.lock);
            // The sequence may have shrunk since the press; a stale index ends the gesture.
            if (! juce::isPositiveAndBelow (resizeIndex, sequence.steps.size()))
                return cancelEdit();
            const auto& s = *sequence.steps.getUnchecked (resizeIndex);
            // Length changes by the pixels moved since the last drag event, counted in cells: 25
            // pixels right on 50-pixel cells adds 0.5, clamped to 0.2..16.
            const auto length = juce::jlimit (minLength, maxLength,
                                              s.length - (float) (lastX - x) / (float) cellWidth);
            sequence.updateStep (resizeIndex, s.column, s.row, length);
            // The resized length becomes the length of notes added later.
            newNoteLength = length;
        }
        lastX = x;
        repaint();
        notifyChanged();
        return;
    }

    if (drawing)
    {
        paintRun (lastDrawn, cell);
        lastDrawn = cell;
        return;
    }

    // A move happens only when the pointer enters another cell.
    if (moveIndex >= 0 && (cell.column != moveColumn || cell.row != moveRow))
    {
        corvane::SequencerStep moved;
        {
            const juce::ScopedLock sl (sequence.lock);
            if (! juce::isPositiveAndBelow (moveIndex, sequence.steps.size()))
                return cancelEdit();
            const auto& s = *sequence.steps.getUnchecked (moveIndex);
            // The note keeps the offset between its start and the point where it was picked up.
            const int column = juce::jlimit (0, columns - 1, s.column + cell.column - moveColumn);
            sequence.updateStep (moveIndex, column, cell.row, s.length);
            // Copied under the lock, so the listeners get a value that no later edit can change.
            moved = s;
        }
        moveColumn = cell.column;
        moveRow = cell.row;
        repaint();
        notifyMoved (&moved, e);
        notifyChanged();
    }
}

void SequencerDisplay::mouseUp (const juce::MouseEvent&)
{
    cancelEdit();
}

void SequencerDisplay::paintRun (Cell from, Cell to)
{
    // Fills the cells on a line from the last drawn cell to the current one, so a fast drag leaves
    // no gaps; e.g. (0,0) to (3,1) takes three steps and adds (1,0), (2,1), (3,1), skipping the
    // start and any covered cell.
    const int stepsNeeded = juce::jmax (std::abs (to.column - from.column), std::abs (to.row - from.row));
    bool added = false;
    {
        const juce::ScopedLock sl (sequence.lock);
        for (int i = 1; i <= stepsNeeded; ++i)
        {
            const auto t = (float) i / (float) stepsNeeded;
            const int column = juce::roundToInt ((float) from.column + t * (float) (to.column - from.column));
            const int row = juce::roundToInt ((float) from.row + t * (float) (to.row - from.row));
            if (noteCovering (column, row) < 0)
                added = sequence.addStep (column, row, newNoteLength, false) || added;
        }
    }
    // Listeners hear once per run rather than once per cell.
    if (added)
    {
        repaint();
        notifyChanged();
    }
}

void SequencerDisplay::notifyChanged()
{
    // Walks the listeners backwards so one can remove itself during the call.
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->changed();
}

void SequencerDisplay::notifyMoved (corvane::SequencerStep* step, const juce::MouseEvent& e)
{
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->stepMoved (step, e);
}
