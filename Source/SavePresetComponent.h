#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane { class PluginState; }
class PresetBrowser;

/** The dialog over the whole window that asks whether to override an existing preset or save
    the sound under a new name. Nothing is replaced without being asked; a failed save keeps the
    dialog open and says why. Its name field keeps its text between uses. */
class SavePresetComponent : public juce::Component,
                            public juce::TextEditor::Listener,
                            public juce::Button::Listener
{
public:
    SavePresetComponent();
    ~SavePresetComponent() override;

    /** Shows the dialog for bank, offering to override presetName. */
    void open (corvane::PluginState* state, const juce::String& bankToSaveInto, const juce::String& presetToOverride,
               const juce::String& fileExtension);

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void buttonClicked (juce::Button* button) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;

    PresetBrowser* browser = nullptr;
    corvane::PluginState* pluginState = nullptr;
    juce::String bank, presetName, extension { ".808Preset" };

    juce::TextButton cancelButton, overrideButton;
    juce::Label overrideLabel;
    juce::TextButton saveButton;
    juce::Label saveLabel;
    juce::TextEditor nameEditor;

    /** Why a save did not happen, or what Save will do next. */
    juce::String getMessage() const { return message; }

private:
    void overridePressed();
    void savePressed();
    /** Writes file; on success the browser lists and selects it and the dialog closes. */
    bool saveTo (const juce::File& file);
    bool namesCurrentPreset (const juce::File& target) const;
    juce::File fileFor (const juce::String& name, juce::String& whyNot) const;
    void showMessage (const juce::String& text);

    /** A Save that would replace this file waits for a second press. */
    juce::File replaceAsked;
    juce::String message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetComponent)
};
