#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
/** The framework's list box with three changes: it tracks the row under the mouse
    (hoveredRow, for the model to draw), a right-button press on a row calls rowRightClicked
    without selecting the row or telling the model, and rows show the model's tooltip.

    Every row is covered by a transparent catcher component that sees the mouse first; rows
    whose model supplies its own component keep the framework's handling. */
class ExoListBox : public juce::ListBox
{
public:
    explicit ExoListBox (const juce::String& name = {}, juce::ListBoxModel* model = nullptr);
    ~ExoListBox() override;

    /** Hides the framework's: the list box talks to the model through a forwarding model. */
    void setModel (juce::ListBoxModel* newModel);
    juce::ListBoxModel* getModel() const noexcept { return userModel; }

    /** Called for a right-button press on a row; nothing is selected. */
    virtual void rowRightClicked (int row);

    int hoveredRow = -1;

private:
    class RowCatcher;
    struct ForwardingModel;
    void setHoveredRow (int row);

    juce::ListBoxModel* userModel = nullptr;
    std::unique_ptr<ForwardingModel> forwarding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExoListBox)
};

} // namespace corvane
