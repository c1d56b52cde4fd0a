/*
 * GUI tests that drive the preset browser panel as the main window holds it, through simulated
 * clicks, key presses and pixel snapshots. The fixture writes five presets into two banks of a
 * fresh content folder, each with its own cutoff value, and records that value per file so that
 * loaded() can tell which preset the state now holds by matching the cutoff. BrowserWindow wires
 * the browser to the processor's plugin state and zip job, forwards save requests into the hidden
 * save dialog and records each file the browser reports as selected. Every test calls open()
 * before touching a control, which builds the window, puts it on the desktop and pumps the message
 * loop.
 */
#include "support/GuiTestKit.h"

#include "HalvardLookAndFeel.h"
#include "PluginProcessor.h"
#include "PresetBrowser.h"
#include "SavePresetComponent.h"
#include "ZipSuccessComponent.h"
#include "ThumpvaultIdentifiers.h"
#include "support/TestContentFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Compared with the pixels of the selected row and of the hover wash, and used to paint the star
// icon for the snapshots.
const juce::Colour accent (0xffebd351);

/** The browser and the save dialog as the main window holds them: the browser at the left
    edge, the dialog over everything, hidden until asked for. */
class BrowserWindow : public juce::Component,
                      public PresetBrowser::Listener
{
public:
    // The browser starts from the state's bank and preset names and keeps favourites in the
    // "Favourites" subfolder of the presets folder. Its 368 x 1144 bounds are the area the
    // snapshot test clips out, and the 2048 x 1229 window size is also given to the zip success
    // screen.
    BrowserWindow (ThumpvaultAudioProcessor& p, juce::Image icon = {})
        : processor (p), favouriteIcon (icon)
    {
        lookAndFeel.setColourScheme();
        setLookAndFeel (&lookAndFeel);
        auto& state = processor.pluginState;
        browser = std::make_unique<PresetBrowser> (state.presetsFolder, state.presetsFolder.getChildFile ("Favourites"),
                                                   favouriteIcon, state.bankName, state.presetName);
        browser->setPluginState (&state);
        browser->addListener (this);
        browser->attachZipJob (&processor.zipJob);
        browser->setBounds (0, 0, 368, 1144);
        addAndMakeVisible (*browser);
        // The dialog needs the browser pointer before it can be opened; addChildComponent leaves
        // it hidden until SavePresetComponent::open shows it.
        saveDialog.browser = browser.get();
        addChildComponent (saveDialog);
        setSize (2048, 1229);
    }

    // The browser is removed explicitly while the rest of the window, including lookAndFeel, still
    // exists; the look-and-feel pointer is then cleared before the lookAndFeel member is
    // destroyed.
    ~BrowserWindow() override
    {
        browser.reset();
        setLookAndFeel (nullptr);
    }

    // Passes the plugin state along so the dialog can write the preset itself.
    void savePresetButtonPressed (juce::String bank, juce::String name, juce::String extension) override
    {
        saveDialog.open (&processor.pluginState, bank, name, extension);
    }
    // One entry per reported selection; tests compare the count before and after a click to tell
    // whether that click loaded anything.
    void presetSelected (juce::File& file) override { selected.add (file); }
    // Stands in for the main window's dark background art.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1c1c1e)); }

    ThumpvaultAudioProcessor& processor;
    HalvardLookAndFeel lookAndFeel;
    juce::Image favouriteIcon;
    std::unique_ptr<PresetBrowser> browser;
    SavePresetComponent saveDialog;
    juce::Array<juce::File> selected;
};

