/*
 * Builds the main window from the layout table and wires it to the plugin state. createControls
 * asks createControl for one widget per layout entry, places it and indexes it by name, and
 * bindControls then ties each entry that has a parameter id to that parameter. The constructor
 * hooks up the button, sample-slot, preset-browser, level-meter, zip-job and edit-history
 * listeners, adds the hidden overlays, and starts a 50 ms timer that follows the zip export and
 * the sidechain reduction meter. A preset load only sets an atomic flag and posts an async update.
 * The mouse handlers drag a modulation row's handle onto a bound control, and the keys give undo,
 * redo and a Tab focus walk.
 */
#include "MainUI.h"

#include "Artwork.h"
#include "BottomTabbedScreen.h"
#include "EditorColours.h"
#include "EffectRackGUI.h"
#include "InfoScreen.h"
#include "KnobBinding.h"
#include "MainLayout.h"
#include "PlaceholderPanel.h"
#include "PluginProcessor.h"
#include "SampleLoaderButton.h"
#include "SequencerComponent.h"
#include "ThumpvaultIdentifiers.h"
#include "VAStateFilterDisplay.h"
#include "corvane_lib/dsp/ModulationMatrixState.h"
#include "corvane_lib/gui/CurveSlider.h"
#include "corvane_lib/gui/ImageToggleButton.h"
#include "corvane_lib/gui/Knob.h"
#include "corvane_lib/gui/NumberDragSlider.h"
#include "corvane_lib/gui/WaveDisplaySelector.h"

namespace
{
using Kind = MainLayout::ControlKind;

// Lower end of the reduction meter in decibels: readings are clamped into [-12, 0], and a
// non-finite reading shows as -12.
constexpr float gainReductionFloor = -12.0f;

//== Panels: one factory each, so the real panel replaces its placeholder in one line. ========
std::unique_ptr<PresetBrowser> createPresetBrowser (corvane::PluginState& state, juce::Image& favouriteIcon)
{
    // The favourites folder is the "Favourites" child of the presets folder, so it moves with the
    // presets folder.
    auto browser = std::make_unique<PresetBrowser> (state.presetsFolder, state.presetsFolder.getChildFile ("Favourites"),
                                                    favouriteIcon, state.bankName, state.presetName);
    browser->setPluginState (&state);
    // Only this instrument's processor has a zip job; with any other processor the browser gets
    // none attached.
    if (auto* instrument = dynamic_cast<ThumpvaultAudioProcessor*> (state.processor))
        browser->attachZipJob (&instrument->zipJob);
    return browser;
}

std::unique_ptr<juce::Component> createSampleSlot (corvane::PluginState& state)
{
    auto slot = std::make_unique<SampleLoaderButton>();
    // Without this instrument's processor the slot is returned with no playback and no sample set.
    if (auto* instrument = dynamic_cast<ThumpvaultAudioProcessor*> (state.processor))
    {
        slot->setPlayback (&instrument->transientPlayback);
        slot->setSample (&instrument->wave);
    }
    return slot;
}

std::unique_ptr<juce::Component> createSequencerStrip (corvane::PluginState& state)
{
    // Any other processor type gets a labelled placeholder instead of a working sequencer.
    if (auto* instrument = dynamic_cast<ThumpvaultAudioProcessor*> (state.processor))
        return std::make_unique<SequencerComponent> (*instrument);
    return std::make_unique<PlaceholderPanel> ("Sequencer");
}

std::unique_ptr<juce::Component> createEffectRack (corvane::PluginState& state)
{
    return std::make_unique<EffectRackGUI> (state);
}

std::unique_ptr<juce::Component> createFilterDisplay (corvane::PluginState& state)
{
    auto display = std::make_unique<VAStateFilterDisplay>();
    // The display reads the cutoff and resonance parameters and the modulation state, so it can
    // follow their values.
    display->setParameters (&state.getParameter (FILTER_CUTOFF), &state.getParameter (FILTER_RES), state.getModulationState());
    return display;
}

std::unique_ptr<juce::Component> createWaveSelector (corvane::PluginState& state, const juce::String& wavetableId)
{
    auto selector = std::make_unique<corvane::WaveDisplaySelector>();
    selector->pluginState = &state;
    selector->thumbnailMenu = true;
    // The state pointer and the wavetable are set before refreshWaveList, so the refresh works
    // from them.
    selector->setWavetable (state.getWavetable (wavetableId));
    selector->refreshWaveList();
    return selector;
}

//== Widgets =================================================================================
std::unique_ptr<juce::Slider> createKnob (const char* art)
{
    auto knob = std::make_unique<corvane::Knob>();
    const auto strip = Artwork::get (art);
    // With no valid artwork the knob keeps its default drawing.
    if (strip.isValid())
        knob->setFilmstrip (strip, true);
    return knob;
}

/** Meters are knobs showing a horizontal filmstrip; the bar drawing stands in without art. */
std::unique_ptr<juce::Slider> createMeter (const char* art, double minimum, double maximum)
{
    const auto strip = Artwork::get (art);
    std::unique_ptr<juce::Slider> meter;
    // With no valid artwork the meter falls back to a vertical bar slider with no text box.
    if (strip.isValid())
    {
        auto knob = std::make_unique<corvane::Knob>();
        knob->setFilmstrip (strip, false);
        meter = std::move (knob);
    }
    else
    {
        meter = std::make_unique<juce::Slider> (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox);
    }
    // For the reduction meter the range is [-12, 0], and the meter starts at -12, empty, without
    // notifying any listener.
    meter->setRange (minimum, maximum);
    meter->setValue (minimum, juce::dontSendNotification);
    // The meter takes no mouse clicks and no keyboard focus, so it only displays values.
    meter->setInterceptsMouseClicks (false, false);
    meter->setWantsKeyboardFocus (false);
    return meter;
}

void giveImages (juce::Button& button, const juce::String& art)
{
    // Only image toggles take art, and only when both the off and the on images loaded; otherwise
    // the button keeps its text look.
    if (auto* toggle = dynamic_cast<corvane::ImageToggleButton*> (&button))
    {
        const auto images = Artwork::buttonImages (art);
        if (images.off.isValid() && images.on.isValid())
            toggle->setImages (images.off, images.over, images.on);
    }
}

std::unique_ptr<juce::Button> createToggle (const juce::String& text)
{
    auto toggle = std::make_unique<corvane::ImageToggleButton>();
    toggle->setButtonText (text);
    return toggle;
}

std::unique_ptr<juce::Button> createPushButton (const juce::String& caption)
{
    auto button = std::make_unique<corvane::ImageToggleButton>();
    button->setButtonText (caption);
    // Clicking does not flip the toggle state, so the button acts as a momentary push button.
    button->setClickingTogglesState (false);
    return button;
}
} // namespace

