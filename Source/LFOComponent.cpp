/*
 * Builds an LFO tab around a wave selector that draws the LFO's shape, with three captioned knobs,
 * three toggles, a phase bar and the destination rows. The constructor only sets the controls up;
 * bindToState later ties them to one LFO's parameters and starts listening to its phase, smoothing
 * and bipolar parameters. Changes to those three reach updatePreview both through the parameter
 * listener and through the slider and button callbacks, and updatePreview copies them into the
 * selector's preview fields and repaints. The destructor must stop listening and release the
 * bindings while the controls still exist.
 */
#include "LFOComponent.h"

#include "Artwork.h"
#include "KnobBinding.h"
#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/parameters/PluginState.h"

LFOComponent::LFOComponent (corvane::Wavetable& wavetable, const juce::String& title)
{
    titleLabel.setText (title, juce::dontSendNotification);
    // Added without being made visible, so the title stays hidden unless something else shows it.
    addChildComponent (titleLabel);

    waveSelector.thumbnailMenu = true;
    waveSelector.showEditButton = false;
    waveSelector.setWavetable (&wavetable);
    addAndMakeVisible (waveSelector);

    // Each knob is paired with its caption label; the captions array below must keep the same
    // order, since index i of both is used together.
    const std::pair<corvane::Knob*, juce::Label*> knobs[] = {
        { &speedKnob, &speedCaption }, { &gainKnob, &gainCaption }, { &smoothKnob, &smoothCaption }
    };
    const char* captions[] = { "Speed", "Gain", "Smooth" };
    for (int i = 0; i < 3; ++i)
    {
        auto [knob, caption] = knobs[i];
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setFilmstrip (Artwork::get ("knobSmall"), true);
        addAndMakeVisible (knob);
        caption->setText (TRANS (captions[i]), juce::dontSendNotification);
        caption->setFont (juce::Font (24.0f, juce::Font::plain));
        caption->setJustificationType (juce::Justification::centred);
        caption->setColour (juce::Label::textColourId, juce::Colours::lightgrey);
        caption->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (caption);
    }

    for (auto* toggle : { &retrigButton, &syncButton, &bipolarButton })
    {
        toggle->setClickingTogglesState (true);
        toggle->getProperties().set ("Colour2", true);
        toggle->addListener (this);
        addAndMakeVisible (toggle);
    }

    phaseSlider.setSliderStyle (juce::Slider::LinearBar);
    // Only the proportion of this range reaches the preview and the painted percentage, so a value
    // of 2.5 shows as 25%.
    phaseSlider.setRange (0.0, 10.0);
    phaseSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 80, 20);
    phaseSlider.setTooltip (TRANS ("Where in its cycle the LFO starts"));
    phaseSlider.addListener (this);
    addAndMakeVisible (phaseSlider);

    // Of the three knobs only smoothing changes the drawn cycle, so speed and gain get no
    // listener.
    smoothKnob.addListener (this);
    addAndMakeVisible (destinations);
}

LFOComponent::~LFOComponent()
{
    // Listeners come off first, so no parameter change can reach updatePreview while the members
    // it reads are being destroyed.
    for (auto* p : watchedParameters)
        p->removeListener (this);
    // pluginState is set only by a bindToState call with a non-null state; an unbound tab has no
    // bindings to release.
    if (pluginState != nullptr)
        releaseParameterBindings (*pluginState, { &speedKnob, &gainKnob, &smoothKnob, &phaseSlider,
                                                  &retrigButton, &bipolarButton, &syncButton });
}

void LFOComponent::bindToState (corvane::PluginState* state, int which, int firstRow, int sourceIndex,
                                juce::Component* dragListener)
{
    if (state == nullptr)
        return;

    pluginState = state;
    waveSelector.pluginState = state;
    waveSelector.bankShapesFrom = state->presetsFolder;
    waveSelector.refreshWaveList();
    destinations.bindToState (state, firstRow, sourceIndex, dragListener);
    waveSelector.previewSmoothing = true;

    // For any other value the selector and rows stay bound but no parameter is, and
    // watchedParameters stays empty, so the preview keeps reading the controls themselves.
    if (which != 0 && which != 1)
        return;

    const bool first = which == 0;
    bindKnobToParameter (*state, first ? LFO1_SPEED : LFO2_SPEED, speedKnob);
    bindKnobToParameter (*state, first ? LFO1_GAIN : LFO2_GAIN, gainKnob);
    state->bind (first ? LFO1_RETRIG : LFO2_RETRIG, &retrigButton);
    state->bind (first ? LFO1_BIPOLAR : LFO2_BIPOLAR, &bipolarButton);
    state->bind (first ? LFO1_PHASE : LFO2_PHASE, &phaseSlider);
    state->bind (first ? LFO1_SYNC : LFO2_SYNC, &syncButton);
    bindKnobToParameter (*state, first ? LFO1_SMOOTH : LFO2_SMOOTH, smoothKnob);

    // The order of this list fixes the indices updatePreview reads: 0 is phase, 1 smoothing, 2
    // bipolar.
    for (const auto& id : { first ? LFO1_PHASE : LFO2_PHASE, first ? LFO1_SMOOTH : LFO2_SMOOTH,
                            first ? LFO1_BIPOLAR : LFO2_BIPOLAR })
    {
        auto* p = &state->getParameter (id);
        watchedParameters.addIfNotAlreadyThere (p);
        p->addListener (this);
    }
    updatePreview();
}