/** Banks "beta" (Bass, Bass 2, Low) and "Alpha" (One, two) whose presets differ in the cutoff. */
class PresetBrowserPanel : public ::testing::Test
{
protected:
    // Each preset gets a cutoff 0.1 above the last, and the first one already gets 0.2 because the
    // addition happens before setValue: Bass 0.2, Bass 2 0.3, Low 0.4, One 0.5, two 0.6. Resetting
    // the cutoff to 0.0 afterwards matches none of them, so loaded() starts out empty.
    void SetUp() override
    {
        contentFolder = testsupport::useFreshContentFolder();
        processor = std::make_unique<ThumpvaultAudioProcessor>();
        presets = state().presetsFolder;
        float value = 0.1f;
        for (auto [bank, name] : { std::pair { "beta", "Bass" }, { "beta", "Bass 2" }, { "beta", "Low" },
                                   { "Alpha", "One" }, { "Alpha", "two" } })
        {
            presets.getChildFile (bank).createDirectory();
            cutoff().setValue (value += 0.1f);
            const auto file = presets.getChildFile (bank).getChildFile (juce::String (name) + ".808Preset");
            // Fails the fixture if any preset cannot be written, since every test depends on all
            // five files.
            ASSERT_TRUE (state().savePreset (file));
            // Keyed by full path; loaded() turns the key back into a path relative to the presets
            // folder.
            cutoffOf[file.getFullPathName()] = value;
        }
        // The instrument holds the start-up sound, which sits in no bank.
        cutoff().setValue (0.0f);
        // With no file but a name and a bank, the state stands for a sound that has no row in bank
        // "beta".
        state().currentPresetFile = juce::File();
        state().presetName = "Init";
        state().bankName = "beta";
    }

    // The desktop wrapper goes first, then the window, which refers to the processor, then the
    // processor; the content folder is deleted last.
    void TearDown() override
    {
        desktop.reset();
        window.reset();
        processor.reset();
        contentFolder.deleteRecursively();
    }

    corvane::PluginState& state() { return processor->pluginState; }
    corvane::ExoAudioParameter& cutoff() { return state().getParameter (FILTER_CUTOFF); }

    // Returns the relative path of the preset whose recorded cutoff is within 1e-4 of the current
    // value, or an empty string. The values lie 0.1 apart, so at most one can match. Tests set the
    // cutoff to 0.0 before a click, so an empty result means the click did not reload anything.
    juce::String loaded()
    {
        for (const auto& [path, value] : cutoffOf)
            if (std::abs (cutoff().getValue() - value) < 1.0e-4f)
                return juce::File (path).getRelativePathFrom (presets);
        return {};
    }

    // The short pump lets the window lay out and paint before the test interacts with it.
    BrowserWindow& open (juce::Image icon = {})
    {
        window = std::make_unique<BrowserWindow> (*processor, icon);
        desktop = std::make_unique<guitest::OnDesktop> (*window);
        guitest::pump (50);
        return *window;
    }

    PresetBrowser& browser() { return *window->browser; }
    BrowserSection& list() { return browser().presetList; }
    // Rows are 34 pixels tall in list coordinates, so row 2 has its centre at y = 34 * 2 + 17 =
    // 85; x = 100 lies well inside a row.
    juce::Point<float> rowCentre (int row) { return { 100.0f, 34.0f * (float) row + 17.0f }; }

    // Coordinates are relative to the list, because only the list is snapshotted.
    juce::Colour listPixel (int x, int y)
    {
        return guitest::snapshot (list()).getPixelAt (x, y);
    }

    juce::File contentFolder, presets;
    std::unique_ptr<ThumpvaultAudioProcessor> processor;
    std::map<juce::String, float> cutoffOf;
    std::unique_ptr<BrowserWindow> window;
    std::unique_ptr<guitest::OnDesktop> desktop;
    guitest::Mouse mouse;
};
} // namespace