//==============================================================================
MainUI::MainUI (corvane::PluginState& state)
    : pluginState (state),
      processor (dynamic_cast<ThumpvaultAudioProcessor*> (state.processor))
{
    // Opaque is allowed because paint always fills the whole area first.
    setOpaque (true);
    pluginState.addListener (this);
    formatManager.registerBasicFormats();
    favouriteIcon = Artwork::get ("favourite");

    // Controls must exist before any getControl lookup. The sequencer strip is handed the slot
    // only when both were created.
    createControls();
    if (auto* slot = dynamic_cast<SampleLoaderButton*> (getControl ("sampleSlot")))
    {
        slot->addListener (this);
        if (auto* strip = dynamic_cast<SequencerComponent*> (getControl ("sequencerStrip")))
            strip->setSampleSlot (slot);
    }
    backgroundImage = Artwork::get ("background");
    // Every 50 ms, about twenty times a second, timerCallback follows the zip job and the
    // reduction meter.
    startTimer (50);
    setSize (MainLayout::designWidth, MainLayout::designHeight);

    // Added hidden: followZipJob shows the bar only while an export runs.
    addChildComponent (zipProgressBar);
    zipProgressBar.setBounds (MainLayout::find ("zipProgress").bounds);

    for (auto* name : { "exportBank", "openPresetFolder", "importBank", "information", "undo", "redo" })
        if (auto* b = dynamic_cast<juce::Button*> (getControl (name)))
            b->addListener (this);

    if (auto* b = getControl ("transientRetrig"))
    {
        b->getProperties().set (corvane::ExoAudioParameter::tooltipHelpProperty,
                                "Set Retrig to ensure the sample will always retrigger, even during overlapping notes.");
        b->getProperties().set ("Colour2", true);
    }

    // This relies on createControls having set bottomTabs from the "bottomTabs" layout entry.
    bottomTabs->bindToState (pluginState, this);
    // Binding runs after every control exists, since it looks each one up by name.
    bindControls();

    // One shared glow effect; setGlow resets its colour to the current accent each time it is
    // applied.
    highlightGlow = std::make_unique<juce::GlowEffect>();
    highlightGlow->setGlowProperties (2.0f, juce::Colours::white);

    if (processor != nullptr && processor->levelMeter != nullptr)
        processor->levelMeter->addListener (this);
    if (processor != nullptr)
        processor->zipJob.addListener (this);

    const std::pair<const char*, const char*> buttonTips[] {
        { "exportBank", "Export the currently selected Bank as a Zip File." },
        { "importBank", "Import a Bank." },
        { "openPresetFolder", "Open the preset banks in the file browser." },
        { "information", "Show the version." },
        { "undo", "Undo the last edit (Ctrl+Z)." },
        { "redo", "Redo the edit undone last (Ctrl+Shift+Z or Ctrl+Y)." },
    };
    for (auto [name, tip] : buttonTips)
        if (auto* b = dynamic_cast<juce::Button*> (getControl (name)))
            b->setTooltip (tip);
    if (auto* b = getControl ("transientLoop"))
        b->getProperties().set ("Colour2", true);

    // presetBrowser is set only if the layout has a "presetBrowser" entry, so the save dialog may
    // have no browser.
    if (presetBrowser != nullptr)
    {
        presetBrowser->addListener (this);
        saveDialog.browser = presetBrowser;
    }
    // The save dialog covers the whole window and stays hidden until savePresetButtonPressed opens
    // it.
    addChildComponent (saveDialog);
    saveDialog.setBounds (getLocalBounds());

    infoScreen = std::make_unique<InfoScreen>();
    infoScreen->logoImage = Artwork::get ("logo");
    addChildComponent (*infoScreen);
    infoScreen->setBounds (getLocalBounds());

    setWantsKeyboardFocus (true);
    // The focus order follows the layout table, and the history buttons start faded when there is
    // nothing to undo or redo.
    setFocusOrder();
    editHistory.getChangeBroadcaster().addChangeListener (this);
    updateHistoryButtons();
}

