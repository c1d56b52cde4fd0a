/*
 * Shows a PresetLibrary as a bank selector, a preset list, two name inputs and a row of buttons,
 * and turns each user action into a library call. Most actions follow one path: call the library,
 * show its result as the status line, call showLibrary to bring the widgets in line with the
 * library's current bank and preset, then tell listeners about a bank or preset change. Listener
 * loops run from the end of the listener list to its start. Zip export and import go through an
 * attached ZipThread, whose success, zipFailed and bankImported callbacks report back as status
 * text.
 */
#include "PresetBrowser.h"

#include "Artwork.h"
#include "ZipThread.h"
#include "corvane_lib/parameters/PluginState.h"

namespace
{
constexpr int accentColourId = 0xD56D;
const juce::Colour nameColour (0xffebd351);
const juce::Colour infoColour (0xffc8c8c8);
const juce::Colour problemColour (0xffff7a66);

// The inputs are single-line, with transparent background and outlines, and show the prompt in
// grey while empty.
void styleEditor (juce::TextEditor& editor, const juce::String& prompt)
{
    editor.setMultiLine (false);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setTextToShowWhenEmpty (prompt, juce::Colours::grey);
    editor.setFont (juce::Font (24.0f));
    editor.setColour (juce::TextEditor::textColourId, nameColour);
    // Text already in the editor takes the colour too, not only text typed later.
    editor.applyColourToAllText (nameColour);
}
} // namespace

PresetBrowser::PresetBrowser (juce::File presetsFolder, juce::File favouritesFolder, juce::Image& icon,
                              juce::String startBank, juce::String startPreset)
    : library (presetsFolder, favouritesFolder, startBank, startPreset), favouriteIcon (icon)
{
    // The hint shows only when the browser opens on the favourites folder itself and that folder
    // holds no banks.
    showFavouritesHint = presetsFolder.getFileName() == PresetLibrary::favouritesName && library.getBanks().isEmpty();

    styleEditor (bankNameEditor, "Bank Name...");
    styleEditor (presetNameEditor, "Preset Name...");
    for (auto* editor : { &bankNameEditor, &presetNameEditor })
    {
        editor->addListener (this);
        addAndMakeVisible (editor);
    }

    // An icon handed in that is not valid is replaced by the built-in favourite artwork.
    if (! favouriteIcon.isValid())
        favouriteIcon = Artwork::get ("favourite");

    const struct
    {
        corvane::ImageToggleButton& button;
        const char* text;
        const char* tooltip;
        const char* art;
    } buttons[] = {
        { createBankButton, "Create Bank", "Create bank, enter a name in the input.", "pushButton.createBank" },
        { previousBankButton, "<", "Previous Bank", "pushButton.previous" },
        { nextBankButton, ">", "Next bank", "pushButton.next" },
        { previousPresetButton, "<", "Previous Preset", "pushButton.previous" },
        { nextPresetButton, ">", "Next Preset", "pushButton.next" },
        { savePresetButton, "Save Preset...", "Save a custom preset.", "pushButton.savePreset" },
    };
    for (const auto& b : buttons)
    {
        // The art carries the visible label; the text stays for accessibility and tests.
        if (const auto art = Artwork::buttonImages (b.art); art.off.isValid())
            b.button.setImages (art.off, art.over, art.on);
        b.button.setButtonText (b.text);
        b.button.setTooltip (b.tooltip);
        // Each click acts once; the buttons never stay toggled on.
        b.button.setClickingTogglesState (false);
        b.button.addListener (this);
        addAndMakeVisible (b.button);
    }

    bankSelector.drawOutline = false;
    bankSelector.setTooltip ("Select a bank of presets.");
    bankSelector.addListener (this);
    addAndMakeVisible (bankSelector);
    // Filled before showLibrary, which selects by item ID.
    fillBankSelector();

    presetList.acceptsFavourites = true;
    presetList.setTooltip ("Select your preset. Right click an preset to add to it your Favorites.");
    // Scrolling the list is forwarded to listeners through scrollBarMoved.
    presetList.getVerticalScrollBar().addListener (this);
    addAndMakeVisible (presetList);

    showLibrary();
}

PresetBrowser::~PresetBrowser()
{
    // Detaching first means the zip job no longer calls back into this browser once it is gone.
    attachZipJob (nullptr);
    presetList.getVerticalScrollBar().removeListener (this);
}

void PresetBrowser::setPluginState (corvane::PluginState* state)
{
    pluginState = state;
    // The library gets the state too, and the widgets are redrawn from it.
    library.setPluginState (state);
    showLibrary();
}

