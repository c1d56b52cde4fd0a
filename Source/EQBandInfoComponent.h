#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The small floating read-out of the band under the pointer. */
class EQBandInfoComponent : public juce::Component
{
public:
    void setTexts (const juce::String& frequency, const juce::String& gain, const juce::String& q);
    /** The box is 90 x 50 at scale 1 and draws itself larger with the editor. */
    void setDrawScale (float newScale);
    void paint (juce::Graphics&) override;

    juce::String frequencyText, gainText, qText;

private:
    float drawScale = 1.0f;
};
