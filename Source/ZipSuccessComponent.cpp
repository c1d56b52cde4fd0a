/*
 * Shows the screen after a bank export succeeds: a dimmed backdrop, a rounded box with an accent
 * outline, a circled white tick, the message and two buttons. resized lays out the children and
 * rebuilds the tick path as fractions of the component's size, and paint only draws. Either button
 * hides the screen; the reveal button first shows the zip file in the system's file browser.
 */
#include "ZipSuccessComponent.h"

namespace
{
// Looked up through findColour, so the accent comes from colours set on the component or its
// look-and-feel.
constexpr int accentColourId = 0xD56D;
}

ZipSuccessComponent::ZipSuccessComponent (juce::File file) : zipFile (std::move (file))
{
    messageLabel.setText ("Export to Zip Successful!", juce::dontSendNotification);
    messageLabel.setFont (juce::Font (40.0f));
    messageLabel.setJustificationType (juce::Justification::centred);
    messageLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    messageLabel.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    revealButton.setButtonText ("Take me to the Zip file!");
    closeScreenButton.setButtonText ("Close screen...");
    revealButton.addListener (this);
    closeScreenButton.addListener (this);
    addAndMakeVisible (messageLabel);
    addAndMakeVisible (revealButton);
    addAndMakeVisible (closeScreenButton);
}

ZipSuccessComponent::~ZipSuccessComponent() = default;

void ZipSuccessComponent::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto at = [w, h] (float x, float y, float cw, float ch)
    {
        // Example: on a 2000 x 1000 component the message label starts at x = 718.8, rounded to
        // 719, and is 504 wide.
        return juce::Rectangle<float> (x * w, y * h, cw * w, ch * h).toNearestInt();
    };
    messageLabel.setBounds (at (0.3594f, 0.4491f, 0.252f, 0.0871f));
    revealButton.setBounds (at (0.3086f, 0.5598f, 0.1484f, 0.0846f));
    closeScreenButton.setBounds (at (0.5156f, 0.5598f, 0.1484f, 0.0846f));

    // Cleared first because resized runs on every size change and would otherwise add a second
    // tick to the old path.
    tickPath.clear();
    tickPath.startNewSubPath (0.4443f * w, 0.3394f * h);
    for (auto [x, y] : { std::pair { 0.4563f, 0.3194f }, { 0.4723f, 0.346f }, { 0.5203f, 0.2594f }, { 0.5323f, 0.2794f },
                         { 0.4723f, 0.386f } })
        tickPath.lineTo (x * w, y * h);
    tickPath.closeSubPath();
}

void ZipSuccessComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (juce::Colour (0xc4000000));
    // The box uses fixed pixel coordinates, so it does not scale with the component as the
    // children and the tick do.
    const juce::Rectangle<float> box (584.0f, 184.0f, 824.0f, 664.0f);
    g.setColour (juce::Colour (0xff252426));
    g.fillRoundedRectangle (box, 30.0f);
    const auto accent = findColour (accentColourId);
    g.setColour (accent);
    g.drawRoundedRectangle (box, 30.0f, 2.0f);
    g.drawEllipse (juce::Rectangle<float> (0.418f * w, 0.2148f * h, 0.1372f * w, 0.2148f * h).toNearestInt().toFloat(), 16.0f);
    g.setColour (juce::Colours::white);
    g.fillPath (tickPath);
}

void ZipSuccessComponent::buttonClicked (juce::Button* button)
{
    if (button == &revealButton)
        zipFile.revealToUser();
    // Both buttons end here, so the screen hides itself rather than being removed.
    setVisible (false);
}
