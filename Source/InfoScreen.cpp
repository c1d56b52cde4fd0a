/*
 * Shows the about box as a fixed 2048 by 1229 overlay. It dims the window behind it, draws a
 * central framed box with the logo or a text fallback, and places labels and a close button at
 * absolute positions inside that box. The controller list is rebuilt only when
 * showControllerAssignments is called, and closing just hides the overlay.
 */
#include "InfoScreen.h"

#include "EditorColours.h"
#include "corvane_lib/parameters/ExoAudioParameter.h"
#include "corvane_lib/parameters/MidiControllerMap.h"

InfoScreen::InfoScreen()
{
    // All child bounds below are absolute for this size. The painted box is a quarter in from each
    // side, spanning (512, 307) to (1536, 921), and the children sit inside it.
    setSize (2048, 1229);

    versionLabel.setText ("Version 2.1.1\n\n\n", juce::dontSendNotification);
    versionLabel.setFont (juce::Font (40.0f));
    versionLabel.setJustificationType (juce::Justification::centred);
    versionLabel.setColour (juce::Label::textColourId, juce::Colour (0xfff0ffff));
    versionLabel.setBounds (768, 472, 520, 48);
    addAndMakeVisible (versionLabel);

    controllersLabel.setFont (juce::Font (22.0f));
    controllersLabel.setJustificationType (juce::Justification::centredTop);
    controllersLabel.setColour (juce::Label::textColourId, juce::Colour (0xffc8d2d2));
    controllersLabel.setBounds (612, 530, 824, 250);
    addAndMakeVisible (controllersLabel);

    closeButton.setBounds (904, 792, 248, 64);
    closeButton.addListener (this);
    addAndMakeVisible (closeButton);
}

InfoScreen::~InfoScreen()
{
    closeButton.removeListener (this);
}

void InfoScreen::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x8a000000));

    const auto box = juce::Rectangle<int> (getWidth() / 4, getHeight() / 4, getWidth() / 2, getHeight() / 2).toFloat();
    g.setColour (juce::Colour (0xff252426));
    g.fillRoundedRectangle (box, 30.0f);
    g.setColour (EditorColours::accent (*this));
    g.drawRoundedRectangle (box, 30.0f, 2.0f);

    const auto logoArea = juce::Rectangle<float> (350.0f, 73.0f).withCentre ({ 1015.0f, 396.5f });
    // Without a valid logo image the name is drawn as text in the same spot, widened by 100 pixels
    // on each side so it fits on one line.
    if (logoImage.isValid())
    {
        g.drawImage (logoImage, logoArea, juce::RectanglePlacement::centred);
    }
    else
    {
        g.setFont (juce::Font (44.0f, juce::Font::bold));
        g.drawFittedText ("CORVANE THUMPVAULT", logoArea.toNearestInt().expanded (100, 0), juce::Justification::centred, 1);
    }
}

void InfoScreen::showControllerAssignments (const corvane::MidiControllerMap& map)
{
    const auto assignments = map.getAssignments();
    // An empty map replaces the whole list with a hint on how to learn a controller.
    if (assignments.empty())
    {
        controllersLabel.setText ("No MIDI controllers learnt: right-click a control and choose Midi Learn.",
                                  juce::dontSendNotification);
        return;
    }

    juce::StringArray lines ("MIDI controllers");
    const auto arrow = juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 "));
    for (const auto& a : assignments)
    {
        // The header counts as a line, so up to eight controllers are listed. Nine assignments
        // give eight lines and then "and 1 more"; exactly eight give no summary.
        if (lines.size() > maxListedControllers)
        {
            lines.add ("and " + juce::String ((int) assignments.size() - maxListedControllers) + " more");
            break;
        }
        lines.add ("CC " + juce::String (a.controller) + arrow + a.parameter->getParameterName());
    }
    controllersLabel.setText (lines.joinIntoString ("\n"), juce::dontSendNotification);
}

void InfoScreen::buttonClicked (juce::Button* button)
{
    // The screen is only hidden, so it can be shown again later without being rebuilt.
    if (button == &closeButton)
        setVisible (false);
}
