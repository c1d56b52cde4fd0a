#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
/** The speech bubble that shows a parameter's value while the mouse is over its slider. */
class PopupDisplayComponent : public juce::BubbleComponent
{
public:
    explicit PopupDisplayComponent (juce::Slider& owner);

    void setText (const juce::String& newText);
    void showAt (juce::Component& target);

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics& g, int width, int height) override;

private:
    juce::Slider& slider;
    juce::String text;
    juce::Font font;
};

} // namespace corvane
