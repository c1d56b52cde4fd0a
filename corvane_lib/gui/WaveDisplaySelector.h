#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "corvane_lib/dsp/Wavetable.h"

#include <memory>
#include <vector>

namespace corvane
{
class PluginState;

/** Shows a wavetable as a filled cycle; a click opens a menu of thumbnails, hover arrows step
    through the table folder's names. The LFO panels use it with a phase, smoothing and
    polarity preview. Table changes may arrive from any thread and are applied on the message
    thread. */
class WaveDisplaySelector : public juce::Button,
                            public juce::Button::Listener,
                            public Wavetable::Listener,
                            private juce::AsyncUpdater
{
public:
    WaveDisplaySelector();
    ~WaveDisplaySelector() override;

    /** Shows and changes this table; null is ignored. */
    void setWavetable (Wavetable* table);
    Wavetable* getWavetable() const noexcept { return wavetable; }

    /** Re-reads the names the menu and the arrows offer: the table folder's WAV files in
        natural order (the table's registered names when the folder lists none), then the
        shapes of the banks in bankShapesFrom. */
    void refreshWaveList();
    const juce::StringArray& getWaveNames() const noexcept { return waveNames; }
    /** The file behind each name a bank offers, by its index in getWaveNames(); the table
        folder's own names have none. */
    const juce::Array<juce::File>& getBankShapeFiles() const noexcept { return bankShapeFiles; }

    /** Opens the table menu (thumbnails, or plain names without thumbnailMenu). */
    void showTableMenu();
    /** The menu's answer: item k + 1 picks name k, anything below 1 is a dismissal. */
    void tableMenuFinished (int result);

    /** Loads the neighbour of the current table in the name list; false at either end. */
    bool step (int direction);

    const juce::String& getDisplayName() const noexcept { return displayName; }
    bool isHovered() const noexcept { return hovered; }
    juce::TextButton& getPreviousButton() noexcept { return previousButton; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }
    juce::TextButton& getEditButton() noexcept { return editButton; }

    PluginState* pluginState = nullptr;
    float position = 0.0f;
    bool showHoverOverlay = true;
    bool drawOutline = true;
    bool showEditButton = true;
    bool thumbnailMenu = false;
    /** When set, the ".wav" shapes in each of its banks' "LFOs" folders are offered too (every
        bank but one named exactly "FAVORITES"). */
    juce::File bankShapesFrom;
    bool previewSmoothing = false;
    float smoothingCoefficient = 1.0f;
    bool bipolar = false;
    float previewPhase = 0.0f;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;

    void wavetableChanged (Wavetable*) override;
    void wavetableSizeChanged (Wavetable*) override;

private:
    struct ChildHover : public juce::MouseListener
    {
        explicit ChildHover (WaveDisplaySelector& s) : owner (s) {}
        void mouseEnter (const juce::MouseEvent&) override { owner.updateHover(); }
        void mouseExit (const juce::MouseEvent&) override { owner.updateHover(); }
        WaveDisplaySelector& owner;
    };

    struct OpenMenu;

    void handleAsyncUpdate() override;
    void readTable();
    void updateHover();
    void setHovered (bool shouldBeHovered);
    void load (const juce::String& name, const juce::File& bankShape);
    void addBankShapes();
    juce::Path buildWavePath() const;

    Wavetable* wavetable = nullptr;
    juce::String displayName;
    bool hovered = false;
    bool missing = false;
    std::vector<float> cycle;
    juce::StringArray waveNames;
    juce::Array<juce::File> bankShapeFiles; // one per name, empty for the table folder's
    juce::TextButton previousButton { "<" }, nextButton { ">" }, editButton { "Edit" };
    ChildHover childHover { *this };
    std::unique_ptr<OpenMenu> openMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveDisplaySelector)
};

} // namespace corvane
