/*
 * Shows a wavetable's cycle as a filled, stroked curve inside a button, and lets the user change
 * table with previous and next arrows or a popup menu. Names come from the table's folder, or from
 * its availableNames when the folder holds no WAVs, followed by bank LFO shapes; bankShapeFiles
 * stays index-aligned so each entry loads either by name or by file. readTable copies the table's
 * name, missing flag and values, so painting only reads those copies. Changes reported off the
 * message thread are deferred through an async update.
 */
#include "WaveDisplaySelector.h"

#include "WaveformDisplay.h"
#include "corvane_lib/parameters/PluginState.h"
#include "corvane_lib/util/FileListing.h"

#include <cmath>

namespace corvane
{
namespace
{
// Same value as QuillonDefaultLookAndFeel::accentColourId, looked up through the parent chain when
// painting.
constexpr int accentColourId = 0xD56D;

juce::Colour towardsWhite (juce::Colour c, float keep)
{
    // keep scales the distance from white: channel 135 with keep 0.8333 becomes 255 - 120 *
    // 0.8333, about 155.
    auto channel = [keep] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) v) * keep); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
/** A bank's shape lies outside the table folder, so it goes by the file the listing found; a
    table folder's name goes through the folder's own name check. */
void loadChoice (Wavetable& table, const juce::String& name, const juce::File& bankShape, bool notify)
{
    // An empty File marks a table-folder entry; any other file is a bank shape, loaded directly.
    if (bankShape != juce::File())
        table.updateTableFromFile (bankShape, notify);
    else
        table.updateTableFromFile (name, notify);
}
} // namespace

/** The thumbnails live exactly as long as the menu that shows them. */
struct WaveDisplaySelector::OpenMenu
{
    // A copy of the list the menu was built from, so a result maps to the entry the menu showed.
    juce::StringArray names;
    juce::Array<juce::File> files;
    // Owns the custom menu components, which are destroyed when openMenu is reset after the menu
    // closes.
    juce::OwnedArray<WaveformDisplay> thumbnails;
};

WaveDisplaySelector::WaveDisplaySelector()
    : juce::Button ("display")
{
    // The selector listens to its own clicks as well, so clicking the display opens the menu.
    addListener (this);
    for (auto* b : { &previousButton, &nextButton, &editButton })
    {
        // Added hidden; setHovered shows them.
        addChildComponent (b);
        b->addListener (this);
        b->addMouseListener (&childHover, false);
        // Gives the buttons the second colour through QuillonDefaultLookAndFeel::widgetColourId.
        b->getProperties().set ("Colour2", true);
    }
    previousButton.setTooltip ("Previous table");
    nextButton.setTooltip ("Next table");
}

WaveDisplaySelector::~WaveDisplaySelector()
{
    cancelPendingUpdate();
    if (wavetable != nullptr)
        wavetable->removeListener (this);
}

void WaveDisplaySelector::setWavetable (Wavetable* table)
{
    // A null table is ignored and the current one is kept.
    if (table == nullptr)
        return;

    if (wavetable != nullptr && wavetable != table)
        wavetable->removeListener (this);

    wavetable = table;
    wavetable->addListener (this);
    readTable();
    // The list is built only the first time; showTableMenu rebuilds it each time the menu opens.
    if (waveNames.isEmpty())
        refreshWaveList();
}

void WaveDisplaySelector::refreshWaveList()
{
    waveNames.clear();
    if (wavetable == nullptr)
        return;

    listFileNamesInDirectory (wavetable->folder, waveNames, "*.wav");
    if (waveNames.isEmpty())
    {
        // With no WAVs in the folder, the table's own names are used, in natural order, so "2"
        // sorts before "10".
        waveNames = wavetable->availableNames;
        waveNames.sortNatural();
    }
    bankShapeFiles.clearQuick();
    // One empty File per folder entry keeps bankShapeFiles index-aligned with waveNames before any
    // bank shapes are appended.
    bankShapeFiles.insertMultiple (0, {}, waveNames.size());
    addBankShapes();
}