//==============================================================================
void PresetBrowser::fillBankSelector()
{
    bankSelector.clear (juce::dontSendNotification);
    const auto& banks = library.getBanks();
    // Item IDs are the bank index plus 1, because a ComboBox ID must be nonzero; showLibrary maps
    // back with the same offset.
    for (int i = 0; i < banks.size(); ++i)
        bankSelector.addItem (banks[i], i + 1);
}

void PresetBrowser::showLibrary()
{
    // A current bank that is not in the list (index -1) is shown as plain text instead of a
    // selection.
    const auto index = library.getBanks().indexOf (library.getCurrentBank());
    if (index >= 0)
        bankSelector.setSelectedId (index + 1, juce::dontSendNotification);
    else
        bankSelector.setText (library.getCurrentBank(), juce::dontSendNotification);
    presetList.showCurrentRow();
    // Setting the name sends no change message, so showing it never counts as an edit.
    presetNameEditor.setText (library.getCurrentPreset(), false);
}

void PresetBrowser::showStatus (const juce::String& text, bool isProblem)
{
    // The same text and kind again skips the repaint; an empty text clears the line, since
    // paintOverChildren draws only non-empty text.
    if (text == statusText && isProblem == statusIsProblem)
        return;
    statusText = text;
    statusIsProblem = isProblem;
    // Only the status strip is repainted.
    repaint (statusArea());
}

void PresetBrowser::notifyBankSelected()
{
    auto folder = library.getCurrentBankFolder();
    for (int i = listeners.size(); --i >= 0;)
        listeners[i]->bankSelected (folder);
}

void PresetBrowser::notifyPresetSelected()
{
    auto file = library.getCurrentFile();
    for (int i = listeners.size(); --i >= 0;)
        listeners[i]->presetSelected (file);
}

//==============================================================================
void PresetBrowser::setCurrentBank (juce::String name, bool)
{
    library.setCurrentBank (name);
    showLibrary();
    // Listeners are told even when the name equals the current bank; comboBoxChanged filters that
    // case for the selector.
    notifyBankSelected();
}

void PresetBrowser::setCurrentPreset (juce::String name, bool notifyListeners)
{
    const auto row = library.getPresetNames().indexOf (name);
    // A name not in the current bank does nothing: no load and no status.
    if (row < 0)
        return;

    const auto result = library.loadRow (row);
    // The status takes the result's message and failure flag, so a result with an empty message
    // clears the line.
    showStatus (result.getErrorMessage(), result.failed());
    showLibrary();
    if (result.wasOk() && notifyListeners)
        notifyPresetSelected();
}

void PresetBrowser::rowClicked (int row)
{
    const auto result = library.loadRow (row);
    showStatus (result.getErrorMessage(), result.failed());
    showLibrary();
    if (result.wasOk())
        notifyPresetSelected();
}

void PresetBrowser::stepPreset (int direction)
{
    // Remembered because a step can cross into another bank.
    const auto bankBefore = library.getCurrentBank();
    const auto result = library.step (direction);
    showStatus (result.getErrorMessage(), result.failed());
    showLibrary();
    if (library.getCurrentBank() != bankBefore)
        notifyBankSelected();
    // A step that leaves no row selected (current row -1) tells listeners of no preset.
    if (result.wasOk() && library.getCurrentRow() >= 0)
        notifyPresetSelected();
}

void PresetBrowser::nextBank()
{
    if (library.nextBank())
    {
        showLibrary();
        notifyBankSelected();
    }
}

void PresetBrowser::previousBank()
{
    if (library.previousBank())
    {
        showLibrary();
        notifyBankSelected();
    }
}

void PresetBrowser::refresh()
{
    library.refresh();
    showLibrary();
}

void PresetBrowser::presetSaved (const juce::File& file)
{
    library.markCurrent (file);
    library.refresh();
    showLibrary();
    showStatus ("Saved \"" + file.getFileNameWithoutExtension() + "\".", false);
}

void PresetBrowser::browserItemFavourited (juce::String name, int row, bool)
{
    const auto& names = library.getPresetNames();
    // If the list changed since the click, the row is found again by name and may become -1.
    if (names[row] != name)
        row = names.indexOf (name);
    const auto result = library.toggleFavourite (row);
    showStatus (result.getErrorMessage(), result.failed());
    presetList.repaintRow (row);

    // The first favourite creates the favourites bank; offer it at once.
    if (result.wasOk() && ! library.getBanks().contains (PresetLibrary::favouritesName))
    {
        library.listBanks();
        if (library.getBanks().contains (PresetLibrary::favouritesName))
        {
            fillBankSelector();
            showLibrary();
        }
    }
}

