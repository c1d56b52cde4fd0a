/*
 * A preset list box that is its own model over the browser's library: the row count, labels and
 * favourite marks all come from the library. Clicks, right clicks and cursor keys are handed to
 * the browser rather than acted on here. currentRow and reclickArmed decide whether a click on the
 * row already current reloads it or only restores the selection. The label colour on a selected
 * row is black or white, chosen from the accent's perceived brightness.
 */
#include "BrowserSection.h"

#include "PresetBrowser.h"
#include "corvane_lib/gui/EditHistory.h"

namespace
{
constexpr int accentColourId = 0xD56D;
constexpr int secondColourId = 0xD56E;

float perceivedBrightness (juce::Colour c)
{
    const auto r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    // Weighted brightness in 0..1: pure green gives sqrt(0.691) ≈ 0.83, pure blue sqrt(0.068) ≈
    // 0.26.
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}
} // namespace

BrowserSection::BrowserSection (PresetBrowser& owner) : corvane::ExoListBox ("Presets"), browser (owner)
{
    setModel (this);
    setRowHeight (34);
    // The vertical step equals the 34 px row height, so one scroll step moves one row.
    getViewport()->setSingleStepSizes (20, 34);
    getViewport()->setScrollBarThickness (15);
    setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    setWantsKeyboardFocus (true);
}

BrowserSection::~BrowserSection()
{
    // Detaches the model before this object, which is the model, is destroyed.
    setModel (nullptr);
}

int BrowserSection::getNumRows()
{
    return browser.getLibrary().getNumRows();
}

juce::String BrowserSection::getTooltipForRow (int)
{
    // Every row shows the whole list's tooltip.
    return getTooltip();
}

void BrowserSection::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto& library = browser.getLibrary();
    // A row index at or beyond the library's row count draws nothing.
    if (! juce::isPositiveAndBelow (row, library.getNumRows()))
        return;

    const auto accent = findColour (accentColourId);
    const auto second = findColour (secondColourId);

    // A one-pixel separator along the row's bottom edge, skipped when the row is 2 px wide or
    // less.
    if (width - 2 > 0)
    {
        g.setColour (second.withAlpha ((juce::uint8) 0xcc));
        g.fillRect (0, height - 1, width - 2, 1);
    }

    juce::Colour text;
    if (selected)
    {
        g.setColour (accent.withAlpha (1.0f));
        g.fillRect (1, 1, width - 2, height - 2);
        // A green accent (≈0.83) gets black text and a blue one (≈0.26) gets white.
        text = perceivedBrightness (accent) >= 0.5f ? juce::Colours::black : juce::Colours::white;
    }
    else
    {
        text = accent.withAlpha (1.0f);
        // The hover wash is drawn only on rows that are not selected.
        if (row == hoveredRow)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 0x33));
            g.fillRect (1, 1, width - 2, height - 2);
        }
    }

    if (library.isFavourite (row))
        browser.drawFavouriteIcon (g, { 8.0f, 8.0f, (float) height - 16.0f, (float) height - 16.0f }, text);

    const auto fontHeight = 0.75f * (float) height;
    g.setColour (text);
    g.setFont (fontHeight);
    // Text starts at x = 32, right of the icon; for a height of 34 and a width of 300 the font is
    // 25.5 and the text box is 242 px wide.
    g.drawFittedText (library.getRowLabel (row), 32, 0, (int) ((float) width - 32.0f - fontHeight), height,
                      juce::Justification::centredLeft, 1);
}

void BrowserSection::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // Clicking the current row again only restores its selection, once the first click has
    // disarmed reclickArmed and favourites are on; every other click reaches the browser.
    if (row == currentRow && reclickArmed == 0.0f && acceptsFavourites)
    {
        showCurrentRow(); // the click's selection must not stray from the current row
        return;
    }
    reclickArmed = 0.0f;
    currentRow = row;
    browser.rowClicked (row);
}

void BrowserSection::rowRightClicked (int row)
{
    if (acceptsFavourites && browser.getLibrary().favouritesAvailable())
    {
        // The row's preset name is looked up in the library's name list at the same index.
        browser.browserItemFavourited (browser.getLibrary().getPresetNames()[row], row, false);
        repaintRow (row);
    }
}

bool BrowserSection::keyPressed (const juce::KeyPress& key)
{
    const auto up = key == juce::KeyPress (juce::KeyPress::upKey);
    const auto down = key == juce::KeyPress (juce::KeyPress::downKey);
    if (! up && ! down)
        return false;

    // Stepping by key disarms the reclick exception, just as a click does.
    reclickArmed = 0.0f;
    // A preset stepped to by key is an undo step like a clicked one.
    corvane::EditHistory::noteInputFrom (*this);
    // The step is taken from the library's current row, not from the list's selection.
    const auto target = browser.getLibrary().getCurrentRow() + (down ? 1 : -1);
    browser.browserItemChangedFromKeypress (this, browser.getLibrary().getPresetNames()[target], target);
    return true;
}

void BrowserSection::showCurrentRow()
{
    // The content is refreshed first so the row count matches the library before a row is
    // selected.
    updateContent();
    currentRow = browser.getLibrary().getCurrentRow();
    if (currentRow >= 0)
    {
        selectRow (currentRow, false, true);
        scrollToEnsureRowIsOnscreen (currentRow);
    }
    else
    {
        deselectAllRows();
    }
    repaint();
}