MainUI::~MainUI()
{
    // A pending async update must not run on a destroyed window.
    cancelPendingUpdate();
    editHistory.getChangeBroadcaster().removeChangeListener (this);
    if (presetBrowser != nullptr)
        presetBrowser->removeListener (this);
    removeGlows();

    if (processor != nullptr && processor->levelMeter != nullptr)
        processor->levelMeter->removeListener (this);
    if (processor != nullptr)
        processor->zipJob.removeListener (this);

    // Every parameter, and the dummy one, drops its binding here. The controls are deleted only
    // after this body, so no parameter is left pointing at one of them.
    for (auto* p : pluginState.getParameters())
        p->unBind();
    pluginState.getDummyParameter().unBind();

    pluginState.removeListener (this);
}

//==============================================================================
std::unique_ptr<juce::Component> MainUI::createControl (const juce::String& name, int kindValue)
{
    // Plain widgets are chosen by kind. The panel kind leaves the switch and is chosen by name
    // below. The progress bar kind returns null, so createControls skips it.
    switch ((Kind) kindValue)
    {
        case Kind::knobA:
            return createKnob ("knobA");

        case Kind::knobB:
            return createKnob ("knobB");

        case Kind::curveSlider:
            return std::make_unique<corvane::CurveSlider>();

        case Kind::numberSlider:
            return std::make_unique<corvane::NumberDragSlider>();

        case Kind::meterOutput:
            return createMeter ("meterOutput", 0.0, 1.0);

        case Kind::meterReduction:
            return createMeter ("meterReduction", gainReductionFloor, 0.0);

        case Kind::toggleSmall:
        {
            auto toggle = std::make_unique<corvane::ImageToggleButton>();
            toggle->onOffText = true;
            giveImages (*toggle, "toggleSmall");
            return toggle;
        }

        case Kind::toggleWide:
        {
            auto toggle = createToggle (MainLayout::find (name).caption);
            // Each wide toggle looks up its own art key, "toggleWide." plus the layout name.
            giveImages (*toggle, "toggleWide." + name);
            return toggle;
        }

        case Kind::toggleVelocity:
        {
            auto toggle = createToggle (MainLayout::find (name).caption);
            giveImages (*toggle, "toggleVelocity");
            return toggle;
        }

        case Kind::toggleText:
            // The caption is chosen by name: "transientRetrig" gets "Retrig", and any other text
            // toggle gets "Loop".
            return createToggle (name == "transientRetrig" ? "Retrig" : "Loop");

        case Kind::pushButton:
        {
            auto button = createPushButton (MainLayout::find (name).caption);
            giveImages (*button, "pushButton." + name);
            return button;
        }

        case Kind::progressBar:
            return nullptr; // the progress bar is a member

        case Kind::panel:
            break;
    }

    if (name == "presetBrowser")
    {
        auto browser = createPresetBrowser (pluginState, favouriteIcon);
        // A raw pointer is kept; after createControls the browser is owned by ownedControls.
        presetBrowser = browser.get();
        return browser;
    }
    if (name == "sampleSlot")     return createSampleSlot (pluginState);
    if (name == "sequencerStrip") return createSequencerStrip (pluginState);
    if (name == "effectRack")     return createEffectRack (pluginState);
    if (name == "filterDisplay")  return createFilterDisplay (pluginState);
    if (name == "osc1Wave")       return createWaveSelector (pluginState, OSC1_WAVETABLE);
    if (name == "osc2Wave")       return createWaveSelector (pluginState, OSC2_WAVETABLE);
    if (name == "bottomTabs")     return std::make_unique<BottomTabbedScreen>();

    // An unknown panel name asserts in debug builds and shows a labelled placeholder otherwise.
    jassertfalse;
    return std::make_unique<PlaceholderPanel> (name);
}

