#pragma once

/*  GUI test kit: what editor tests use to treat the editor as a user does.

    - The test binary (thumpvault_gui_tests) has its own main: it installs an X error handler
      (a bare Xvfb has none of the window-manager atoms JUCE asks for), starts the framework's
      message manager and parks the real pointer in a corner so it hovers over nothing.
      CTest runs it under xvfb-run (tests/gui/run-with-display.sh) when there is no DISPLAY.
    - EditorSession: a processor on a fresh temporary content folder, its editor on the desktop.
    - OnDesktop: puts any component in a real window for the length of a test.
    - Mouse: real mouse events through the window's peer, so hit-testing, enter/exit, drags
      and the editor's scale transform are exercised exactly as with a person's mouse.
    - pump (ms): runs the message loop, so timers and async updates happen.
    - snapshot / saveSnapshot: the software renderer's picture of a component, written as PNG
      to $THUMPVAULT_GUI_SHOTS (or <build>/gui-shots) for looking at.
    - findControlFor: the control a parameter is bound to (binding names it after the
      parameter), searched in a component tree.
    - Keyboard: real key presses through the window's peer (Tab, arrows, shortcuts).
    - PopupMenus: finds the open popup menu window, lists its items, picks one by text, or
      dismisses it.
*/

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class ThumpvaultAudioProcessor;
namespace corvane { class PluginState; }

namespace guitest
{
/** Runs the message loop for about this many milliseconds. */
void pump (int milliseconds);

/** Runs the message loop until the condition holds or the time is up; returns the condition. */
bool pumpUntil (std::function<bool()> condition, int timeoutMs = 2000);

/** Gives a component a window of its own on the desktop for the lifetime of this object. */
class OnDesktop
{
public:
    explicit OnDesktop (juce::Component& c, juce::Point<int> topLeft = { 0, 0 });
    ~OnDesktop();

    juce::Component& component;
};

/** Real mouse input, sent to the peer of the window that holds the target. Positions are in the
    target's own coordinates (before any transform of it or its parents). */
class Mouse
{
public:
    using Mods = juce::ModifierKeys;

    void move (juce::Component& target, juce::Point<float> local);
    void down (juce::Component& target, juce::Point<float> local, Mods buttons = Mods::leftButtonModifier);
    void drag (juce::Component& target, juce::Point<float> local);
    void up (juce::Component& target, juce::Point<float> local);

    void click (juce::Component& target, juce::Point<float> local, Mods buttons = Mods::leftButtonModifier);
    void click (juce::Component& target) { click (target, target.getLocalBounds().getCentre().toFloat()); }
    void rightClick (juce::Component& target, juce::Point<float> local) { click (target, local, Mods::rightButtonModifier); }
    /** Press at from, move in steps to to, release there. */
    void dragBy (juce::Component& target, juce::Point<float> from, juce::Point<float> to,
                 Mods buttons = Mods::leftButtonModifier, int steps = 8);
    /** Turns the wheel over the target by this many notches (positive: away from the user). */
    void wheel (juce::Component& target, juce::Point<float> local, float notches, Mods mods = {});
    /** Moves the pointer off the window so nothing is hovered. */
    void leave (juce::Component& anyInWindow);

private:
    void send (juce::Component& target, juce::Point<float> local, Mods mods);

    Mods held;
    bool releasing = false;
    juce::int64 time = 0;
};

/** Real key presses, sent to the peer of the window that holds the component: the focused
    component gets them first and they travel up its parents, as typed keys do. */
struct Keyboard
{
    static void press (juce::Component& anyInWindow, const juce::KeyPress& key);
    static void press (juce::Component& anyInWindow, int keyCode, juce::ModifierKeys mods = {})
    {
        press (anyInWindow, juce::KeyPress (keyCode, mods, 0));
    }
};

/** The software renderer's picture of the component at the given scale. */
juce::Image snapshot (juce::Component& c, float scale = 1.0f);
/** Writes a picture to the shots folder as name.png and returns the file. */
juce::File saveSnapshot (const juce::Image& image, const juce::String& name);
juce::File shotsFolder();

/** The first component under root (root included) bound to the parameter with this ID: a
    binding gives its control the parameter's name as name and component ID. */
juce::Component* findControlFor (juce::Component& root, const juce::String& parameterName);
/** The control under root bound to the parameter with this identifier (e.g. SUB_GAIN). */
juce::Component* findControlFor (juce::Component& root, corvane::PluginState& state, const juce::String& parameterId);

template <typename ComponentType>
ComponentType* findChildOfType (juce::Component& root)
{
    if (auto* c = dynamic_cast<ComponentType*> (&root))
        return c;
    for (auto* child : root.getChildren())
        if (auto* found = findChildOfType<ComponentType> (*child))
            return found;
    return nullptr;
}

/** The popup menus open on the desktop. */
struct PopupMenus
{
    /** The most recently opened menu window, or null. */
    static juce::Component* findOpenMenu();
    static bool isMenuOpen() { return findOpenMenu() != nullptr; }
    /** The texts of the open menu's items that can be chosen (no separators, headers or
        disabled items). */
    static juce::StringArray itemTexts();
    /** The item component of that text in the open menu, or null. */
    static juce::Component* findItem (const juce::String& text);
    /** Triggers the item of that text as a click on it would; false when there is none. */
    static bool pick (const juce::String& text);
    static void dismissAll();
    /** Waits for a menu to open (menus open asynchronously). */
    static bool waitForMenu (int timeoutMs = 1000);
};

/** A processor on a fresh temporary content folder and, once open() is called, its editor in a
    window on the desktop. */
class EditorSession
{
public:
    EditorSession();
    ~EditorSession();

    ThumpvaultAudioProcessor& processor() { return *processorInstance; }
    juce::AudioProcessorEditor& open();
    juce::AudioProcessorEditor* editor() { return editorInstance.get(); }
    void close();

    juce::File contentFolder;

private:
    std::unique_ptr<ThumpvaultAudioProcessor> processorInstance;
    std::unique_ptr<juce::AudioProcessorEditor> editorInstance;
    std::unique_ptr<OnDesktop> window;
};

} // namespace guitest
