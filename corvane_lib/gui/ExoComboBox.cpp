/*
 * A combo box that paints its selected text itself in the widget colour, over a hover wash, with
 * an optional outline. With arrows, it lays "<" and ">" buttons over its left and right fifths.
 * The buttons appear on mouse enter. They are hidden by mouseExit, by a 100 ms timer that polls
 * for the mouse having left, or by a selection change. currentIndex follows the selection so the
 * buttons step one item at a time, stopping at either end. Key presses are first reported to the
 * editor's edit history.
 */
#include "ExoComboBox.h"

#include "EditHistory.h"

#include "QuillonDefaultLookAndFeel.h"

namespace corvane
{
ExoComboBox::ExoComboBox (bool arrows) : withArrows (arrows)
{
    // Listens to itself so comboBoxChanged can resync currentIndex and hide the arrows.
    addListener (this);
    if (withArrows)
    {
        previousButton = std::make_unique<juce::TextButton> ("<");
        nextButton = std::make_unique<juce::TextButton> (">");
        for (auto* b : { previousButton.get(), nextButton.get() })
        {
            b->addListener (this);
            // Added hidden: showArrows makes them visible only while the mouse is over the box.
            addChildComponent (b);
        }
    }
}

ExoComboBox::~ExoComboBox()
{
    removeListener (this);
}

juce::Label* ExoComboBox::findLabel() const
{
    // Returns the first Label child. paint draws its text, and resized hides it.
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

void ExoComboBox::paint (juce::Graphics& g)
{
    const auto c = QuillonDefaultLookAndFeel::widgetColour (*this);
    if (hoverWash && isMouseOver (true))
    {
        QuillonDefaultLookAndFeel::drawHoverWash (g, getLocalBounds(), c);
        if (withArrows)
        {
            // Darkened panels behind the two arrow areas, matching the fifths the buttons take in
            // resized.
            g.setColour (QuillonDefaultLookAndFeel::darker (c, 1.6f).withAlpha ((juce::uint8) 0x99));
            g.fillRect (0.0f, 0.0f, 0.2f * (float) getWidth(), (float) getHeight());
            g.fillRect (0.8f * (float) getWidth(), 0.0f, 0.2f * (float) getWidth(), (float) getHeight());
        }
    }

    juce::ComboBox::paint (g);

    // The label itself is hidden, so its text is drawn here with its font, borders and
    // justification. The line count is how many font heights fit in the area, at least one.
    if (auto* label = findLabel())
    {
        const auto font = label->getFont();
        const auto area = label->getBorderSize().subtractedFrom (label->getBounds());
        g.setColour (c);
        g.setFont (font);
        g.drawFittedText (getText(), area, label->getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label->getMinimumHorizontalScale());
    }
}

void ExoComboBox::paintOverChildren (juce::Graphics& g)
{
    if (drawOutline)
    {
        g.setColour (QuillonDefaultLookAndFeel::widgetColour (*this));
        g.drawRect (getLocalBounds(), 1);
    }
}

void ExoComboBox::resized()
{
    juce::ComboBox::resized();
    if (withArrows)
    {
        previousButton->setBoundsRelative (0.0f, 0.0f, 0.2f, 1.0f);
        nextButton->setBoundsRelative (0.8f, 0.0f, 0.2f, 1.0f);
    }
    if (auto* label = findLabel())
        label->setVisible (false);
}

void ExoComboBox::showArrows (bool shouldShow)
{
    if (withArrows)
    {
        previousButton->setVisible (shouldShow);
        nextButton->setVisible (shouldShow);
    }
}

void ExoComboBox::mouseEnter (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseEnter (e);
    hovered = true;
    showArrows (true);
    // Polls because mouseExit can arrive while the pointer is still on an arrow child.
    startTimer (100);
    repaint();
}

void ExoComboBox::mouseExit (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseExit (e);
    // Moving onto an arrow exits the box itself; the timer hides them once the mouse has left.
    if (! isMouseOver (true))
    {
        hovered = false;
        showArrows (false);
    }
    repaint();
}

bool ExoComboBox::keyPressed (const juce::KeyPress& key)
{
    // The arrows choose the next or previous item: the user's edit.
    EditHistory::noteInputFrom (*this);
    return juce::ComboBox::keyPressed (key);
}

void ExoComboBox::mouseDown (const juce::MouseEvent& e)
{
    // Presses whose event component is an arrow are ignored here, so they do not open the popup.
    if (e.eventComponent == previousButton.get() || e.eventComponent == nextButton.get())
        return;
    juce::ComboBox::mouseDown (e);
}

void ExoComboBox::buttonClicked (juce::Button* b)
{
    // The box may have been set from outside without a notification: step from what it shows.
    if (getSelectedItemIndex() >= 0)
        currentIndex = getSelectedItemIndex();
    // For example, with currentIndex 2 and five items, ">" selects index 3. "<" at index 0 gives
    // -1 and is ignored, so there is no wrapping.
    const auto target = currentIndex + (b == nextButton.get() ? 1 : -1);
    if (target < 0 || target >= getNumItems())
        return;

    currentIndex = target;
    // Notifies asynchronously, so comboBoxChanged runs later and also hides the arrows.
    setSelectedId (getItemId (target), juce::sendNotificationAsync);
}

void ExoComboBox::comboBoxChanged (juce::ComboBox*)
{
    // jmax keeps the index at 0 when nothing is selected (index -1).
    currentIndex = juce::jmax (0, getSelectedItemIndex());
    hovered = false;
    showArrows (false);
    repaint();
}

void ExoComboBox::timerCallback()
{
    if (! isMouseOver (true))
    {
        stopTimer();
        hovered = false;
        showArrows (false);
        repaint();
    }
}

} // namespace corvane
