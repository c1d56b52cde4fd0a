/*
 * Drives a component by calling its mouse handlers directly with hand-built MouseEvents, with no
 * peer or real pointer involved, and takes snapshots of it. MouseDriver records the press
 * position, time and modifiers in press, so the drag and release events that follow carry the same
 * mouse-down origin the framework would give them.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
/** Delivers mouse callbacks straight to a component, at positions in its own coordinates: enough
    for components whose behaviour lives in their handlers, with or without a display. */
class MouseDriver
{
public:
    explicit MouseDriver (juce::Component& target) : component (target) {}

    void press (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        downPosition = p;
        downTime = juce::Time::getCurrentTime();
        // The modifiers of the press are reused for every drag event until the next press.
        buttons = mods;
        component.mouseDown (event (p, mods, false));
    }

    void dragTo (juce::Point<float> p) { component.mouseDrag (event (p, buttons, true)); }
    // The release carries no buttons, as the button is already up when mouseUp arrives.
    void release (juce::Point<float> p) { component.mouseUp (event (p, juce::ModifierKeys(), true)); }
    void move (juce::Point<float> p) { component.mouseMove (event (p, juce::ModifierKeys(), false)); }

    void drag (juce::Point<float> from, juce::Point<float> to, int steps = 8)
    {
        press (from);
        for (int i = 1; i <= steps; ++i)
            dragTo (from + (to - from) * ((float) i / (float) steps));
        release (to);
    }

private:
    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods, bool dragged) const
    {
        // Event and originating component are both the target, and the click count is 1.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &component, &component, juce::Time::getCurrentTime(), downPosition, downTime, 1,
                                 dragged);
    }

    juce::Component& component;
    juce::Point<float> downPosition;
    juce::Time downTime;
    juce::ModifierKeys buttons;
};

inline juce::Image snapshot (juce::Component& c)
{
    // Renders the component's whole local bounds, children included, at scale 1.
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

} // namespace testsupport