void MainUI::createControls()
{
    // Controls are created in layout order. If two entries share a name, the map points at the
    // later one, but both stay owned and visible.
    for (auto& place : MainLayout::controls())
    {
        auto control = createControl (place.name, (int) place.kind);
        if (control == nullptr)
            continue;

        control->setBounds (place.bounds);
        addAndMakeVisible (*control);
        controlsByName[place.name] = control.get();

        if (place.name == "bottomTabs")
            bottomTabs = static_cast<BottomTabbedScreen*> (control.get());

        // Ownership moves last; the raw pointers taken above stay valid while the OwnedArray holds
        // the control.
        ownedControls.add (std::move (control));
    }
}

void MainUI::bindControls()
{
    for (auto& place : MainLayout::controls())
    {
        if (place.parameterId.isEmpty())
            continue;

        auto* control = getControl (place.name);
        // Knob is tested before juce::Slider because a Knob is also a Slider and would otherwise
        // get the plain slider binding. A name with no control fails every cast and is left
        // unbound.
        if (auto* knob = dynamic_cast<corvane::Knob*> (control))
        {
            // Octave modulation arrives in octaves, not as a share of the range.
            const bool octave = place.parameterId == OSC1_OCTAVE || place.parameterId == OSC2_OCTAVE
                                || place.parameterId == SUB_OCTAVE;
            // The last argument is false only for the three octave parameters.
            bindKnobToParameter (pluginState, place.parameterId, *knob, ! octave);
        }
        else if (auto* slider = dynamic_cast<juce::Slider*> (control))
            pluginState.bind (place.parameterId, slider);
        else if (auto* button = dynamic_cast<juce::Button*> (control))
            pluginState.bind (place.parameterId, button);
    }
}

juce::Component* MainUI::getControl (const juce::String& layoutName) const
{
    const auto found = controlsByName.find (layoutName);
    return found != controlsByName.end() ? found->second : nullptr;
}

//==============================================================================
void MainUI::presetLoaded()
{
    // May run on a host's state thread: only note it.
    presetChanged = true;
    // Repeated loads before the update runs collapse into one call of handleAsyncUpdate on the
    // message thread.
    triggerAsyncUpdate();
}

void MainUI::handleAsyncUpdate()
{
    // exchange clears the flag and reads it in one step, so a load arriving during the refresh
    // sets it again and posts another update.
    if (! presetChanged.exchange (false))
        return;

    // The sample slot and the effect rack's displays pick up the new sound here once they exist.
    if (auto* slot = dynamic_cast<SampleLoaderButton*> (getControl ("sampleSlot")))
        if (auto* instrument = dynamic_cast<ThumpvaultAudioProcessor*> (pluginState.processor))
            slot->setSample (&instrument->wave);
    repaint();
}

void MainUI::savePresetButtonPressed (juce::String bank, juce::String presetName, juce::String extension)
{
    saveDialog.open (&pluginState, bank, presetName, extension);
    // The dialog is brought to the front and takes the keyboard focus.
    saveDialog.toFront (true);
}

void MainUI::updateLevelMetersUI (float left, float right)
{
    auto show = [] (juce::Component* c, float value)
    {
        if (auto* meter = dynamic_cast<juce::Slider*> (c))
            meter->setValue (juce::jlimit (0.0f, 1.0f, std::isfinite (value) ? value : 0.0f), juce::sendNotificationAsync);
    };
    show (getControl ("outputMeterLeft"), left);
    show (getControl ("outputMeterRight"), right);
}

