#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "FocusWalk.h"
#include "PresetBrowser.h"
#include "SavePresetComponent.h"
#include "ZipListener.h"
#include "ZipSuccessComponent.h"
#include "corvane_lib/gui/EditHistory.h"
#include "corvane_lib/parameters/PluginState.h"
#include "corvane_lib/processor/LevelMeter.h"

#include <atomic>
#include <map>

class BottomTabbedScreen;
class InfoScreen;
class ThumpvaultAudioProcessor;

/** The whole main window at its 2048 x 1229 design size: every control of the layout table,
    bound to its parameter, the meters, the panels and the overlays, and the drag of a
    modulation row's handle onto the control it should modulate. It also owns the undo history
    with its two buttons and shortcuts, and the keyboard focus: Tab walks the controls panel by
    panel, and the control reached by keyboard wears an outline.
    Engine listeners may fire on any thread; they only record the change and post it here. */
class MainUI : public juce::Component,
               public PresetBrowser::Listener,
               public corvane::PluginState::Listener,
               public juce::Timer,
               public corvane::LevelMeter::Listener,
               public juce::Button::Listener,
               public juce::Slider::Listener,
               public ZipListener,
               public corvane::EditHistory::Owner,
               private juce::ChangeListener,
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

    //== keyboard and history =================================================
    /** Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo; Tab and Shift+Tab move the focus. */
    bool keyPressed (const juce::KeyPress&) override;
    /** Any key going down in the window puts the outline on the focused control. */
    bool keyStateChanged (bool isKeyDown) override;
    corvane::EditHistory& getEditHistory() override { return editHistory; }
    /** Moves the keyboard focus to the next (or previous) control, wrapping at either end;
        inside an open overlay it stays in the overlay. */
    void moveFocus (bool forwards);
    /** The controls Tab visits, in order. */
    std::vector<juce::Component*> getFocusOrder();
    /** The control that wears the focus outline, or null. */
    juce::Component* getOutlinedControl() const { return focusWalk.getOutlinedControl(); }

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
    void setFocusOrder();
    juce::Component& focusScope();
    void paintCable (juce::Graphics&);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void updateHistoryButtons();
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

    FocusWalk focusWalk { *this };

    // Last, so it goes first: it watches the state and the desktop while it lives.
    corvane::EditHistory editHistory { pluginState };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainUI)
};
