#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
class PluginState;

/** The library's look and feel: the accent colours every widget reads, the scale-aware fonts of
    the windows the editor's transform does not reach (menus, bubbles, tooltips) and the drawing
    shared by all of the maker's instruments. */
class QuillonDefaultLookAndFeel : public juce::LookAndFeel_V4
{
public:
    enum ColourIds
    {
        modulationRingColourId = 34,
        accentColourId = 0xD56D,
        secondColourId = 0xD56E
    };

    QuillonDefaultLookAndFeel();

    /** Widgets carrying the property "Colour2" use the second colour instead of the accent. */
    static int widgetColourId (const juce::Component& c);
    static juce::Colour widgetColour (const juce::Component& c);
    /** The radial highlight widgets draw while the mouse is over them. */
    static void drawHoverWash (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour);
    /** Each channel moved towards white: 255 - (255 - c) / divisor. */
    static juce::Colour brighter (juce::Colour c, float divisor);
    /** Each channel divided by divisor, alpha kept. */
    static juce::Colour darker (juce::Colour c, float divisor);

    /** The editor's scale from the state's "uiRatio"; anything missing, non-numeric or not
        positive counts as 1, so menus never get invisible fonts. */
    double getUiRatio() const;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float proportion,
                           float startAngle, float endAngle, juce::Slider&) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    PluginState* pluginState = nullptr;
    double scale = 1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillonDefaultLookAndFeel)
};

} // namespace corvane
