#pragma once

#include "BrowserSection.h"
#include "PresetLibrary.h"
#include "ZipListener.h"
#include "corvane_lib/gui/ExoComboBox.h"
#include "corvane_lib/gui/ImageToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane { class PluginState; }
class ZipThread;

/** The preset browser at the left of the main window: bank creation, the bank selector and
    arrows, the preset list, the preset arrows, the name field and Save. What it lists and does
    lives in PresetLibrary; this panel shows it, and says in one line what went wrong. */
class PresetBrowser : public juce::Component,
                      public juce::KeyListener,
                      public juce::ScrollBar::Listener,
                      public juce::ComboBox::Listener,
                      public juce::Button::Listener,
                      public juce::TextEditor::Listener,
                      public ZipListener
{
    // First: the controls read it from their construction on.
    PresetLibrary library;
    juce::Image favouriteIcon;

public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void bankSelected (juce::File& bankFolder) { juce::ignoreUnused (bankFolder); }
        virtual void presetSelected (juce::File& presetFile) { juce::ignoreUnused (presetFile); }
        /** A file of that name exists: ask whether to override it or save under a new name. */
        virtual void savePresetButtonPressed (juce::String bank, juce::String presetName, juce::String extension)
        {
            juce::ignoreUnused (bank, presetName, extension);
        }
        virtual void scrollbarMoved (double, double) {}
        virtual void favouriteChanged (juce::File&) {}
    };

    PresetBrowser (juce::File presetsFolder, juce::File favouritesFolder, juce::Image& favouriteIcon,
                   juce::String startBank, juce::String startPreset);
    ~PresetBrowser() override;

    /** Loads and saves go through this state; the selection follows its current preset. */
    void setPluginState (corvane::PluginState* state);
    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeFirstMatchingValue (l); }

    /** Bank export and import run on this job (the processor's); the browser reports them. */
    void attachZipJob (ZipThread* job);
    /** Packs the current bank into "<bank>.zip" in the presets folder. */
    void exportCurrentBank();
    /** Asks for a zip file (the system's chooser, or the framework's own when there is none)
        and imports it. */
    void importBank();
    void importZipFile (const juce::File& zipFile);

    PresetLibrary& getLibrary() noexcept { return library; }
    const PresetLibrary& getLibrary() const noexcept { return library; }

    void setCurrentBank (juce::String name, bool = false);
    /** Loads the named preset of the current bank (nothing happens for a name not listed). */
    void setCurrentPreset (juce::String name, bool notifyListeners);
    void nextBank();
    void previousBank();
    /** Lists the current bank again. */
    void refresh();
    /** A save elsewhere (the save dialog) wrote file: list and select it without loading it. */
    void presetSaved (const juce::File& file);

    void browserItemFavourited (juce::String name, int row, bool);
    void browserItemChangedFromKeypress (BrowserSection* section, juce::String name, int targetRow);
    void rowClicked (int row);

    /** What the status line says; empty when all is well. */
    juce::String getStatusText() const { return statusText; }
    void showStatus (const juce::String& text, bool isProblem);
    void drawFavouriteIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour fallback) const;

    void resized() override;
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics& g) override;

    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    // ZipListener
    void success (juce::File zipFile) override;
    void zipFailed (const juce::String& message) override;
    void bankImported (const juce::String& summary) override;

    corvane::ExoComboBox bankSelector { false };
    corvane::ImageToggleButton nextBankButton, previousBankButton, nextPresetButton, previousPresetButton, savePresetButton;
    BrowserSection presetList { *this };
    juce::TextEditor bankNameEditor, presetNameEditor;
    corvane::ImageToggleButton createBankButton;

    bool showFavouritesHint = false;

private:
    void stepPreset (int direction);
    void savePressed();
    void createBankPressed();
    void fillBankSelector();
    /** Shows the library's state: selector, rows, selection and the name field. */
    void showLibrary();
    void notifyBankSelected();
    void notifyPresetSelected();
    /** The line between the bank selector and the list that says what went wrong or happened. */
    juce::Rectangle<int> statusArea() const;

    corvane::PluginState* pluginState = nullptr;
    juce::Array<Listener*> listeners;
    ZipThread* zipJob = nullptr;
    juce::String statusText;
    bool statusIsProblem = false;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