void LFOComponent::updatePreview()
{
    // Parameters tell their listeners before their controls follow: read them, not the controls.
    auto* phase = watchedParameters[0];
    // juce::Array's operator[] gives nullptr past its end, so on an unbound tab all three are null
    // and the controls are read instead.
    auto* smooth = watchedParameters[1];
    auto* bipolar = watchedParameters[2];
    waveSelector.previewPhase = phase != nullptr ? phase->getValue()
                                                 : (float) phaseSlider.valueToProportionOfLength (phaseSlider.getValue());
    // Smoothing 0.3 gives a coefficient of 0.7; with no parameter the knob's own value stands in.
    waveSelector.smoothingCoefficient = 1.0f - (smooth != nullptr ? smooth->getRangedValue() : (float) smoothKnob.getValue());
    waveSelector.bipolar = bipolar != nullptr ? bipolar->getRangedValue() != 0.0f : bipolarButton.getToggleState();
    waveSelector.repaint();
}

void LFOComponent::sliderValueChanged (juce::Slider* slider)
{
    // On a bound tab the parameter listener also calls updatePreview, so this path is the only one
    // when nothing is bound.
    if (slider == &phaseSlider || slider == &smoothKnob)
        updatePreview();
}

void LFOComponent::buttonClicked (juce::Button* button)
{
    if (button == &bipolarButton)
        updatePreview();
}

// Fills the track faintly, lets the slider draw its bar over it, then outlines the whole and
// writes the value on top.
void LFOComponent::PhaseBar::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colours::lightgrey.withAlpha (0.1f));
    g.fillRoundedRectangle (area, 3.0f);
    juce::Slider::paint (g);
    g.setColour (juce::Colours::lightgrey.withAlpha (0.6f));
    g.drawRoundedRectangle (area, 3.0f, 1.0f);

    // A value of 7.5 on the 0 … 10 range gives 75.
    const auto percent = juce::roundToInt (100.0 * valueToProportionOfLength (getValue()));
    const auto text = TRANS ("Phase") + " " + juce::String (percent) + "%";
    g.setFont (juce::Font ((float) getHeight() * 0.8f));
    // A shadow keeps the text readable over the bright bar and the dark track alike.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawText (text, getLocalBounds().translated (1, 1), juce::Justification::centred, false);
    g.setColour (juce::Colours::white);
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}

void LFOComponent::resized()
{
    waveSelector.setBoundsRelative (0.05f, 0.08f, 0.5f, 0.42f);
    titleLabel.setBoundsRelative (0.2f, 0.0f, 0.6f, 0.04f);
    destinations.setBoundsRelative (0.65f, 0.0f, 0.35f, 1.0f);
    // A little taller than a twentieth so its text stays readable at half size.
    phaseSlider.setBoundsRelative (0.05f, 0.5f, 0.5f, 0.072f);
    // These sit at fixed pixels while the parts above scale with the tab. Each caption starts at
    // its knob's bottom edge (162 + 56 = 218) and is centred under it, e.g. 188 + 80 / 2 = 228 =
    // 200 + 56 / 2.
    speedKnob.setBounds (40, 162, 56, 56);
    gainKnob.setBounds (120, 162, 56, 56);
    smoothKnob.setBounds (200, 162, 56, 56);
    speedCaption.setBounds (32, 218, 72, 24);
    gainCaption.setBounds (112, 218, 72, 24);
    smoothCaption.setBounds (188, 218, 80, 24);
    retrigButton.setBounds (280, 162, 88, 32);
    bipolarButton.setBounds (280, 210, 88, 32);
    syncButton.setBounds (32, 242, 80, 32);
}
