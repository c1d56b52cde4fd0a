/*
 * Declares the instrument's look and feel as a subclass of the library's default one. Fixed fonts,
 * scrollbar size, popup scaling and progress-bar opacity are answered inline here, and the drawing
 * methods live in the matching source file.
 */
#pragma once

#include "corvane_lib/gui/QuillonDefaultLookAndFeel.h"

/** The instrument's look and feel: its palette, outlined buttons and bar sliders, and the
    fonts of menus, bubbles and tooltips sized from the editor's scale. */
class HalvardLookAndFeel : public corvane::QuillonDefaultLookAndFeel
{
public:
    HalvardLookAndFeel() = default;

    /** The instrument's palette; the processor applies it once, right after creation. */
    void setColourScheme();

    /* Scrollbar thumbs never shrink below 30 pixels, however long the content is. */
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override { return 30; }
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background, bool highlighted,
                               bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& text) override;
    /* Not opaque, because the rounded linear bar leaves its corners unpainted and the parent must
       draw behind them. */
    bool isProgressBarOpaque (juce::ProgressBar&) override { return false; }
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;
    juce::Font getPopupMenuFont() override;
    /* Menus keep the size from getPopupMenuFont, which already follows the UI ratio, instead of
       also scaling with the component that opened them. */
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&) override { return false; }
    /* Combo boxes and labels use fixed sizes that ignore the UI ratio, unlike menus, bubbles and
       tooltips. */
    juce::Font getComboBoxFont (juce::ComboBox&) override { return juce::Font (22.0f); }
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override { return juce::Font (28.0f); }
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /* Public so that code outside the look and feel can measure or draw text exactly as tooltips
       do. */
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour) const;
    /* Draws nothing for progress outside 0 to 1, so an indeterminate value leaves the bar empty. */
    void drawLinearProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress);

private:
    juce::Font getTooltipFont() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvardLookAndFeel)
};