// Checks the layout of each control against fixed bounds in browser coordinates, then the
// placeholder and button texts.
TEST_F (PresetBrowserPanel, EveryControlSitsAtItsPlaceWithItsTextAndTooltip)
{
    open();
    auto& b = browser();
    struct Place
    {
        juce::Component& control;
        juce::Rectangle<int> bounds;
        const char* tooltip;
    };
    const Place places[] = {
        { b.bankNameEditor, { 8, 20, 248, 40 }, "" },
        { b.createBankButton, { 261, 19, 100, 44 }, "Create bank, enter a name in the input." },
        { b.bankSelector, { 54, 82, 208, 40 }, "Select a bank of presets." },
        { b.previousBankButton, { 262, 80, 48, 44 }, "Previous Bank" },
        { b.nextBankButton, { 313, 80, 48, 44 }, "Next bank" },
        { b.presetList, { 10, 168, 348, 838 }, "Select your preset. Right click an preset to add to it your Favorites." },
        { b.previousPresetButton, { 262, 1026, 48, 44 }, "Previous Preset" },
        { b.nextPresetButton, { 313, 1026, 48, 44 }, "Next Preset" },
        { b.presetNameEditor, { 9, 1030, 248, 40 }, "" },
        { b.savePresetButton, { 6, 1089, 116, 44 }, "Save a custom preset." },
    };
    for (const auto& p : places)
    {
        EXPECT_EQ (p.control.getBounds(), p.bounds) << p.control.getName();
        // Only controls that are tooltip clients have their tooltip checked; an empty expected
        // string means the control shows no tooltip.
        if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&p.control))
            EXPECT_EQ (tip->getTooltip(), p.tooltip);
    }
    EXPECT_EQ (b.bankNameEditor.getTextToShowWhenEmpty(), "Bank Name...");
    EXPECT_EQ (b.presetNameEditor.getTextToShowWhenEmpty(), "Preset Name...");
    EXPECT_EQ (b.createBankButton.getButtonText(), "Create Bank");
    EXPECT_EQ (b.savePresetButton.getButtonText(), "Save Preset...");
}

// A state with no preset file must show its bank and name but select no row, and opening must not
// load a preset.
TEST_F (PresetBrowserPanel, StartUpSoundSelectsNoRowAndNamesItself)
{
    open();
    EXPECT_EQ (browser().bankSelector.getText(), "beta");
    EXPECT_EQ (list().getNumSelectedRows(), 0);
    EXPECT_EQ (browser().presetNameEditor.getText(), "Init");
    EXPECT_EQ (loaded(), "") << "opening the browser loads nothing";
}

// The first click loads Bass 2, whose cutoff is 0.3, and reports one selection. After the cutoff
// is edited to 0.0, clicking the same row must neither reload it nor report again, while a
// different row still loads.
TEST_F (PresetBrowserPanel, ClickLoadsTheRowAndASecondClickOnItDoesNothing)
{
    auto& w = open();
    mouse.click (list(), rowCentre (1));
    EXPECT_EQ (loaded(), "beta/Bass 2.808Preset");
    EXPECT_EQ (list().getSelectedRow(), 1);
    EXPECT_EQ (browser().presetNameEditor.getText(), "Bass 2");
    ASSERT_EQ (w.selected.size(), 1);

    cutoff().setValue (0.0f); // an edit that a stray reload would throw away
    mouse.click (list(), rowCentre (1));
    EXPECT_EQ (loaded(), "");
    EXPECT_EQ (w.selected.size(), 1);

    mouse.click (list(), rowCentre (0));
    EXPECT_EQ (loaded(), "beta/Bass.808Preset");
}

// Low is loaded before the window opens, so the list selects its row from the state's file. Only
// the first click on that row reloads it: the cutoff returns to 0.4 once, and a second edit
// survives the next click.
TEST_F (PresetBrowserPanel, FirstClickOnTheLoadedPresetReloadsItOnce)
{
    ASSERT_TRUE (state().loadPreset (presets.getChildFile ("beta/Low.808Preset")));
    open();
    EXPECT_EQ (list().getSelectedRow(), 2);

    cutoff().setValue (0.0f);
    mouse.click (list(), rowCentre (2)); // back to the stored sound
    EXPECT_EQ (loaded(), "beta/Low.808Preset");
    cutoff().setValue (0.0f);
    mouse.click (list(), rowCentre (2));
    EXPECT_EQ (loaded(), "");
}

