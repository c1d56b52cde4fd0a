/*
 * Declares a toggle button whose paintButton draws a round on/off switch; drawsLabel defaults to
 * false.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
/** A round on/off switch. */
class OnOffButton : public juce::ToggleButton
{
public:
    OnOffButton();

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    bool drawsLabel = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnOffButton)
};

} // namespace corvane
