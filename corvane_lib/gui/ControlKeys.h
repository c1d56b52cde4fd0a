#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
/** What the arrow keys do to a focused control. Each function returns true when it took the key.
    Changes made this way join the editor's undo history as a user's edit. */
namespace ControlKeys
{
/** Fraction of a slider's travel one arrow press moves it, and with shift held. */
constexpr double step = 0.01;
constexpr double fineStep = 0.001;

/** Up and right raise the value, down and left lower it, by a small step (shift: a finer one),
    never by less than the slider's interval. Reported to the host as one gesture. */
bool stepSlider (juce::Slider& slider, const juce::KeyPress& key);

/** Up and right switch a toggle on, down and left switch it off. Push buttons and tabs are left
    to their own keys (Return clicks them). */
bool switchToggle (juce::Button& button, const juce::KeyPress& key);
} // namespace ControlKeys

} // namespace corvane
