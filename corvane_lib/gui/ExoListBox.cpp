/*
 * Puts a ForwardingModel between the framework list box and the caller's model. Each row the
 * caller's model gives no component of its own is covered by a transparent RowCatcher. The catcher
 * reports hover to setHoveredRow and sends right-button presses to rowRightClicked. It forwards
 * every other press, drag, release and double click to its parent component, in that parent's
 * coordinates. Every other model call passes through to userModel, with empty results when there
 * is none.
 */
#include "ExoListBox.h"

namespace corvane
{
/** Sits over a row's whole area and hands everything but the right button to the row. */
class ExoListBox::RowCatcher : public juce::Component,
                               public juce::TooltipClient
{
public:
    explicit RowCatcher (ExoListBox& o) : owner (o) {}

    // Stays -1 until refreshComponentForRow assigns the catcher a row.
    int row = -1;

    juce::String getTooltip() override
    {
        auto* m = owner.getModel();
        return m != nullptr ? m->getTooltipForRow (row) : juce::String();
    }

    void mouseEnter (const juce::MouseEvent&) override { owner.setHoveredRow (row); }
    void mouseExit (const juce::MouseEvent&) override
    {
        // Clears the hover only if it still names this row, so an enter already recorded for
        // another row is not undone.
        if (owner.hoveredRow == row)
            owner.setHoveredRow (-1);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        // Remembered for the whole gesture, so a right press's drag and release are not forwarded
        // either.
        rightGesture = e.mods.isPopupMenu();
        if (rightGesture)
            owner.rowRightClicked (row);
        else if (auto* rowComponent = getParentComponent())
            rowComponent->mouseDown (e.getEventRelativeTo (rowComponent));
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! rightGesture)
            if (auto* rowComponent = getParentComponent())
                rowComponent->mouseDrag (e.getEventRelativeTo (rowComponent));
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! rightGesture)
            if (auto* rowComponent = getParentComponent())
                rowComponent->mouseUp (e.getEventRelativeTo (rowComponent));
        // Reset on release so the next press starts fresh.
        rightGesture = false;
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (! e.mods.isPopupMenu())
            if (auto* rowComponent = getParentComponent())
                rowComponent->mouseDoubleClick (e.getEventRelativeTo (rowComponent));
    }

private:
    ExoListBox& owner;
    bool rightGesture = false;
};

struct ExoListBox::ForwardingModel : public juce::ListBoxModel
{
    explicit ForwardingModel (ExoListBox& o) : owner (o) {}

    juce::ListBoxModel* m() const { return owner.userModel; }

    int getNumRows() override { return m() != nullptr ? m()->getNumRows() : 0; }
    void paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected) override
    {
        if (m() != nullptr)
            m()->paintListBoxItem (row, g, w, h, selected);
    }
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override
    {
        // A catcher from an earlier call is not offered to the caller's model, which then sees
        // only components it could have made.
        auto* catcher = dynamic_cast<RowCatcher*> (existing);
        juce::Component* own = nullptr;
        if (m() != nullptr)
            own = m()->refreshComponentForRow (row, selected, catcher != nullptr ? nullptr : existing);
        if (own != nullptr)
        {
            // The caller's model supplied its own component, so any earlier catcher is dropped.
            // Deleting a null pointer does nothing.
            delete catcher;
            return own;
        }
        if (catcher == nullptr)
        {
            // Any earlier component that is not a catcher is replaced by a new catcher.
            delete existing;
            catcher = new RowCatcher (owner);
        }
        catcher->row = row;
        // The catcher covers the row, so it takes the model's cursor for that row.
        catcher->setMouseCursor (getMouseCursorForRow (row));
        return catcher;
    }
    juce::String getNameForRow (int row) override { return m() != nullptr ? m()->getNameForRow (row) : juce::String(); }
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override
    {
        if (m() != nullptr)
            m()->listBoxItemClicked (row, e);
    }
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override
    {
        if (m() != nullptr)
            m()->listBoxItemDoubleClicked (row, e);
    }
    void backgroundClicked (const juce::MouseEvent& e) override
    {
        if (m() != nullptr)
            m()->backgroundClicked (e);
    }
    void selectedRowsChanged (int last) override
    {
        if (m() != nullptr)
            m()->selectedRowsChanged (last);
    }
    void deleteKeyPressed (int last) override
    {
        if (m() != nullptr)
            m()->deleteKeyPressed (last);
    }
    void returnKeyPressed (int last) override
    {
        if (m() != nullptr)
            m()->returnKeyPressed (last);
    }
    void listWasScrolled() override
    {
        if (m() != nullptr)
            m()->listWasScrolled();
    }
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override
    {
        return m() != nullptr ? m()->getDragSourceDescription (rows) : juce::var();
    }
    juce::String getTooltipForRow (int row) override { return m() != nullptr ? m()->getTooltipForRow (row) : juce::String(); }
    juce::MouseCursor getMouseCursorForRow (int row) override
    {
        return m() != nullptr ? m()->getMouseCursorForRow (row) : juce::MouseCursor::NormalCursor;
    }

    ExoListBox& owner;
};

ExoListBox::ExoListBox (const juce::String& name, juce::ListBoxModel* model)
    : juce::ListBox (name, nullptr),
      forwarding (std::make_unique<ForwardingModel> (*this))
{
    // setModel here resolves to this class's version, so the caller's model is wrapped from the
    // start.
    setRowHeight (22);
    setOutlineThickness (0);
    setModel (model);
}

ExoListBox::~ExoListBox()
{
    // Detaches the forwarder from the base before members, including the forwarder, are destroyed.
    juce::ListBox::setModel (nullptr);
}

void ExoListBox::setModel (juce::ListBoxModel* newModel)
{
    userModel = newModel;
    // Clears first so the framework sees a model change even though the forwarder object stays the
    // same.
    juce::ListBox::setModel (nullptr);
    juce::ListBox::setModel (forwarding.get());
}

// Does nothing here, so a right press on a row is simply swallowed.
void ExoListBox::rowRightClicked (int) {}

void ExoListBox::setHoveredRow (int row)
{
    // Repaints only on a change: the old row and the new one, skipping -1.
    if (hoveredRow == row)
        return;
    const auto previous = hoveredRow;
    hoveredRow = row;
    if (previous >= 0)
        repaintRow (previous);
    if (row >= 0)
        repaintRow (row);
}

} // namespace corvane