void MainUI::timerCallback()
{
    // The zip job is followed even when there is no voice or the sidechain is off.
    followZipJob();

    if (processor == nullptr || processor->voice == nullptr)
        return;
    // With the sidechain off the meter keeps its last value.
    if (pluginState.getParameter (SIDECHAIN_ON).getValue() == 0.0f)
        return;

    if (auto* meter = dynamic_cast<juce::Slider*> (getControl ("gainReductionMeter")))
    {
        // For example, a reduction of -3 dB gives -12 - (-3) = -9, and a reduction of 0 gives -12,
        // the empty meter.
        const auto reading = gainReductionFloor - processor->voice->getSideChainReductionDecibels();
        const auto shown = std::isfinite (reading) ? juce::jlimit (gainReductionFloor, 0.0f, reading) : gainReductionFloor;
        meter->setValue (shown, juce::sendNotificationAsync);
    }
}

void MainUI::buttonClicked (juce::Button* button)
{
    // The cast gives access to showSampleMenu, and the identity test makes sure the button is the
    // layout's sample slot.
    if (auto* slot = dynamic_cast<SampleLoaderButton*> (button); slot != nullptr && button == getControl ("sampleSlot"))
        slot->showSampleMenu (this, pluginState.contentFolder.getChildFile ("Samples"));
    else if (button == getControl ("information"))
    {
        // The assignments are filled in before the screen is shown and raised without taking
        // focus.
        infoScreen->showControllerAssignments (pluginState.midiControllers);
        infoScreen->setVisible (true);
        infoScreen->toFront (false);
    }
    else if (button == getControl ("exportBank"))
    {
        if (presetBrowser != nullptr)
            presetBrowser->exportCurrentBank();
        // Checked at once, so the progress bar appears without waiting up to 50 ms for the timer.
        followZipJob();
    }
    else if (button == getControl ("importBank"))
    {
        if (presetBrowser != nullptr)
            presetBrowser->importBank();
    }
    else if (button == getControl ("undo"))
        editHistory.undo();
    else if (button == getControl ("redo"))
        editHistory.redo();
    else if (button == getControl ("openPresetFolder"))
    {
        // The folder is opened only if it exists as a directory.
        if (pluginState.presetsFolder.isDirectory())
            pluginState.presetsFolder.startAsProcess();
    }
}

void MainUI::followZipJob()
{
    // The job belongs to the processor and may outlive this window: its progress is only read.
    const bool running = processor != nullptr && processor->zipJob.isBusy();
    // zipProgress is the variable the progress bar reads, so writing it moves the bar.
    if (running)
        zipProgress = processor->zipJob.getProgress();
    // Visibility is changed only when it differs, so the timer does not trigger needless
    // visibility changes.
    if (zipProgressBar.isVisible() != running)
        zipProgressBar.setVisible (running);
}

void MainUI::success (juce::File zipFile)
{
    zipProgressBar.setVisible (false);
    // Any earlier success screen is deleted when the pointer is replaced.
    zipSuccessScreen = std::make_unique<ZipSuccessComponent> (zipFile);
    zipSuccessScreen->setBounds (getLocalBounds());
    addAndMakeVisible (*zipSuccessScreen);
    zipSuccessScreen->toFront (false);
}

void MainUI::zipFailed (const juce::String&)
{
    // The browser's status line says why.
    zipProgressBar.setVisible (false);
}