void WaveDisplaySelector::addBankShapes()
{
    if (bankShapesFrom == juce::File())
        return;

    juce::StringArray banks;
    listChildDirectories (bankShapesFrom, banks);
    for (const auto& bank : banks)
    {
        // The exact spelling: a bank called "Favourites" or "favorites" is searched like any other.
        if (bank == "FAVORITES")
            continue;
        // Each bank's shapes come from its LFOs subfolder, and each path is rebuilt by appending
        // .wav to the listed name.
        const auto shapes = bankShapesFrom.getChildFile (bank).getChildFile ("LFOs");
        juce::StringArray names;
        listFileNamesInDirectory (shapes, names, "*.wav");
        for (const auto& name : names)
        {
            waveNames.add (name);
            bankShapeFiles.add (shapes.getChildFile (name + ".wav"));
        }
    }
}

void WaveDisplaySelector::readTable()
{
    if (wavetable == nullptr)
        return;

    displayName = wavetable->getName();
    missing = wavetable->missing;
    cycle = wavetable->copyValues();
    if (getButtonText() != displayName)
        setButtonText (displayName);
    setTooltip (displayName);
    repaint();
}

void WaveDisplaySelector::wavetableChanged (Wavetable*)
{
    // Preset loads from the host arrive on its thread: only the message thread reads the table.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        readTable();
    }
    else
    {
        // Calls made before the message thread runs collapse into one readTable.
        triggerAsyncUpdate();
    }
}

void WaveDisplaySelector::wavetableSizeChanged (Wavetable* table)
{
    wavetableChanged (table);
}

void WaveDisplaySelector::handleAsyncUpdate()
{
    readTable();
}

//==============================================================================
void WaveDisplaySelector::resized()
{
    const int w = getWidth(), h = getHeight();
    // The arrows are 30 pixels square and 8 pixels in from each side; a 100-pixel-high selector
    // places them at y 38.
    previousButton.setBounds (8, h / 2 - 12, 30, 30);
    nextButton.setBounds (w - 38, h / 2 - 12, 30, 30);
    // Short enough that the look and feel's font fits "Edit" across the button.
    editButton.setBoundsRelative (0.76f, 0.04f, 0.22f, 0.2f);
}

void WaveDisplaySelector::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    updateHover();
}

void WaveDisplaySelector::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    updateHover();
}

void WaveDisplaySelector::updateHover()
{
    // The pointer moving onto an arrow leaves the selector but not the control.
    setHovered (isMouseOver (true));
}

void WaveDisplaySelector::setHovered (bool shouldBeHovered)
{
    // Returns only when the flag and the arrows' visibility already agree, so a mismatch is
    // repaired even when the flag is unchanged.
    if (shouldBeHovered == hovered && previousButton.isVisible() == shouldBeHovered)
        return;

    hovered = shouldBeHovered;
    previousButton.setVisible (hovered);
    nextButton.setVisible (hovered);
    editButton.setVisible (hovered && showEditButton);
    repaint();
}

void WaveDisplaySelector::buttonClicked (juce::Button* b)
{
    if (b == &previousButton)
        step (-1);
    else if (b == &nextButton)
        step (1);
    else if (b == this || b == &editButton)
        showTableMenu();
}

//==============================================================================
bool WaveDisplaySelector::step (int direction)
{
    if (wavetable == nullptr)
        return false;

    if (waveNames.isEmpty())
        refreshWaveList();

    // From wherever the current table sits in the list, whether the menu was opened or not.
    const int current = waveNames.indexOf (displayName);
    // When the current name is absent, a forward step goes to the first entry and a backward step
    // to -1, which the range check rejects. Nothing wraps: from the last of 5 entries, a forward
    // step targets 5 and fails.
    const int target = current < 0 ? (direction > 0 ? 0 : -1) : current + direction;
    // position takes the current index even when the step then fails.
    position = (float) current;
    if (! juce::isPositiveAndBelow (target, waveNames.size()))
        return false;

    position = (float) target;
    load (waveNames[target], bankShapeFiles[target]);
    return true;
}