// Banks are ordered Alpha then beta, so Up from the first row of beta steps back to the last
// preset of Alpha (row 1), and Next from there crosses forward into beta. Changing the bank with
// its button loads nothing, so no row is selected in the new bank. Keys other than plain Up and
// Down return false, so they pass on to parent components, and the loaded preset stays Alpha/two.
TEST_F (PresetBrowserPanel, ArrowKeysAndButtonsStepAcrossBanksAndOtherKeysPassThrough)
{
    open();
    mouse.click (list(), rowCentre (0)); // beta/Bass

    EXPECT_TRUE (list().keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (loaded(), "Alpha/two.808Preset");
    EXPECT_EQ (browser().bankSelector.getText(), "Alpha");
    EXPECT_EQ (list().getSelectedRow(), 1);

    mouse.click (browser().nextPresetButton);
    EXPECT_EQ (loaded(), "beta/Bass.808Preset");
    mouse.click (browser().previousPresetButton);
    EXPECT_EQ (loaded(), "Alpha/two.808Preset");
    mouse.click (browser().nextBankButton);
    EXPECT_EQ (browser().bankSelector.getText(), "beta");
    EXPECT_EQ (list().getNumSelectedRows(), 0) << "the current preset is not in this bank";

    for (const auto& key : { juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress ('a'),
                             juce::KeyPress (juce::KeyPress::pageDownKey), juce::KeyPress (juce::KeyPress::homeKey),
                             juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0) })
        EXPECT_FALSE (list().keyPressed (key)) << key.getTextDescription();
    EXPECT_EQ (loaded(), "Alpha/two.808Preset");
}

// The solid red 13 x 12 icon makes the favourite mark easy to spot in the pixels. (3, 3) lies in
// row 0 and (3, 37) in row 1. (17, 51) lies inside row 1 where the mark is drawn.
TEST_F (PresetBrowserPanel, RowsShowSelectionHoverAndTheFavouriteMark)
{
    juce::Image icon (juce::Image::ARGB, 13, 12, true);
    icon.clear (icon.getBounds(), juce::Colours::red);
    open (icon);
    mouse.click (list(), rowCentre (0));

    // Selected: accent fill, black text (the accent is bright). Unselected: no fill.
    EXPECT_EQ (listPixel (3, 3), accent);
    // Alpha 0 means the list paints nothing behind an unselected row that is not hovered.
    EXPECT_EQ (listPixel (3, 34 + 3).getAlpha(), 0);

    mouse.move (list(), rowCentre (2));
    const auto wash = listPixel (3, 68 + 3);
    // The hover wash is the accent at alpha 0x33; red and green get a tolerance of 2 for rounding
    // after blending.
    EXPECT_EQ (wash.getAlpha(), 0x33);
    EXPECT_NEAR (wash.getRed(), accent.getRed(), 2);
    EXPECT_NEAR (wash.getGreen(), accent.getGreen(), 2);
    mouse.move (list(), rowCentre (0));
    EXPECT_EQ (listPixel (3, 3), accent) << "the selected row ignores the hover";

    EXPECT_NE (listPixel (17, 34 + 17), juce::Colours::red);
    // A right click toggles the favourite: the first copies the preset into Favourites/<bank>, and
    // the second removes the copy along with its now empty bank folder.
    mouse.rightClick (list(), rowCentre (1));
    EXPECT_TRUE (presets.getChildFile ("Favourites/beta/Bass 2.808Preset").existsAsFile());
    EXPECT_EQ (listPixel (17, 34 + 17), juce::Colours::red);
    EXPECT_EQ (list().getSelectedRow(), 0) << "a right click selects nothing";
    EXPECT_EQ (loaded(), "beta/Bass.808Preset") << "and loads nothing";

    mouse.rightClick (list(), rowCentre (1));
    EXPECT_FALSE (presets.getChildFile ("Favourites/beta").exists());
    EXPECT_NE (listPixel (17, 34 + 17), juce::Colours::red);
}