//==============================================================================
void MainUI::paint (juce::Graphics& g)
{
    // This fill lies behind either the background art or the fallback frames.
    g.fillAll (juce::Colour (0xff323e44));

    if (backgroundImage.isValid())
    {
        const auto w = (float) backgroundImage.getWidth(), h = (float) backgroundImage.getHeight();
        // The art is scaled to fit 2048 x 1229, keeping its aspect ratio, and centred on (1024,
        // 614.5). For example, a 4096 x 2458 image gets s = 0.5 and fills the window exactly.
        const auto s = juce::jmin (2048.0f / w, 1229.0f / h);
        g.drawImage (backgroundImage, { 1024.0f - w * s / 2.0f, 614.5f - h * s / 2.0f, w * s, h * s });
        return;
    }

    // Until the artwork is drawn: the section frames and captions from the layout table.
    const auto accent = EditorColours::accent (*this);
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    for (auto& section : MainLayout::sections())
    {
        // Sections outside the repainted area are skipped.
        if (! g.clipRegionIntersects (section.bounds))
            continue;
        g.setColour (juce::Colours::black.withAlpha (0.18f));
        g.fillRoundedRectangle (section.bounds.toFloat(), 10.0f);
        g.setColour (accent.withAlpha (0.45f));
        g.drawRoundedRectangle (section.bounds.toFloat().reduced (1.0f), 10.0f, 2.0f);
        g.setColour (accent);
        // The title sits top-right in a 28 px strip, inset 14 px across and 6 px down.
        g.drawText (section.title, section.bounds.reduced (14, 6).removeFromTop (28), juce::Justification::topRight);
    }

    g.setFont (juce::Font (17.0f));
    g.setColour (juce::Colours::lightgrey);
    for (auto& place : MainLayout::controls())
    {
        // Push buttons carry their caption on the button itself, so only other captioned controls
        // get one underneath.
        if (place.caption.isEmpty() || place.kind == Kind::pushButton)
            continue;
        // The caption area starts 2 px below the control, is 30 px wider on each side and 22 px
        // tall.
        const auto below = juce::Rectangle<int> (place.bounds.getX() - 30, place.bounds.getBottom() + 2, place.bounds.getWidth() + 60, 22);
        if (g.clipRegionIntersects (below))
            g.drawText (place.caption, below, juce::Justification::centredTop);
    }
}

void MainUI::paintOverChildren (juce::Graphics& g)
{
    // The outline and the cable are drawn over the child controls.
    focusWalk.paintOutline (g);
    if (dragging)
        paintCable (g);
}

void MainUI::paintCable (juce::Graphics& g)
{
    // Four cubic curves approximate a circle of radius 4 centred on (x, y), drawn at both ends of
    // the cable.
    auto ring = [] (juce::Path& path, float x, float y)
    {
        path.startNewSubPath (x, y - 4.0f);
        path.cubicTo (x + 2.2f, y - 4.0f, x + 4.0f, y - 2.2f, x + 4.0f, y);
        path.cubicTo (x + 4.0f, y + 2.2f, x + 2.2f, y + 4.0f, x, y + 4.0f);
        path.cubicTo (x - 2.2f, y + 4.0f, x - 4.0f, y + 2.2f, x - 4.0f, y);
        path.cubicTo (x - 4.0f, y - 2.2f, x - 2.2f, y - 4.0f, x, y - 4.0f);
        path.closeSubPath();
    };

    const auto x0 = (float) dragStart.x, y0 = (float) dragStart.y;
    const auto x1 = dragPosition.x, y1 = dragPosition.y;
    cablePath.clear();
    ring (cablePath, x0, y0);
    cablePath.startNewSubPath (x0, y0);
    // The first control point lies 40% of the way across and sags by 60% of the horizontal
    // distance. For example, from (100,100) to (300,100) it is (180,220). cableBounds uses the
    // same point, so the two must change together.
    cablePath.cubicTo (x0 + 0.4f * (x1 - x0), y0 + 0.6f * std::abs (x1 - x0), x1, y1, x1, y1);
    ring (cablePath, x1, y1);

    const auto accent = EditorColours::accent (*this);
    auto scaled = [accent] (float factor)
    {
        // Each colour channel is multiplied by the factor while alpha is kept, which darkens the
        // accent.
        return juce::Colour::fromRGBA ((juce::uint8) (accent.getRed() * factor), (juce::uint8) (accent.getGreen() * factor),
                                       (juce::uint8) (accent.getBlue() * factor), accent.getAlpha());
    };
    auto brightened = [accent]
    {
        // Each channel's distance to 255 is divided by 1.3; for example 100 becomes 255 - 155 /
        // 1.3, which truncates to 135.
        auto up = [] (juce::uint8 c) { return (juce::uint8) (255 - (255 - c) / 1.3); };
        return juce::Colour::fromRGBA (up (accent.getRed()), up (accent.getGreen()), up (accent.getBlue()), accent.getAlpha());
    };

    // A wide, dark 8 px stroke goes under a 3 px accent core. Both gradients are radial, centred
    // on the drag start.
    g.setGradientFill (juce::ColourGradient (scaled (0.25f), x0, y0, scaled (0.5f), x1, y1, true));
    g.strokePath (cablePath, juce::PathStrokeType (8.0f));
    g.setGradientFill (juce::ColourGradient (accent, x0, y0, brightened(), x1, y1, true));
    g.strokePath (cablePath, juce::PathStrokeType (3.0f));
}

