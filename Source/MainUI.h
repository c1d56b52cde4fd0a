#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "PresetBrowser.h"
#include "SavePresetComponent.h"
#include "ZipListener.h"
#include "ZipSuccessComponent.h"
#include "corvane_lib/parameters/PluginState.h"
#include "corvane_lib/processor/LevelMeter.h"

#include <atomic>
#include <map>

class BottomTabbedScreen;
class InfoScreen;
class ThumpvaultAudioProcessor;

/** The whole main window at its 2048 x 1229 design size: every control of the layout table,
    bound to its parameter, the meters, the panels and the overlays, and the drag of a
    modulation row's handle onto the control it should modulate.
    Engine listeners may fire on any thread; they only record the change and post it here. */
class MainUI : public juce::Component,
               public PresetBrowser::Listener,
               public corvane::PluginState::Listener,
               public juce::Timer,
               public corvane::LevelMeter::Listener,
               public juce::Button::Listener,
               public juce::Slider::Listener,
               public ZipListener,
               private juce::AsyncUpdater
{
public:
    explicit MainUI (corvane::PluginState& state);
    ~MainUI() override;

    //== listeners ============================================================
    void savePresetButtonPressed (juce::String bank, juce::String presetName, juce::String extension) override;
    void beforePresetLoaded() override {}
    void presetLoaded() override;
    void updateLevelMetersUI (float left, float right) override;
    void updateLevelMetersUIRMS (float, float) override {}
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override {}
    void success (juce::File zipFile) override;
    void zipFailed (const juce::String& message) override;

    //== drawing and the modulation drag ======================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    //== access for the frame, the panels and the tests =======================
    /** The control placed for a layout entry (MainLayout names), or null. */
    juce::Component* getControl (const juce::String& layoutName) const;
    InfoScreen& getInfoScreen() noexcept { return *infoScreen; }
    /** The screen shown after a finished export, or null. */
    ZipSuccessComponent* getZipSuccessScreen() const noexcept { return zipSuccessScreen.get(); }
    PresetBrowser* getPresetBrowser() const noexcept { return presetBrowser; }
    juce::ProgressBar& getZipProgressBar() noexcept { return zipProgressBar; }
    BottomTabbedScreen& getBottomTabs() noexcept { return *bottomTabs; }
    corvane::PluginState& getPluginState() noexcept { return pluginState; }
    /** The components glowing as drop targets just now. */
    const juce::Array<juce::Component*>& getGlowingComponents() const noexcept { return glowingComponents; }

    /** The matrix destination a control stands for, through the parameter bound to it (or to
        one of its parents); 0 when it is none. */
    int destinationIndexOf (juce::Component* c) const;

private:
    void createControls();
    void bindControls();
    std::unique_ptr<juce::Component> createControl (const juce::String& layoutName, int kind);
    void handleAsyncUpdate() override;
    void followZipJob();
    void setGlow (juce::Component* target);
    void removeGlows();
    juce::Component* boundControlForDestination (int destination) const;
    juce::Rectangle<int> cableBounds() const;
    static juce::Point<float> mainPosition (const juce::MouseEvent& e, juce::Component& main);

    corvane::PluginState& pluginState;
    ThumpvaultAudioProcessor* processor = nullptr;

    double zipProgress = 0.0;
    juce::ProgressBar zipProgressBar { zipProgress };
    std::unique_ptr<InfoScreen> infoScreen;
    std::unique_ptr<ZipSuccessComponent> zipSuccessScreen;

    juce::Array<juce::Component*> glowingComponents;
    std::unique_ptr<juce::GlowEffect> highlightGlow;
    juce::Path cablePath;
    juce::AudioFormatManager formatManager;

    bool dragArmed = false, dragging = false;
    juce::Point<float> dragPosition;
    int dragSourceIndex = -1;
    juce::Point<int> dragStart;
    int dragRow = -1;

    juce::OwnedArray<juce::Component> ownedControls;
    std::map<juce::String, juce::Component*> controlsByName;
    BottomTabbedScreen* bottomTabs = nullptr;
    juce::Image backgroundImage;
    juce::Image favouriteIcon;
    PresetBrowser* presetBrowser = nullptr;
    SavePresetComponent saveDialog;

    std::atomic<bool> presetChanged { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainUI)
};
