/*
 * Implements a preset save dialog that covers the whole window. open records the state, bank and
 * preset name, then enables and labels the override button according to whether that preset's file
 * exists and whether it is the current sound. fileFor resolves a name to a file through the plugin
 * state, and saveTo writes through the browser's library when a browser is set, or through the
 * plugin state otherwise. Save refuses blank names and folders, and asks for a second press before
 * overwriting, while typing resets that confirmation. Messages are drawn in one fixed area.
 */
#include "SavePresetComponent.h"

#include "PresetBrowser.h"
#include "corvane_lib/parameters/PluginState.h"

namespace
{
constexpr int accentColourId = 0xD56D;
// showMessage repaints only this rectangle, and paint draws the message inside it.
const juce::Rectangle<int> messageArea (16, 934, 336, 44);

void styleLabel (juce::Label& label, const juce::String& text)
{
    label.setText (TRANS (text), juce::dontSendNotification);
    label.setFont (juce::Font (30.0f));
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colours::lightgrey);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
}
} // namespace

SavePresetComponent::SavePresetComponent()
{
    cancelButton.setButtonText (TRANS ("Cancel"));
    overrideButton.setButtonText (TRANS ("Override"));
    saveButton.setButtonText (TRANS ("Save"));
    styleLabel (overrideLabel, "Override Current Preset?");
    styleLabel (saveLabel, "Save As New Preset?");

    nameEditor.setMultiLine (false);
    nameEditor.setTextToShowWhenEmpty (TRANS ("Enter Name..."), juce::Colours::grey);
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::lightgrey);
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::lightgrey);
    nameEditor.setFont (juce::Font (24.0f));
    nameEditor.setColour (juce::TextEditor::textColourId, juce::Colour (0xffebd351));
    nameEditor.addListener (this);

    for (auto* b : { &cancelButton, &overrideButton, &saveButton })
        b->addListener (this);
    for (auto* c : std::initializer_list<juce::Component*> { &cancelButton, &overrideButton, &overrideLabel, &saveButton,
                                                             &saveLabel, &nameEditor })
        addAndMakeVisible (c);

    // All controls use fixed positions inside the box that paint draws at x 9 to 359 and y 657 to
    // 1077.
    cancelButton.setBounds (64, 984, 240, 48);
    overrideButton.setBounds (64, 728, 240, 48);
    overrideLabel.setBounds (24, 672, 320, 24);
    saveButton.setBounds (240, 880, 112, 48);
    saveLabel.setBounds (16, 824, 336, 24);
    nameEditor.setBounds (16, 880, 216, 48);

    setSize (2048, 1229);
    // The dialog starts hidden, and open is what shows it.
    setVisible (false);
}

SavePresetComponent::~SavePresetComponent() = default;

void SavePresetComponent::open (corvane::PluginState* state, const juce::String& bankToSaveInto,
                                const juce::String& presetToOverride, const juce::String& fileExtension)
{
    pluginState = state;
    bank = bankToSaveInto;
    presetName = presetToOverride;
    extension = fileExtension;
    // The replace confirmation and the message from the previous use are cleared; the typed name
    // is kept.
    replaceAsked = juce::File();
    showMessage ({});
    saveButton.setButtonText (TRANS ("Save"));

    // Override replaces a file that exists; it names the preset when that is not the sound in
    // the instrument, and is unavailable while there is nothing to override.
    juce::String why;
    // A missing state or a failed lookup gives an empty file, which disables Override.
    const auto target = fileFor (presetName, why);
    const auto exists = target.existsAsFile();
    const auto isCurrent = exists && namesCurrentPreset (target);
    overrideButton.setEnabled (exists);
    // If the preset's file exists but is not the current sound, the button reads "Replace" and the
    // label names that preset.
    overrideButton.setButtonText (isCurrent || ! exists ? TRANS ("Override") : TRANS ("Replace"));
    overrideLabel.setText (isCurrent || ! exists ? TRANS ("Override Current Preset?")
                                                 : TRANS ("Replace") + " \"" + presetName + "\"?",
                           juce::dontSendNotification);

    setVisible (true);
    // toFront(true) raises the dialog above its siblings and gives it focus.
    toFront (true);
}