// The names cover a parent-directory escape, an embedded separator, a bare "..", an absolute path
// and a reserved device name on Windows. None may create a bank, and the status line must say why
// each one was refused.
TEST_F (PresetBrowserPanel, HostileBankNameCreatesNothingAndTheStatusSaysWhy)
{
    open();
    for (const auto* name : { "../x", "a/b", "..", "/tmp/abs", "CON" })
    {
        browser().bankNameEditor.setText (name);
        mouse.click (browser().createBankButton);
        EXPECT_TRUE (browser().getStatusText().contains ("cannot be used")) << name << ": " << browser().getStatusText();
    }
    EXPECT_EQ (browser().getLibrary().getBanks(), juce::StringArray ({ "Alpha", "beta" }));

    // An empty name creates nothing and puts keyboard focus in the bank name field instead.
    browser().bankNameEditor.setText ("");
    mouse.click (browser().createBankButton);
    EXPECT_TRUE (browser().bankNameEditor.hasKeyboardFocus (true));

    browser().bankNameEditor.setText ("Keys");
    mouse.click (browser().createBankButton);
    // A valid name creates the bank and switches to it: two banks become three.
    EXPECT_EQ (browser().bankSelector.getText(), "Keys");
    EXPECT_EQ (browser().bankSelector.getNumItems(), 3);
}

// With a name that matches no file, the save button writes at once without opening the dialog.
// Sorted, the bank reads Bass, Bass 2, Fresh, Low, so Fresh is row 2. The cutoff keeps the unsaved
// edit, and no selection is reported.
TEST_F (PresetBrowserPanel, SaveUnderANewNameListsAndSelectsItWithoutLoading)
{
    auto& w = open();
    cutoff().setValue (0.77f);
    browser().presetNameEditor.setText ("Fresh");
    mouse.click (browser().savePresetButton);

    EXPECT_FALSE (w.saveDialog.isVisible());
    EXPECT_TRUE (presets.getChildFile ("beta/Fresh.808Preset").existsAsFile());
    EXPECT_EQ (list().getSelectedRow(), 2);
    EXPECT_NEAR (cutoff().getValue(), 0.77f, 1.0e-6f);
    EXPECT_EQ (w.selected.size(), 0) << "nothing was loaded";

    // A refused name writes nothing and says why in the panel.
    browser().presetNameEditor.setText ("../Escaped");
    mouse.click (browser().savePresetButton);
    EXPECT_TRUE (browser().getStatusText().contains ("cannot be used"));
    // The file would land in the presets root if the name had escaped bank "beta".
    EXPECT_FALSE (presets.getChildFile ("Escaped.808Preset").exists());
}