void WaveDisplaySelector::load (const juce::String& name, const juce::File& bankShape)
{
    if (wavetable == nullptr)
        return;

    loadChoice (*wavetable, name, bankShape, true);
    readTable();
}

void WaveDisplaySelector::showTableMenu()
{
    if (wavetable == nullptr)
        return;

    // Reread so the menu shows any files added since the last listing.
    refreshWaveList();
    auto menuState = std::make_unique<OpenMenu>();
    menuState->names = waveNames;
    menuState->files = bankShapeFiles;

    const int current = waveNames.indexOf (displayName);
    position = (float) current;

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // A bank's shapes lie in <bank>/LFOs: a header names the bank where its shapes begin.
    const auto bankOf = [this] (int k) { return bankShapeFiles[k].getParentDirectory().getParentDirectory().getFileName(); };
    for (int k = 0; k < waveNames.size(); ++k)
    {
        // A header opens each run of bank shapes: at the first entry when it is a bank shape, or
        // wherever the bank differs from the previous entry's.
        if (bankShapeFiles[k] != juce::File() && (k == 0 || bankOf (k) != bankOf (k - 1)))
            menu.addSectionHeader (bankOf (k) + " LFOs");

        if (thumbnailMenu)
        {
            // A scratch table reads the file the way the real one would, stretching included.
            Wavetable scratch ("thumbnail");
            scratch.folder = wavetable->folder;
            // Loaded without notification, so the scratch table's listeners hear nothing.
            loadChoice (scratch, waveNames[k], bankShapeFiles[k], false);

            auto* thumbnail = menuState->thumbnails.add (new WaveformDisplay (scratch.copyValues(), waveNames[k]));
            thumbnail->selected = k == current;
            thumbnail->setTitle (waveNames[k]);
            // IDs start at 1 because a popup menu reports 0 when dismissed; each thumbnail is a
            // 200 by 100 custom item.
            menu.addCustomItem (k + 1, *thumbnail, 200, 100, true, nullptr, waveNames[k]);
        }
        else
        {
            menu.addItem (k + 1, waveNames[k], true, k == current);
        }
    }

    if (waveNames.isEmpty())
        menu.addItem (-1, "No tables in " + wavetable->folder.getFullPathName(), false);

    // Kept until the menu finishes, so the thumbnails outlive the menu that shows them.
    openMenu = std::move (menuState);
    // The callback may run after the selector is deleted; the safe pointer then reads null and
    // nothing happens.
    juce::Component::SafePointer<WaveDisplaySelector> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withItemThatMustBeVisible (current + 1)
                            .withMinimumWidth (getWidth()),
                        [self] (int result)
                        {
                            if (self != nullptr)
                                self->tableMenuFinished (result);
                        });
}

void WaveDisplaySelector::tableMenuFinished (int result)
{
    // The list the menu showed, even if it was read again while the menu was open.
    const auto names = openMenu != nullptr ? openMenu->names : waveNames;
    const auto files = openMenu != nullptr ? openMenu->files : bankShapeFiles;
    openMenu.reset();

    // A result of 0 (dismissed) or -1 (the placeholder) falls outside 1 to names.size() and loads
    // nothing.
    if (result >= 1 && result <= names.size())
    {
        const auto& chosen = names[result - 1];
        // Choosing the table already shown does not reload it.
        if (chosen != displayName)
        {
            position = (float) (result - 1);
            load (chosen, files[result - 1]);
        }
    }

    setHovered (false);
}