//== modulation drag ===========================================================
juce::Point<float> MainUI::mainPosition (const juce::MouseEvent& e, juce::Component& main)
{
    return e.getEventRelativeTo (&main).position;
}

int MainUI::destinationIndexOf (juce::Component* c) const
{
    // The walk climbs from c through its parents, stopping at this window. The first component
    // bound as some parameter's slider or button gives the index; otherwise the result is 0.
    for (; c != nullptr && c != this; c = c->getParentComponent())
        for (auto* p : pluginState.getParameters())
            if (p->getSlider() == c || p->getButton() == c)
                return p->destinationIndex;
    return 0;
}

juce::Component* MainUI::boundControlForDestination (int destination) const
{
    for (auto* p : pluginState.getParameters())
    {
        if (p->destinationIndex != destination)
            continue;
        juce::Component* control = p->getSlider();
        if (control == nullptr)
            control = p->getButton();
        // Only a control inside this window counts; the first parameter in order with that
        // destination wins.
        if (control != nullptr && isParentOf (control))
            return control;
    }
    return nullptr;
}

void MainUI::setGlow (juce::Component* target)
{
    if (target == nullptr || highlightGlow == nullptr)
        return;
    highlightGlow->setGlowProperties (1.0f, EditorColours::accent (*this));
    target->setComponentEffect (highlightGlow.get());
    // Each component is listed once, so removeGlows clears each effect once.
    glowingComponents.addIfNotAlreadyThere (target);
}

void MainUI::removeGlows()
{
    for (auto* c : glowingComponents)
        c->setComponentEffect (nullptr);
    glowingComponents.clear();
}

void MainUI::mouseEnter (const juce::MouseEvent& e)
{
    auto* source = e.eventComponent;
    // Only components carrying a "Row" property act as modulation handles.
    if (source == this || source == nullptr || ! source->getProperties().contains ("Row"))
        return;

    removeGlows();
    if (auto* matrix = pluginState.getModulationState())
    {
        const int destination = matrix->getRow ((int) source->getProperties()["Row"]).destIndex;
        // A destination of 0 means the row has none, so nothing glows.
        if (destination > 0)
            setGlow (boundControlForDestination (destination));
    }
}

void MainUI::mouseExit (const juce::MouseEvent& e)
{
    // During a drag, leaving the handle keeps the drop-target glow.
    if (e.eventComponent != this && ! dragging)
        removeGlows();
}

void MainUI::mouseDown (const juce::MouseEvent& e)
{
    auto* source = e.eventComponent;
    if (source == this || source == nullptr || ! source->getProperties().contains ("Row"))
        return;

    // The press only arms the drag; dragging starts at the first mouseDrag. dragSourceIndex stays
    // -1 when there is no matrix, no "Source" property, or an unknown source name.
    dragArmed = true;
    dragRow = (int) source->getProperties()["Row"];
    dragSourceIndex = -1;
    if (auto* matrix = pluginState.getModulationState())
        if (source->getProperties().contains ("Source"))
            dragSourceIndex = matrix->sourceNames.indexOf (source->getProperties()["Source"].toString());
    // The start is kept in this window's coordinates, where the cable is painted.
    dragStart = mainPosition (e, *this).toInt();
}

juce::Rectangle<int> MainUI::cableBounds() const
{
    if (! dragging)
        return {};

    const auto start = dragStart.toFloat();
    const auto sag = juce::Point<float> (start.x + 0.4f * (dragPosition.x - start.x),
                                         start.y + 0.6f * std::abs (dragPosition.x - start.x));
    // The box covers both ends and the sag point, grown by 12 px to hold the 8 px stroke and the
    // end rings.
    return juce::Rectangle<float> (start, dragPosition).getUnion (juce::Rectangle<float> (sag, sag))
               .expanded (12.0f).getSmallestIntegerContainer();
}

void MainUI::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragArmed)
        return;

    // The system's crosshair: the framework draws its dragging hand from a GIF that its decoder
    // reads out of bounds.
    e.eventComponent->setMouseCursor (juce::MouseCursor::CrosshairCursor);
    const auto before = cableBounds();
    dragging = true;
    dragPosition = mainPosition (e, *this);
    // Repainting the union of the old and new boxes erases the previous cable as well as drawing
    // the new one.
    repaint (before.getUnion (cableBounds()));

    // Outside the window no hit test is made and the current glows stay.
    if (! getLocalBounds().toFloat().contains (dragPosition))
        return;

    auto* under = getComponentAt (dragPosition.toInt());
    if (destinationIndexOf (under) > 0)
    {
        // Only a slider or button that is itself bound to a destination glows, found by climbing
        // from the component under the mouse.
        for (auto* c = under; c != nullptr && c != this; c = c->getParentComponent())
            if (destinationIndexOf (c) > 0 && (dynamic_cast<juce::Slider*> (c) != nullptr || dynamic_cast<juce::Button*> (c) != nullptr))
            {
                setGlow (c);
                break;
            }
    }
    else
    {
        removeGlows();
    }
}

