/*
 * A toggle button that draws one of three images chosen by toggle state and hover. Until setImages
 * is called, it falls back to the look and feel with a hover wash. It is a modulation drag source
 * and never a drop target. Its own listener keeps the "On"/"Off" text in step when onOffText is
 * set, and keys go first to ControlKeys' arrow switching.
 */
#include "ImageToggleButton.h"

#include "ControlKeys.h"
#include "EditHistory.h"
#include "QuillonDefaultLookAndFeel.h"

namespace corvane
{
ImageToggleButton::ImageToggleButton() : DragComponent (this, true, false)
{
    setButtonText ("Off");
    addListener (this);
}

ImageToggleButton::~ImageToggleButton()
{
    removeListener (this);
}

void ImageToggleButton::setImages (juce::Image off, juce::Image over, juce::Image on)
{
    offImage = std::move (off);
    overImage = std::move (over);
    onImage = std::move (on);
    // From here on paintButton draws images only, and an invalid image paints nothing.
    useLookAndFeel = false;
    repaint();
}

bool ImageToggleButton::keyPressed (const juce::KeyPress& key)
{
    if (ControlKeys::switchToggle (*this, key))
        return true;
    // Return clicks it, as a press would.
    if (key.isKeyCode (juce::KeyPress::returnKey))
        EditHistory::noteInputFrom (*this);
    return juce::ToggleButton::keyPressed (key);
}

void ImageToggleButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseEnter (e);
    hovered = true;
    repaint();
}

void ImageToggleButton::mouseExit (const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseExit (e);
    hovered = false;
    repaint();
}

void ImageToggleButton::mouseDown (const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseDown (e);
    // While held, pressed suppresses the mouse-over image.
    pressed = true;
    repaint();
}

void ImageToggleButton::mouseUp (const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseUp (e);
    pressed = false;
    repaint();
}

void ImageToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (! useLookAndFeel)
    {
        // The on image takes priority over hover. Without a valid over image, the off image shows
        // while hovered.
        const juce::Image* image = &offImage;
        if (getToggleState())
            image = &onImage;
        else if (isMouseOver() && ! pressed && overImage.isValid())
            image = &overImage;

        if (image->isValid())
            g.drawImage (*image, getLocalBounds().toFloat());
        return;
    }

    if (isMouseOver())
        QuillonDefaultLookAndFeel::drawHoverWash (g, getLocalBounds(), QuillonDefaultLookAndFeel::widgetColour (*this));
    juce::ToggleButton::paintButton (g, highlighted, down);
}

void ImageToggleButton::buttonClicked (juce::Button*)
{
    // Runs after each click has changed the state, so the text matches the new state.
    if (onOffText)
        setButtonText (getToggleState() ? "On" : "Off");
}

} // namespace corvane
