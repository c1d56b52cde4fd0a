#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The keyboard focus of the main window: the order Tab visits its controls in (column by
    column, panel by panel, each panel's rows from the left), the walk itself, which wraps round
    at either end, and the outline worn by the focused control while the keyboard is in use (a
    click moves the focus without one). */
class FocusWalk : private juce::FocusChangeListener
{
public:
    explicit FocusWalk (juce::Component& window);
    ~FocusWalk() override;

    /** Places the window's own controls in the walk; those inside them follow their rows. */
    void orderControls (std::vector<juce::Component*> controls);

    /** The controls Tab visits inside scope (the window or an overlay on it), in order. */
    std::vector<juce::Component*> order (juce::Component& scope) const;
    /** Moves the focus to the next or previous control inside scope. */
    void move (juce::Component& scope, bool forwards);

    /** A key went down: the focused control, however it got the focus, is now used from the
        keyboard and wears the outline. */
    void keyboardUsed();

    /** The control that wears the outline, or null. */
    juce::Component* getOutlinedControl() const;
    void paintOutline (juce::Graphics&) const;

private:
    void globalFocusChanged (juce::Component*) override;
    juce::Rectangle<float> outlineBounds (juce::Component& control) const;

    juce::Component& window;
    juce::Component::SafePointer<juce::Component> keyboardFocused;
    juce::Rectangle<int> outlineArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusWalk)
};
