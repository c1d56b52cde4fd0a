#pragma once

#include "corvane_lib/gui/ExoListBox.h"

class PresetBrowser;

/** The preset list of the browser: its own model, rows drawn with the selection, the hover
    wash and the favourite mark. It only reports what the user did; the browser decides. */
class BrowserSection : public corvane::ExoListBox,
                       public juce::ListBoxModel
{
public:
    explicit BrowserSection (PresetBrowser& owner);
    ~BrowserSection() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    juce::String getTooltipForRow (int row) override;
    void rowRightClicked (int row) override;
    /** Takes cursor up and down only; every other key stays with the host. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Selects exactly the current preset's row, or nothing when it is not listed. */
    void showCurrentRow();

    /** 1 until the first row click: that click reloads even the current row. */
    float reclickArmed = 1.0f;
    bool acceptsFavourites = false;
    int currentRow = 0;

private:
    PresetBrowser& browser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserSection)
};