void PresetBrowser::browserItemChangedFromKeypress (BrowserSection* section, juce::String, int targetRow)
{
    // The direction comes from where the target row lies against the current row.
    if (section == &presetList)
        stepPreset (targetRow > library.getCurrentRow() ? 1 : -1);
}

//==============================================================================
void PresetBrowser::createBankPressed()
{
    const auto text = bankNameEditor.getText();
    // An empty name moves the caret to the bank input; the library still gets the text, and its
    // refusal becomes the status.
    if (text.trim().isEmpty())
        bankNameEditor.grabKeyboardFocus();

    const auto result = library.createBank (text);
    if (result.failed())
    {
        showStatus (result.getErrorMessage(), true);
        return;
    }
    // The selector is rebuilt before showLibrary so the new bank has an item to select.
    fillBankSelector();
    showLibrary();
    showStatus ("Bank \"" + library.getCurrentBank() + "\" is ready for presets.", false);
    notifyBankSelected();
}

void PresetBrowser::savePressed()
{
    const auto text = presetNameEditor.getText();
    const auto plan = library.planSave (text);

    // planSave decides: refused shows its message, saveNow writes at once, and confirm leaves the
    // choice to the listeners.
    switch (plan.action)
    {
        case PresetLibrary::SaveAction::refused:
            if (text.trim().isEmpty())
                presetNameEditor.grabKeyboardFocus();
            showStatus (plan.message, true);
            break;

        case PresetLibrary::SaveAction::saveNow:
        {
            const auto result = library.saveTo (plan.file);
            showLibrary();
            // A success names the saved file; a failure shows the library's message instead.
            showStatus (result.wasOk() ? "Saved \"" + plan.file.getFileNameWithoutExtension() + "\"." : result.getErrorMessage(),
                        result.failed());
            break;
        }

        case PresetLibrary::SaveAction::confirm:
            // The status is cleared before listeners are asked, with the bank, the planned file
            // name and the extension.
            showStatus ({}, false);
            for (int i = listeners.size(); --i >= 0;)
                listeners[i]->savePresetButtonPressed (library.getCurrentBank(), plan.file.getFileNameWithoutExtension(),
                                                       PresetLibrary::extension);
            break;
    }
}

void PresetBrowser::buttonClicked (juce::Button* button)
{
    if (button == &nextBankButton)
        nextBank();
    else if (button == &previousBankButton)
        previousBank();
    else if (button == &nextPresetButton)
        stepPreset (1);
    else if (button == &previousPresetButton)
        stepPreset (-1);
    else if (button == &createBankButton)
        createBankPressed();
    else if (button == &savePresetButton)
        savePressed();
}

void PresetBrowser::comboBoxChanged (juce::ComboBox* box)
{
    // Only a real change of bank text loads a bank, so re-picking the current bank does nothing.
    if (box == &bankSelector && bankSelector.getText() != library.getCurrentBank())
        setCurrentBank (bankSelector.getText());
}

void PresetBrowser::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &bankNameEditor)
        createBankPressed();
    else if (&editor == &presetNameEditor)
        savePressed();
}

void PresetBrowser::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    // Only the preset list's vertical bar is forwarded, with 0 as the horizontal position.
    if (bar != &presetList.getVerticalScrollBar())
        return;
    for (int i = listeners.size(); --i >= 0;)
        listeners[i]->scrollbarMoved (0.0, newRangeStart);
}

bool PresetBrowser::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    const auto up = key == juce::KeyPress (juce::KeyPress::upKey);
    const auto down = key == juce::KeyPress (juce::KeyPress::downKey);
    if (! up && ! down)
        return false;
    // Only keys from the preset list step presets; up and down from any other child are still
    // consumed.
    if (originatingComponent == &presetList)
        stepPreset (down ? 1 : -1);
    return true;
}

//==============================================================================
void PresetBrowser::attachZipJob (ZipThread* job)
{
    // The listener registration moves from the old job to the new one; nullptr only detaches.
    if (zipJob != nullptr)
        zipJob->removeListener (this);
    zipJob = job;
    if (zipJob != nullptr)
        zipJob->addListener (this);
}

