/*
 * Keeps a row or column of tab buttons over content components it does not own, and shows one
 * content at a time. addTab creates the button, adds its content hidden and reruns the layout. A
 * click goes through buttonClicked to setTabToShow, which sets visibility and toggle states and
 * then tells the listeners. resized places buttons and contents by fractions of the screen's size,
 * chosen by orientation.
 */
#include "TabbedScreen.h"

#include "corvane_lib/gui/ImageToggleButton.h"

TabbedScreen::TabbedScreen() = default;

TabbedScreen::~TabbedScreen()
{
    // The owned array deletes the buttons; each one drops this listener first.
    for (auto* b : tabButtons)
        b->removeListener (this);
}

std::unique_ptr<juce::Button> TabbedScreen::createTabButton (const juce::String& name)
{
    auto button = std::make_unique<corvane::ImageToggleButton>();
    button->setButtonText (name);
    return button;
}

void TabbedScreen::addTab (const juce::String& name, juce::Component* content, bool)
{
    auto* button = tabButtons.add (createTabButton (name));
    // The text is set again because an override of createTabButton may not set it.
    button->setButtonText (name);
    button->setRadioGroupId (1);
    // Clicks do not toggle by themselves; setTabToShow sets every button's toggle state.
    button->setClickingTogglesState (false);
    // Image buttons learn their tab index, which is the position just added.
    if (auto* image = dynamic_cast<corvane::ImageToggleButton*> (button))
        image->index = tabButtons.size() - 1;
    button->addListener (this);
    tabContents.add (content);

    // A tab may have no content, and real content starts hidden until its tab is shown.
    if (content != nullptr)
        addChildComponent (content);
    addAndMakeVisible (button);
    resized();
}

void TabbedScreen::setTabToShow (int tabIndex)
{
    currentTab = tabIndex;
    for (int i = 0; i < tabButtons.size(); ++i)
    {
        // An index out of range, such as -1, hides every content and untoggles every button.
        if (auto* content = tabContents[i])
            content->setVisible (i == tabIndex);
        tabButtons[i]->setToggleState (i == tabIndex, juce::dontSendNotification);
    }

    // Listeners are called from last to first, so one may remove itself during the callback.
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->tabSelected (this, tabIndex);
}

void TabbedScreen::buttonClicked (juce::Button* button)
{
    const int index = tabButtons.indexOf (button);
    if (index >= 0)
        setTabToShow (index);
}

void TabbedScreen::paint (juce::Graphics& g)
{
    // tabBarSize is a fraction of the height: 0.1 on a 400-pixel screen gives a 40-pixel bar.
    // Orientation 2 paints no bar.
    const auto bar = tabBarSize * (float) getHeight();
    g.setColour (tabBarColour);
    if (orientation == 1)
        g.fillRect (0.0f, 0.0f, (float) getWidth(), bar);
    else if (orientation == 0)
        g.fillRect (0.0f, (float) getHeight() - bar, (float) getWidth(), bar);
}

void TabbedScreen::resized()
{
    // Hidden buttons leave no gap, because only the visible ones share the bar.
    juce::Array<juce::Button*> visibleButtons;
    for (auto* b : tabButtons)
        if (b->isVisible())
            visibleButtons.add (b);

    // The count is at least 1, so the width fraction never divides by zero. Three visible buttons
    // on a 600-pixel-wide screen get 200 pixels each.
    const auto n = (float) juce::jmax (1, visibleButtons.size());
    const auto w = (float) getWidth(), h = (float) getHeight();
    auto place = [w, h] (juce::Component* c, float x, float y, float cw, float ch)
    {
        if (c != nullptr)
            c->setBounds (juce::Rectangle<float> (x * w, y * h, cw * w, ch * h).toNearestInt());
    };

    for (int i = 0; i < visibleButtons.size(); ++i)
    {
        if (orientation == 1)
            place (visibleButtons[i], (float) i / n, 0.0f, 1.0f / n, tabBarSize);
        else if (orientation == 0)
            place (visibleButtons[i], (float) i / n, 1.0f - tabBarSize, 1.0f / n, tabBarSize);
        else
            place (visibleButtons[i], 0.01f, sideTabTop + (float) i * tabBarSize, 0.4f, tabBarSize);
    }

    // The side orientation ignores insetTab and places the contents to the right of the 40% button
    // column.
    for (int i = 0; i < tabContents.size(); ++i)
    {
        // Only the tab at insetTab gets the extra side inset; the default of -1 matches no tab.
        const auto inset = contentInset + (i == insetTab ? insetTabExtra : 0.0f);
        if (orientation == 1)
            place (tabContents[i], inset, tabBarSize, 1.0f - 2.0f * inset, 1.0f - tabBarSize);
        else if (orientation == 0)
            place (tabContents[i], inset, 0.0f, 1.0f - 2.0f * inset, 1.0f - tabBarSize);
        else
            place (tabContents[i], contentInset + 0.4f, sideTabTop, 0.6f - contentInset, 1.0f - (tabBarSize + sideTabTop));
    }
}