void MainUI::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging)
    {
        dragArmed = false;
        return;
    }

    e.eventComponent->setMouseCursor (juce::MouseCursor::NormalCursor);
    const auto position = mainPosition (e, *this);
    removeGlows();

    auto* matrix = pluginState.getModulationState();
    if (matrix != nullptr && getLocalBounds().toFloat().contains (position))
    {
        const int destination = destinationIndexOf (getComponentAt (position.toInt()));
        // The drop counts only on a valid destination inside the window while a processor exists.
        if (destination > 0 && matrix->isValidDestination (destination) && pluginState.processor != nullptr)
        {
            // A counted hold: a preset or sample load finishing meanwhile must not resume audio.
            corvane::ExoAudioProcessor::holdProcessing (pluginState.processor, true);
            const auto& destinationName = matrix->destinationNames[destination];
            // A source index below 1 changes only the row's destination; otherwise the source and
            // destination are set together.
            if (dragSourceIndex < 1)
                matrix->setDestinationForRow (dragRow, destination, destinationName);
            else
                matrix->setRow (dragRow, dragSourceIndex, destination, matrix->sourceNames[dragSourceIndex], destinationName);
            corvane::ExoAudioProcessor::holdProcessing (pluginState.processor, false);
        }
    }

    // The cable box is taken before dragging is cleared, because cableBounds returns an empty box
    // once it is false.
    const auto cable = cableBounds();
    // mouseDown sets dragSourceIndex again before the next drag.
    dragSourceIndex = 0;
    dragArmed = dragging = false;
    repaint (cable);
}

//== keyboard, focus and history ===============================================
void MainUI::setFocusOrder()
{
    std::vector<juce::Component*> controls;
    // Layout entries with no control, such as the progress bar, are left out of the walk.
    for (auto& place : MainLayout::controls())
        if (auto* c = getControl (place.name))
            controls.push_back (c);
    focusWalk.orderControls (std::move (controls));
}

juce::Component& MainUI::focusScope()
{
    // An open overlay keeps the walk to itself.
    for (juce::Component* overlay : { (juce::Component*) zipSuccessScreen.get(), (juce::Component*) &saveDialog,
                                      (juce::Component*) infoScreen.get() })
        if (overlay != nullptr && overlay->isVisible())
            return *overlay;
    return *this;
}

std::vector<juce::Component*> MainUI::getFocusOrder()
{
    return focusWalk.order (focusScope());
}

void MainUI::moveFocus (bool forwards)
{
    focusWalk.move (focusScope(), forwards);
}

bool MainUI::keyStateChanged (bool isKeyDown)
{
    if (isKeyDown)
        focusWalk.keyboardUsed();
    // Returning false lets other components still handle the key.
    return false;
}

bool MainUI::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Lower-casing lets Shift+Z match 'z'.
    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());

    // Command+Z undoes, while Command+Shift+Z and Command+Y redo. Alt combinations pass through,
    // and the key is consumed.
    if (mods.isCommandDown() && ! mods.isAltDown() && (letter == 'z' || letter == 'y'))
    {
        if (letter == 'z' && ! mods.isShiftDown())
            editHistory.undo();
        else
            editHistory.redo();
        return true;
    }

    // Shift+Tab walks backwards; Tab with Command or Alt is left to others.
    if (key.isKeyCode (juce::KeyPress::tabKey) && ! mods.isCommandDown() && ! mods.isAltDown())
    {
        moveFocus (! mods.isShiftDown());
        return true;
    }
    return false;
}

void MainUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateHistoryButtons();
}

void MainUI::updateHistoryButtons()
{
    // The art has no disabled look: an idle button fades instead.
    auto show = [] (juce::Component* b, bool available)
    {
        if (b == nullptr)
            return;
        // An unavailable button is disabled and drawn at 40% opacity.
        b->setEnabled (available);
        b->setAlpha (available ? 1.0f : 0.4f);
    };
    show (getControl ("undo"), editHistory.canUndo());
    show (getControl ("redo"), editHistory.canRedo());
}