void PresetBrowser::exportCurrentBank()
{
    if (zipJob == nullptr)
        return;
    // false marks an export: the current bank folder is zipped, with the presets folder passed
    // along.
    const auto result = zipJob->dealWithZipFile (library.getCurrentBankFolder(), false, library.getPresetsFolder());
    showStatus (result.wasOk() ? "Exporting \"" + library.getCurrentBank() + "\"..." : result.getErrorMessage(), result.failed());
}

void PresetBrowser::importBank()
{
    // Kept as a member so the chooser lives until its asynchronous callback runs.
    chooser = std::make_unique<juce::FileChooser> ("Import...", juce::File(), "*.zip");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safeThis = juce::Component::SafePointer<PresetBrowser> (this)] (const juce::FileChooser& fc)
                          {
                              // The callback may come after the browser is deleted; the
                              // SafePointer turns that into nothing, as does a cancelled choice,
                              // which gives an empty File.
                              if (safeThis != nullptr && fc.getResult() != juce::File())
                                  safeThis->importZipFile (fc.getResult());
                          });
}

void PresetBrowser::importZipFile (const juce::File& zipFile)
{
    if (zipJob == nullptr)
        return;
    // true marks an import of the chosen archive into the presets folder.
    const auto result = zipJob->dealWithZipFile (zipFile, true, library.getPresetsFolder());
    showStatus (result.wasOk() ? "Importing \"" + zipFile.getFileName() + "\"..." : result.getErrorMessage(), result.failed());
}

void PresetBrowser::success (juce::File zipFile)
{
    showStatus ("Exported to \"" + zipFile.getFileName() + "\".", false);
}

void PresetBrowser::zipFailed (const juce::String& message)
{
    showStatus (message, true);
}

void PresetBrowser::bankImported (const juce::String& summary)
{
    // The imported banks are listed at once.
    library.listBanks();
    // The current bank's presets and the favourites are read again too, before the widgets are
    // refreshed.
    library.refresh();
    library.listFavourites();
    fillBankSelector();
    showLibrary();
    showStatus (summary, false);
}

//==============================================================================
void PresetBrowser::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The inputs, the selector and the list follow the browser's size; the buttons keep fixed
    // coordinates.
    bankNameEditor.setBounds (8, 20, w - 120, 40);
    createBankButton.setBounds (261, 19, 100, 44);
    bankSelector.setBounds (54, 82, w - 160, 40);
    previousBankButton.setBounds (262, 80, 48, 44);
    nextBankButton.setBounds (313, 80, 48, 44);
    presetList.setBounds (10, 168, w - 20, h - 306);
    previousPresetButton.setBounds (262, 1026, 48, 44);
    nextPresetButton.setBounds (313, 1026, 48, 44);
    presetNameEditor.setBounds (9, 1030, w - 120, 40);
    savePresetButton.setBounds (6, 1089, 116, 44);
}

juce::Rectangle<int> PresetBrowser::statusArea() const
{
    // The strip between the bank selector, which ends at y 122, and the preset list, which starts
    // at y 168, spans y 126 to 166.
    return { 10, 126, getWidth() - 20, 40 };
}

void PresetBrowser::paintOverChildren (juce::Graphics& g)
{
    if (statusText.isNotEmpty())
    {
        g.setColour (statusIsProblem ? problemColour : infoColour);
        g.setFont (17.0f);
        // Long messages wrap onto at most two lines and may shrink to 80 percent before being cut.
        g.drawFittedText (statusText, statusArea(), juce::Justification::centredLeft, 2, 0.8f);
    }

    if (! showFavouritesHint)
        return;
    // The accent colour is looked up by ID, so whatever look and feel is in use can set it.
    g.setColour (findColour (accentColourId));
    g.setFont (30.0f);
    g.drawFittedText ("Right Click a preset to add it to your favorites...", 0, 0, getWidth(), getHeight() / 2,
                      juce::Justification::centred, 2);
}

void PresetBrowser::drawFavouriteIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour fallback) const
{
    if (favouriteIcon.isValid())
    {
        g.setOpacity (1.0f); // the row's hover wash must not fade the icon
        g.drawImage (favouriteIcon, area, juce::RectanglePlacement::stretchToFit);
        return;
    }
    juce::Path star;
    // Without an icon image a five-pointed star is drawn, with inner radius 0.22 and outer radius
    // 0.5 of the area's width, so its outer points reach the area's edges.
    star.addStar (area.getCentre(), 5, area.getWidth() * 0.22f, area.getWidth() * 0.5f);
    g.setColour (fallback);
    g.fillPath (star);
}
