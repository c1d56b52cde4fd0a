/*
 * Turns arrow keys into edits of a focused slider or toggle. arrowDirection reduces a key to +1,
 * -1 or 0, and both public functions act only when that direction is nonzero and the control is
 * enabled. Before changing a value, each one tells the enclosing editor's EditHistory about the
 * input, so the change joins the undo history as the user's edit. Each returns true whenever it
 * claims the key, even when the value is already at its target.
 */
#include "ControlKeys.h"

#include "EditHistory.h"

#include <cmath>

namespace corvane::ControlKeys
{
namespace
{
/** +1 for up and right, -1 for down and left, 0 for any other key or a key with a command
    modifier (those belong to shortcuts). */
int arrowDirection (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isCtrlDown() || mods.isCommandDown() || mods.isAltDown())
        return 0;
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        return 1;
    if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        return -1;
    return 0;
}

double steppedValue (juce::Slider& slider, int direction, bool fine)
{
    const auto current = slider.getValue();
    // Steps in proportion-of-length space, so a skewed slider moves by an even share of its
    // travel. For example, at proportion 0.50 an up press gives 0.51 and shift gives 0.501,
    // clamped to 0..1.
    const auto proportion = juce::jlimit (0.0, 1.0, slider.valueToProportionOfLength (current)
                                                        + direction * (fine ? fineStep : step));
    auto target = slider.proportionOfLengthToValue (proportion);

    // Rounds the step to whole intervals, never fewer than one. On a linear 0..10 slider with
    // interval 1, a normal step of 0.1 rounds to 0, then jmax raises it to 1, so every press still
    // moves the slider.
    if (const auto interval = slider.getInterval(); interval > 0.0)
        target = current + direction * interval * juce::jmax (1.0, std::round (std::abs (target - current) / interval));

    // Clamps again because adding whole intervals can overshoot either end of the range.
    return juce::jlimit (slider.getMinimum(), slider.getMaximum(), target);
}
} // namespace

bool stepSlider (juce::Slider& slider, const juce::KeyPress& key)
{
    const auto direction = arrowDirection (key);
    if (direction == 0 || ! slider.isEnabled())
        return false;

    const auto target = steppedValue (slider, direction, key.getModifiers().isShiftDown());
    // At an end of the range nothing changes, so no edit is noted, but the key is still taken.
    if (target != slider.getValue())
    {
        EditHistory::noteInputFrom (slider);
        // Wraps the change in drag start and end notifications, so listeners see one gesture.
        const juce::Slider::ScopedDragNotification gesture (slider);
        slider.setValue (target, juce::sendNotificationSync);
    }
    return true;
}

bool switchToggle (juce::Button& button, const juce::KeyPress& key)
{
    const auto direction = arrowDirection (key);
    // Push buttons (clicking does not toggle) and radio members such as tabs are refused, which
    // leaves the key to their own handling.
    if (direction == 0 || ! button.isEnabled() || ! button.getClickingTogglesState() || button.getRadioGroupId() != 0)
        return false;

    const bool on = direction > 0;
    if (button.getToggleState() != on)
    {
        EditHistory::noteInputFrom (button);
        button.setToggleState (on, juce::sendNotificationSync);
    }
    return true;
}

} // namespace corvane::ControlKeys