// The dialog offers Override only when the name refers to the current preset, from a file or from
// a restored name and bank, and it asks before replacing any other existing file. Override is
// checked by leaving Bass and coming back: a click on another row and then on Bass reloads it from
// disk.
TEST_F (PresetBrowserPanel, SaveDialogOverridesOnlyWhatExistsAndAsksBeforeReplacing)
{
    auto& w = open();
    auto& dialog = w.saveDialog;

    // The start-up sound: a name of no file, so there is nothing to override.
    dialog.open (&state(), "beta", "Init", ".808Preset");
    EXPECT_FALSE (dialog.overrideButton.isEnabled());
    mouse.click (dialog.cancelButton);
    EXPECT_FALSE (dialog.isVisible());

    // A restored session names its preset and bank but has no file for it: still the current one.
    state().currentPresetFile = juce::File();
    state().presetName = "Bass";
    state().bankName = "beta";
    // The state names Bass in beta with no file, yet the dialog still treats Bass as the current
    // preset.
    dialog.open (&state(), "beta", "Bass", ".808Preset");
    EXPECT_EQ (dialog.overrideLabel.getText(), "Override Current Preset?");
    EXPECT_EQ (dialog.overrideButton.getButtonText(), "Override");
    dialog.open (&state(), "beta", "Low", ".808Preset");
    EXPECT_EQ (dialog.overrideLabel.getText(), "Replace \"Low\"?");
    mouse.click (dialog.cancelButton);

    // Clicking Bass makes it current and puts "Bass" in the name field, so the save button opens
    // the dialog with Override available.
    mouse.click (list(), rowCentre (0)); // Bass is current
    cutoff().setValue (0.66f);
    mouse.click (browser().savePresetButton); // the name field says "Bass"
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_TRUE (dialog.overrideButton.isEnabled());
    EXPECT_EQ (dialog.overrideLabel.getText(), "Override Current Preset?");

    // Clicks below the dialog do not reach the window.
    mouse.click (browser().nextBankButton);
    EXPECT_EQ (browser().bankSelector.getText(), "beta");

    // Return with an empty name keeps the dialog open.
    dialog.nameEditor.setText ("");
    // The handler is called directly, as pressing Return in the name field would do.
    dialog.textEditorReturnKeyPressed (dialog.nameEditor);
    EXPECT_TRUE (dialog.isVisible());

    mouse.click (dialog.overrideButton);
    EXPECT_FALSE (dialog.isVisible());
    cutoff().setValue (0.0f);
    mouse.click (list(), rowCentre (1));
    mouse.click (list(), rowCentre (0));
    EXPECT_NEAR (cutoff().getValue(), 0.66f, 1.0e-4f) << "Override wrote the edit into Bass";

    // Save As New under the name of another preset asks first, then replaces.
    const auto lowBefore = presets.getChildFile ("beta/Low.808Preset").loadFileAsString();
    mouse.click (browser().savePresetButton);
    dialog.nameEditor.setText ("Low");
    // The first click on an existing name only turns the button into "Replace" and leaves the
    // file's bytes unchanged; the second click writes. Low is row 2 of Bass, Bass 2, Low.
    mouse.click (dialog.saveButton);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.saveButton.getButtonText(), "Replace");
    EXPECT_EQ (presets.getChildFile ("beta/Low.808Preset").loadFileAsString(), lowBefore);
    mouse.click (dialog.saveButton);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_NE (presets.getChildFile ("beta/Low.808Preset").loadFileAsString(), lowBefore);
    EXPECT_EQ (list().getSelectedRow(), 2);

    // The name typed last time is still there.
    mouse.click (browser().savePresetButton);
    EXPECT_EQ (dialog.nameEditor.getText(), "Low");
}

// A folder already holds the preset's file name, so the write fails. The dialog stays open with a
// message naming the preset, and neither the state's preset name nor the selected row changes.
TEST_F (PresetBrowserPanel, FailedSaveInTheDialogStaysOpenAndChangesNothing)
{
    auto& w = open();
    mouse.click (list(), rowCentre (0));
    presets.getChildFile ("beta/Taken.808Preset/inside").createDirectory(); // a folder has the name

    mouse.click (browser().savePresetButton);
    w.saveDialog.nameEditor.setText ("Taken");
    mouse.click (w.saveDialog.saveButton);
    EXPECT_TRUE (w.saveDialog.isVisible());
    EXPECT_TRUE (w.saveDialog.getMessage().contains ("Taken"));
    EXPECT_EQ (state().presetName, "Bass");
    EXPECT_EQ (list().getSelectedRow(), 0);
}

// Twenty-four 1 MiB files of random bytes make the export slow enough for the window to close
// while it runs. The seed makes the bytes repeatable. The zip job belongs to the processor, so it
// must finish after the editor is gone. It must leave a zip with every entry and no temporary file
// in the presets folder.
TEST_F (PresetBrowserPanel, ClosingThePanelDuringALargeExportLeavesAWholeZip)
{
    const auto bank = presets.getChildFile ("Large");
    bank.createDirectory();
    juce::Random random (3);
    juce::MemoryBlock noise (1 << 20);
    for (int i = 0; i < 24; ++i)
    {
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        bank.getChildFile ("Noise " + juce::String (i) + ".808Preset").replaceWithData (noise.getData(), noise.getSize());
    }

    open();
    browser().setCurrentBank ("Large");
    browser().exportCurrentBank();
    // The export runs in the background; the job is already busy when the call returns.
    EXPECT_TRUE (processor->zipJob.isBusy());
    guitest::pump (30);
    desktop.reset();
    window.reset(); // the editor closes mid-export

    ASSERT_TRUE (processor->zipJob.waitUntilIdle (60000));
    guitest::pump (20);
    EXPECT_EQ (juce::ZipFile (presets.getChildFile ("Large.zip")).getNumEntries(), 24);
    EXPECT_TRUE (presets.findChildFiles (juce::File::findFiles, false, "*_temp*").isEmpty());
}