//==============================================================================
juce::Path WaveDisplaySelector::buildWavePath() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    juce::Path path;
    path.startNewSubPath (2.0f, h * 0.5f);

    // Drawing needs at least two samples and a width above 8 pixels; otherwise the path is a flat
    // line at mid-height.
    const int length = (int) cycle.size();
    if (length > 1 && w > 8.0f)
    {
        // Samples per pixel column: 256 samples across a 132-pixel-wide display give a step of 2.
        const double step = (double) length / (double) (w - 4.0f);
        auto read = [this, length] (double index)
        {
            const int i = (int) index;
            const float frac = (float) (index - i);
            // Linear interpolation between neighbours, with the last sample blending into the
            // first so the cycle wraps.
            return cycle[(size_t) i] + (cycle[(size_t) ((i + 1) % length)] - cycle[(size_t) i]) * frac;
        };

        // Clamped to 0 to 1; NaN or infinity counts as 1, where each smoothed point equals its
        // input.
        const float coefficient = juce::jlimit (0.0f, 1.0f, std::isfinite (smoothingCoefficient) ? smoothingCoefficient : 1.0f);
        // previewPhase picks the starting sample; a phase of 1 lands on 0, the same as a phase of
        // 0.
        const double start = std::fmod ((double) juce::jlimit (0.0f, 1.0f, previewPhase) * length, (double) length);
        float previous = 0.0f;

        // The LFO's smoothing runs continuously; one silent pass settles it like a running LFO.
        if (previewSmoothing)
            for (double index = start, n = 0; n < length; index = std::fmod (index + step, (double) length), n += step)
                previous += (read (index) - previous) * coefficient;

        // Each column advances the index before reading, so the first point reads start + step.
        double index = start;
        // Columns run from x 2 to w - 5: a 132-pixel width gives 126 points, close to one cycle at
        // a step of 2.
        for (float x = 2.0f; x <= w - 5.0f; x += 1.0f)
        {
            index = std::fmod (index + step, (double) length);
            float v = read (index);
            if (previewSmoothing)
                v = previous = previous + (v - previous) * coefficient;
            // A value of 1 maps to y 2 and -1 to h - 2; with h 100, a value of 0.5 maps to 26.
            path.lineTo (x, (h - 4.0f) * (0.5f - v * 0.5f) + 2.0f);
        }
    }

    // Ends at mid-height, so the filled shape closes along the centre line.
    path.lineTo (w - 3.0f, h * 0.5f);
    return path;
}

void WaveDisplaySelector::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (w < 1.0f || h < 1.0f)
        return;

    const auto accent = findColour (accentColourId, true);

    if (bipolar)
    {
        g.setColour (juce::Colours::grey.withAlpha ((juce::uint8) 0x4c));
        // A centre line marks zero for bipolar waves.
        g.drawHorizontalLine (juce::roundToInt (h * 0.5f), 0.0f, w);
    }

    const auto path = buildWavePath();

    if (drawOutline)
    {
        g.setColour (juce::Colours::lightgrey);
        g.drawRoundedRectangle (juce::Rectangle<float> (w, h).reduced (1.0f), 8.0f, 2.0f);
    }

    g.setGradientFill (juce::ColourGradient (accent.withAlpha ((juce::uint8) 0x99), 0.0f, 0.0f,
                                             accent.withAlpha ((juce::uint8) 0x1a), 0.0f, h, false));
    g.fillPath (path);

    // A highlighted stroke moves the accent a sixth of the way towards white.
    g.setColour (highlighted ? towardsWhite (accent, 0.8333f) : accent.withAlpha ((juce::uint8) 0xe6));
    g.strokePath (path, juce::PathStrokeType (2.0f));

    if (hovered && showHoverOverlay)
    {
        g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
        // The name sits along the bottom, clear of the arrows and the Edit button.
        g.setColour (missing ? juce::Colours::white : juce::Colours::white.withAlpha (0.85f));
        // The font is 18% of the height and at most 18: a 60-pixel display gets 10.8.
        g.setFont (juce::Font (juce::jmin (18.0f, h * 0.18f)));
        g.drawFittedText (displayName, juce::Rectangle<float> (6.0f, h - 24.0f, w - 12.0f, 20.0f).toNearestInt(),
                          juce::Justification::centred, 1, 0.6f);
    }
}

} // namespace corvane