bool SavePresetComponent::namesCurrentPreset (const juce::File& target) const
{
    if (pluginState == nullptr)
        return false;
    // When the state holds a file, the files are compared; otherwise the names and banks are.
    if (pluginState->currentPresetFile != juce::File())
        return target == pluginState->currentPresetFile;
    // A restored session knows its preset's name and bank but keeps no file for it.
    return presetName == pluginState->presetName && bank == pluginState->bankName;
}

juce::File SavePresetComponent::fileFor (const juce::String& name, juce::String& whyNot) const
{
    if (pluginState == nullptr)
    {
        whyNot = "There is no sound to save.";
        return {};
    }
    juce::File file;
    if (const auto r = pluginState->fileForPreset (bank, name, file); r.failed())
    {
        whyNot = r.getErrorMessage();
        return {};
    }
    return file;
}

void SavePresetComponent::showMessage (const juce::String& text)
{
    message = text;
    repaint (messageArea);
}

bool SavePresetComponent::saveTo (const juce::File& file)
{
    // A browser, when set, takes precedence over the plugin state for writing.
    if (browser != nullptr)
    {
        const auto result = browser->getLibrary().saveTo (file);
        if (result.failed())
        {
            showMessage (result.getErrorMessage());
            return false;
        }
        browser->presetSaved (file);
        return true;
    }

    // A null state is reported as the same could-not-be-saved message.
    if (pluginState == nullptr || ! pluginState->savePreset (file))
    {
        showMessage ("\"" + file.getFileNameWithoutExtension() + "\" could not be saved.");
        return false;
    }
    return true;
}

void SavePresetComponent::overridePressed()
{
    juce::String why;
    const auto target = fileFor (presetName, why);
    // The file is looked up again at press time, so a preset removed after open gives a message
    // rather than a new file.
    if (! target.existsAsFile())
    {
        showMessage (why.isNotEmpty() ? why : "There is no preset to override: save the sound as a new preset.");
        return;
    }
    if (saveTo (target))
        setVisible (false);
}

void SavePresetComponent::savePressed()
{
    const auto typed = nameEditor.getText();
    // A name that is blank after trimming shows no message and only returns focus to the editor.
    if (typed.trim().isEmpty())
    {
        nameEditor.grabKeyboardFocus();
        return;
    }

    juce::String why;
    const auto target = fileFor (typed, why);
    // An empty file means fileFor failed, and why holds the reason.
    if (target == juce::File())
    {
        showMessage (why);
        return;
    }
    if (target.isDirectory())
    {
        showMessage ("\"" + typed.trim() + "\" cannot be saved: a folder has that name.");
        return;
    }
    // The first Save on an existing file records it and asks for confirmation, and a second press
    // on the same target saves. For example, typing "Kick" when Kick exists needs two presses,
    // while any edit restarts the count.
    if (target.existsAsFile() && target != replaceAsked)
    {
        replaceAsked = target;
        saveButton.setButtonText (TRANS ("Replace"));
        showMessage ("\"" + target.getFileNameWithoutExtension() + "\" exists: press Replace to overwrite it.");
        return;
    }
    // The dialog closes only when the write succeeded; a failure leaves its message showing.
    if (saveTo (target))
        setVisible (false);
}

void SavePresetComponent::buttonClicked (juce::Button* button)
{
    // Cancel only hides the dialog, so its fields remain for the next open.
    if (button == &cancelButton)
        setVisible (false);
    else if (button == &overrideButton)
        overridePressed();
    else if (button == &saveButton)
        savePressed();
}

void SavePresetComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Return acts exactly as a Save press, including the replace confirmation.
    savePressed();
}

void SavePresetComponent::textEditorTextChanged (juce::TextEditor&)
{
    // A new name has not been asked about yet.
    replaceAsked = juce::File();
    saveButton.setButtonText (TRANS ("Save"));
    showMessage ({});
}

void SavePresetComponent::paint (juce::Graphics& g)
{
    // The rest of the window is dimmed with black at alpha 0x9c.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x9c));
    const juce::Rectangle<float> box (9.0f, 657.0f, 350.0f, 420.0f);
    g.setColour (juce::Colour (0xff252426));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (findColour (accentColourId));
    g.drawRoundedRectangle (box, 5.0f, 1.0f);

    if (message.isNotEmpty())
    {
        g.setColour (juce::Colour (0xffff7a66));
        g.setFont (18.0f);
        // The message uses at most two lines and may be squeezed down to 0.8 of its width to fit.
        g.drawFittedText (message, messageArea, juce::Justification::centred, 2, 0.8f);
    }
}