// Export, import of a fresh zip and import of a file that is not a zip each report in the status
// line. Re-importing Alpha after deleting its folder brings back its two presets as new files and
// lists the bank without a refresh.
TEST_F (PresetBrowserPanel, ExportAndImportReportInTheStatusLine)
{
    open();
    browser().setCurrentBank ("Alpha");
    browser().exportCurrentBank();
    ASSERT_TRUE (processor->zipJob.waitUntilIdle (20000));
    EXPECT_TRUE (browser().getStatusText().contains ("Alpha.zip")) << browser().getStatusText();

    ASSERT_TRUE (presets.getChildFile ("Alpha").deleteRecursively());
    browser().importZipFile (presets.getChildFile ("Alpha.zip"));
    ASSERT_TRUE (processor->zipJob.waitUntilIdle (20000));
    EXPECT_TRUE (browser().getStatusText().contains ("2 new files")) << browser().getStatusText();
    EXPECT_TRUE (browser().getLibrary().getBanks().contains ("Alpha")) << "listed at once";

    browser().importZipFile (presets.getChildFile ("beta/Low.808Preset"));
    ASSERT_TRUE (processor->zipJob.waitUntilIdle (20000));
    EXPECT_TRUE (browser().getStatusText().contains ("was not imported")) << browser().getStatusText();
}

TEST_F (PresetBrowserPanel, SnapshotsOfPanelDialogAndSuccessScreen)
{
    // The star is drawn in the accent; the Graphics object goes out of scope before the icon is
    // used.
    juce::Image icon (juce::Image::ARGB, 13, 12, true);
    {
        juce::Graphics g (icon);
        juce::Path star;
        star.addStar ({ 6.5f, 6.0f }, 5, 2.6f, 6.0f);
        g.setColour (accent);
        g.fillPath (star);
    }
    auto& w = open (icon);
    // Sets up every row state at once for the pictures: row 1 selected, row 0 marked as a
    // favourite, row 2 hovered, and an error in the status line.
    mouse.click (list(), rowCentre (1));
    mouse.rightClick (list(), rowCentre (0));
    mouse.move (list(), rowCentre (2));
    browser().showStatus ("\"../x\" cannot be used: the name contains a folder separator", true);

    for (auto scale : { 1.0f, 0.5f })
    {
        const auto suffix = scale == 1.0f ? "" : "-half";
        // Only the browser's area is kept: 368 x 1144 at full scale and 184 x 572 at half scale.
        auto shot = guitest::snapshot (w, scale).getClippedImage ({ 0, 0, (int) (368 * scale), (int) (1144 * scale) });
        guitest::saveSnapshot (shot, juce::String ("preset-browser") + suffix);
    }

    mouse.click (browser().savePresetButton);
    for (auto scale : { 1.0f, 0.5f })
        guitest::saveSnapshot (guitest::snapshot (w, scale), juce::String ("save-dialog") + (scale == 1.0f ? "" : "-half"));
    mouse.click (w.saveDialog.cancelButton);

    // Sized like the window and given the window's look and feel, which is cleared again before
    // the component is destroyed.
    ZipSuccessComponent success (presets.getChildFile ("beta.zip"));
    success.setLookAndFeel (&w.lookAndFeel);
    success.setSize (2048, 1229);
    guitest::saveSnapshot (guitest::snapshot (success, 0.5f), "zip-success-half");
    success.setLookAndFeel (nullptr);
}
