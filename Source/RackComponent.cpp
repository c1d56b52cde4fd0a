/*
 * Provides the shared panel for one effect in the rack. The constructor sizes the panel, dresses
 * the power and move buttons and binds the power button to its parameter. Subclasses call addKnobs
 * to add parameter-bound knobs with captions. setOwner supplies the rack and this panel's index,
 * so that a click on an arrow becomes a call to moveEffect with -1 or +1. paint draws the artwork,
 * or falls back to a drawn panel that holds the title and the knob captions, and the destructor
 * releases every binding made here.
 */
#include "RackComponent.h"

#include "Artwork.h"
#include "EffectRackGUI.h"
#include "KnobBinding.h"
#include "corvane_lib/parameters/PluginState.h"

RackComponent::RackComponent (corvane::PluginState& state, const juce::String& panelTitle,
                              const juce::String& artName, const juce::String& powerId, int height)
    : pluginState (state), title (panelTitle), background (Artwork::get (artName)), powerParameterId (powerId)
{
    // The width is fixed at 449 while the height varies by panel; resized places the arrows at x
    // 427 with width 20, so they end 2 px inside this width.
    setSize (449, height);

    Artwork::dressButton (powerButton, "rackPower");
    Artwork::dressButton (upButton, "rackUp");
    Artwork::dressButton (downButton, "rackDown");
    // Only the up arrow is tested, and both arrows get text glyphs when it has no artwork.
    if (! upButton.hasImages())
    {
        upButton.setButtonText (juce::String::charToString (0x25b2));
        downButton.setButtonText (juce::String::charToString (0x25bc));
    }
    powerButton.onOffText = true;
    powerButton.setTooltip ("Switch the " + title + " on or off");
    // The arrows act as push buttons, because a click should only request a move and never stay
    // latched.
    upButton.setClickingTogglesState (false);
    downButton.setClickingTogglesState (false);
    upButton.setTooltip ("Move " + title + " earlier in the chain");
    downButton.setTooltip ("Move " + title + " later in the chain");

    for (auto* b : { &powerButton, &upButton, &downButton })
    {
        b->addListener (this);
        addAndMakeVisible (b);
    }
    pluginState.bind (powerParameterId, &powerButton, false);
}

RackComponent::~RackComponent()
{
    // The bindings are released here, while the buttons and knobs still exist, so the plugin state
    // holds no binding to a destroyed control.
    releaseParameterBindings (pluginState, { &powerButton });
    for (auto& knob : knobs)
        releaseParameterBindings (pluginState, { knob.get() });
}

// Each knob is 73 by 73 px with its top-left corner at the given place. Captions are added in the
// same order as knobs, so captions[i] labels knobs[i], and drawFallbackBackground relies on that
// pairing.
void RackComponent::addKnobs (std::initializer_list<KnobPlace> places)
{
    for (auto& place : places)
    {
        auto knob = std::make_unique<corvane::Knob>();
        knob->setFilmstrip (Artwork::get ("knobA"), true);
        bindKnobToParameter (pluginState, place.parameterId, *knob);
        knob->setBounds (place.x, place.y, 73, 73);
        captions.add (place.caption);
        addAndMakeVisible (*knob);
        knobs.push_back (std::move (knob));
    }
}

// storageIndex is passed back unchanged to moveEffect, so it must be the index under which the
// owner stores this panel.
void RackComponent::setOwner (EffectRackGUI* newOwner, int storageIndex) noexcept
{
    owner = newOwner;
    effectIndex = storageIndex;
}

void RackComponent::buttonClicked (juce::Button* b)
{
    // Clicks before setOwner are ignored. A power click also ends here without action, because its
    // state travels through the parameter binding.
    if (owner == nullptr)
        return;
    if (b == &upButton)
        owner->moveEffect (effectIndex, -1);
    else if (b == &downButton)
        owner->moveEffect (effectIndex, 1);
}

void RackComponent::resized()
{
    powerButton.setBounds (7, 5, 34, 34);
    upButton.setBounds (427, 3, 20, 20);
    downButton.setBounds (427, 23, 20, 20);
}

void RackComponent::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImage (background, getLocalBounds().toFloat());
    else
        drawFallbackBackground (g);
}

void RackComponent::drawFallbackBackground (juce::Graphics& g) const
{
    // The fallback is inset by 2 px, with a rounded fill and a half-transparent outline.
    const auto area = getLocalBounds().toFloat().reduced (2.0f);
    g.setColour (juce::Colour (0xff263035));
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (juce::Colour (0xffebd351).withAlpha (0.5f));
    g.drawRoundedRectangle (area, 8.0f, 1.5f);
    g.setColour (juce::Colour (0xffd3d3d3));
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawText (title.toUpperCase(), 52, 8, 300, 28, juce::Justification::centredLeft);

    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.setColour (juce::Colour (0xffd3d3d3).withAlpha (0.8f));
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto knobArea = knobs[i]->getBounds();
        // Each caption box extends 20 px beyond the knob on each side and sits 4 px below it. For
        // a knob at (50, 40), the box is x 30, y 117, 113 wide and 18 high.
        g.drawText (captions[(int) i], knobArea.getX() - 20, knobArea.getBottom() + 4, knobArea.getWidth() + 40, 18,
                    juce::Justification::centred);
    }
}
