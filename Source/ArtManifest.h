#pragma once

#include "MainLayout.h"

#include <vector>

/** Every image of the editor: its name, its size in design pixels, its frames and how they are
    laid out. The artwork tool draws from this list, the loader (Artwork.h) finds images by it and
    a test decodes every entry and checks its size. Images are stored at storedScale times their
    design size, so the editor stays sharp when scaled up and on dense screens. */
namespace ArtManifest
{
constexpr int storedScale = 2;

enum class Layout
{
    single,     // one picture
    vertical,   // frames stacked top to bottom (knob filmstrips)
    horizontal, // frames side by side (meter strips)
    states      // three frames stacked top to bottom: off, mouse over, on
};

/** What the tool draws for an entry. */
enum class Drawing
{
    knobA, knobB, knobSmall, knobBipolar, knobEnvelope,
    meterOutput, meterReduction,
    toggleSmall, toggleWide, toggleVelocity, pushButton, onOffSwitch, tab, rackPower, rackUp, rackDown,
    background, rackPanel, logo, favourite
};

struct Asset
{
    juce::String name;
    int width, height;      // one frame, in design pixels
    int frames;
    Layout layout;
    Drawing drawing;
    juce::String caption;   // text the art carries, if any

    int storedWidth() const { return width * storedScale * (layout == Layout::horizontal ? frames : 1); }
    int storedHeight() const
    {
        return height * storedScale * (layout == Layout::vertical || layout == Layout::states ? frames : 1);
    }
};

/** A rack panel's art: its size, title and the knobs whose captions it carries. */
struct RackPanel
{
    juce::String name, title;
    int width, height;
    struct KnobCaption { int x, y; juce::String caption; };
    std::vector<KnobCaption> knobs;
};

inline const std::vector<RackPanel>& rackPanels()
{
    static const std::vector<RackPanel> panels {
        { "rack.amp", "AMP", 449, 228, { { 111, 88, "OVERDRIVE" }, { 265, 88, "DISTORTION" } } },
        { "rack.compressor", "COMPRESSOR", 449, 251,
          { { 24, 96, "THRESHOLD" }, { 131, 96, "ATTACK" }, { 238, 96, "RELEASE" }, { 345, 96, "MAKEUP" } } },
        { "rack.eq", "EQUALISER", 449, 246, {} },
        { "rack.chorus", "CHORUS", 449, 207,
          { { 24, 81, "TONE" }, { 131, 81, "RATE" }, { 238, 81, "DEPTH" }, { 345, 81, "MIX" } } },
        { "rack.filter", "HP / LP FILTER", 449, 220,
          { { 24, 82, "HP CUTOFF" }, { 131, 82, "HP RESO" }, { 238, 82, "LP CUTOFF" }, { 345, 82, "LP RESO" } } },
    };
    return panels;
}

/** The bottom tab area's tab captions, in tab order. */
inline juce::StringArray tabCaptions()
{
    return { "Master Envelope", "Mod Envelope 1", "Mod Envelope 2", "LFO 1", "LFO 2" };
}

inline std::vector<Asset> assets()
{
    using L = Layout;
    using D = Drawing;
    std::vector<Asset> list {
        { "knobA", 73, 73, 128, L::vertical, D::knobA, {} },
        { "knobB", 73, 73, 128, L::vertical, D::knobB, {} },
        { "knobSmall", 36, 36, 128, L::vertical, D::knobSmall, {} },
        // The modulation amounts: the set part grows from the top, either way.
        { "knobBipolar", 36, 36, 128, L::vertical, D::knobBipolar, {} },
        { "knobEnvelope", 50, 50, 128, L::vertical, D::knobEnvelope, {} },
        { "meterOutput", 18, 224, 128, L::horizontal, D::meterOutput, {} },
        { "meterReduction", 19, 86, 128, L::horizontal, D::meterReduction, {} },
        { "toggleSmall", 34, 32, 3, L::states, D::toggleSmall, {} },
        { "toggleVelocity", 64, 64, 3, L::states, D::toggleVelocity, "VEL" },
        { "rackPower", 34, 34, 3, L::states, D::rackPower, {} },
        { "rackUp", 20, 20, 3, L::states, D::rackUp, {} },
        { "rackDown", 20, 20, 3, L::states, D::rackDown, {} },
        // The preset browser's buttons.
        { "pushButton.createBank", 100, 44, 3, L::states, D::pushButton, "NEW BANK" },
        { "pushButton.previous", 48, 44, 3, L::states, D::pushButton, "<" },
        { "pushButton.next", 48, 44, 3, L::states, D::pushButton, ">" },
        { "pushButton.savePreset", 116, 44, 3, L::states, D::pushButton, "SAVE" },
        // The sequencer strip and its panel.
        { "sequencerOn", 46, 44, 3, L::states, D::onOffSwitch, {} },
        { "pushButton.sequencerLoad", 80, 32, 3, L::states, D::pushButton, "LOAD" },
        { "pushButton.sequencerPrevious", 32, 32, 3, L::states, D::pushButton, "<" },
        { "pushButton.sequencerNext", 32, 32, 3, L::states, D::pushButton, ">" },
        { "pushButton.sequencerClear", 140, 32, 3, L::states, D::pushButton, "CLEAR NOTES" },
        { "pushButton.sequencerSave", 140, 32, 3, L::states, D::pushButton, "SAVE..." },
        { "toggle.sequencerLock", 90, 32, 3, L::states, D::toggleWide, "LOCK" },
        { "background", MainLayout::designWidth, MainLayout::designHeight, 1, L::single, D::background, {} },
        { "logo", 350, 73, 1, L::single, D::logo, {} },
        { "favourite", 13, 12, 1, L::single, D::favourite, {} },
    };

    for (auto& place : MainLayout::controls())
    {
        const auto& b = place.bounds;
        if (place.kind == MainLayout::ControlKind::toggleWide)
            list.push_back ({ "toggleWide." + place.name, b.getWidth(), b.getHeight(), 3, L::states, D::toggleWide, place.caption });
        else if (place.kind == MainLayout::ControlKind::pushButton)
            list.push_back ({ "pushButton." + place.name, b.getWidth(), b.getHeight(), 3, L::states, D::pushButton, place.caption });
    }

    const auto captions = tabCaptions();
    for (int i = 0; i < captions.size(); ++i)
        list.push_back ({ "tab." + juce::String (i), 168, 43, 3, L::states, D::tab, captions[i] });

    for (auto& panel : rackPanels())
        list.push_back ({ panel.name, panel.width, panel.height, 1, L::single, D::rackPanel, panel.title });

    return list;
}

/** The entry of that name, or null. */
inline const Asset* find (const std::vector<Asset>& list, const juce::String& name)
{
    for (auto& a : list)
        if (a.name == name)
            return &a;
    return nullptr;
}

/** The name of the one archive the tool writes and the build embeds. */
constexpr const char* archiveName = "Artwork.zip";
} // namespace ArtManifest
