#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Where every control of the main window sits, in the 2048 x 1229 design pixels the editor
    scales as a whole. The window, the artwork tool (which draws the captions and frames around
    these places) and the editor tests all read this one table, so they cannot disagree. */
namespace MainLayout
{
constexpr int designWidth = 2048;
constexpr int designHeight = 1229;

enum class ControlKind
{
    knobA,          // 73 x 73 filmstrip, art set A
    knobB,          // 73 x 73 filmstrip, art set B
    toggleSmall,    // 34 x 32 on/off toggle
    toggleWide,     // 208 x 42 toggle with its caption
    toggleVelocity, // 64 x 64 toggle
    toggleText,     // 72 x 30 toggle drawn by the look and feel with its text
    pushButton,     // three-state art, the click does not toggle
    meterOutput,    // 128 frames of 18 x 224 side by side
    meterReduction, // 128 frames of 19 x 86 side by side
    curveSlider,
    numberSlider,
    panel,          // a component of its own (browser, displays, tabs, rack, strips)
    progressBar
};

struct ControlPlace
{
    juce::String name;       // stable name for tests and the artwork tool
    ControlKind kind;
    juce::Rectangle<int> bounds;
    juce::String parameterId; // empty when the control is not bound to a parameter
    juce::String caption;     // drawn by the artwork under or beside the control; may be empty
};

/** Every control of the main window, in the order the window creates them. */
const std::vector<ControlPlace>& controls();

/** The entry of that name; asserts and returns an empty place when there is none. */
const ControlPlace& find (const juce::String& name);

/** A titled frame the background draws around a group of controls. */
struct Section
{
    juce::String title;
    juce::Rectangle<int> bounds;
};

const std::vector<Section>& sections();
} // namespace MainLayout
