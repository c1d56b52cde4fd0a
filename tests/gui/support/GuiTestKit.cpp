/*
 * Helpers that drive a plugin's GUI in tests through real desktop windows. OnDesktop puts a
 * component on screen. Mouse and Keyboard feed made-up events straight to the window's peer and
 * move the real pointer to match. snapshot and saveSnapshot capture images, findControlFor finds
 * controls by ID, name or parameter, and PopupMenus reads and presses menu items through
 * accessibility. EditorSession owns a processor and its editor over a fresh content folder. Mouse
 * keeps the held buttons and a rising timestamp from one call to the next, so down has to come
 * before drag and up.
 */
#include "GuiTestKit.h"

#include "PluginProcessor.h"
#include "support/TestContentFolder.h"

namespace guitest
{
void pump (int milliseconds)
{
    testsupport::pumpMessages (milliseconds);
}

// Checks the condition before each 5 ms slice of the message loop and returns false once the
// deadline has passed. With a 300 ms timeout it can run for about 305 ms.
bool pumpUntil (std::function<bool()> condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

//==============================================================================
namespace
{
juce::Point<int> screenCorner()
{
    // A point just inside the bottom-right corner of all the displays put together, used as a
    // place to park the pointer.
    return juce::Desktop::getInstance().getDisplays().getTotalBounds (true).getBottomRight() - juce::Point<int> (2, 2);
}
} // namespace

OnDesktop::OnDesktop (juce::Component& c, juce::Point<int> topLeft) : component (c)
{
    // A window mapped under the pointer would start out hovered.
    juce::Desktop::setMousePosition (screenCorner());
    component.setTopLeftPosition (topLeft);
    component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    component.setVisible (true);
    // Gives the new window time to appear and handle its first messages before the test goes on.
    pump (30);
}

OnDesktop::~OnDesktop()
{
    component.setVisible (false);
    if (component.isOnDesktop())
        component.removeFromDesktop();
    // Parks the pointer again so the next window does not start out hovered.
    juce::Desktop::setMousePosition (screenCorner());
    pump (10);
}

//==============================================================================
/** Moves the real pointer and lets the windows see the motion that causes before going on, so
    no late real event undoes a synthetic one sent after it. Only while no button is held: a real
    motion event carries no buttons and would end a drag. */
static void moveRealPointer (juce::Point<int> screen, bool settle)
{
    juce::Desktop::setMousePosition (screen);
    if (settle)
    {
        pumpUntil ([screen] { return juce::Desktop::getMousePosition() == screen; }, 300);
        pump (15);
    }
}

void Mouse::send (juce::Component& target, juce::Point<float> local, Mods mods)
{
    auto* peer = target.getPeer();
    jassert (peer != nullptr); // the target must be in a window: see OnDesktop
    if (peer == nullptr)
        return;

    // The peer expects positions relative to its top-level component, not to the target.
    const auto inPeer = peer->getComponent().getLocalPoint (&target, local);
    // Hover checks ask the system where the pointer is, so the real pointer goes there too.
    moveRealPointer (target.localPointToGlobal (local).roundToInt(),
                     ! mods.isAnyMouseButtonDown() && ! held.isAnyMouseButtonDown() && ! releasing);
    // Presses far apart in time: two clicks never count as a double-click by accident.
    time = juce::jmax (time + 600, juce::Time::currentTimeMillis());
    // Keys held with the buttons (shift, ctrl) reach the event through the current modifiers,
    // as the system's event would set them.
    juce::ModifierKeys::currentModifiers = mods;
    // For example, if the last time was 1000 ms and the clock reads 1200, this event is stamped
    // 1600.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

void Mouse::move (juce::Component& target, juce::Point<float> local)
{
    send (target, local, held);
}

void Mouse::down (juce::Component& target, juce::Point<float> local, Mods buttons)
{
    // Without this move the press would arrive at a spot the pointer had never reached.
    send (target, local, held); // arrive first, as a real pointer does
    held = buttons;
    send (target, local, held);
}

void Mouse::drag (juce::Component& target, juce::Point<float> local)
{
    send (target, local, held);
}

void Mouse::up (juce::Component& target, juce::Point<float> local)
{
    // held is cleared before sending, so the event carries no buttons and the peer reads it as the
    // release. releasing stops send from waiting for the pointer to settle.
    held = {};
    releasing = true;
    send (target, local, held);
    releasing = false;
}

void Mouse::click (juce::Component& target, juce::Point<float> local, Mods buttons)
{
    down (target, local, buttons);
    up (target, local);
}

void Mouse::dragBy (juce::Component& target, juce::Point<float> from, juce::Point<float> to, Mods buttons, int steps)
{
    down (target, from, buttons);
    for (int i = 1; i <= steps; ++i)
        drag (target, from + (to - from) * ((float) i / (float) steps));
    up (target, to);
}

void Mouse::wheel (juce::Component& target, juce::Point<float> local, float notches, Mods mods)
{
    auto* peer = target.getPeer();
    jassert (peer != nullptr);
    if (peer == nullptr)
        return;

    moveRealPointer (target.localPointToGlobal (local).roundToInt(), true);
    time = juce::jmax (time + 600, juce::Time::currentTimeMillis());
    // The X11 peer reports a notch as 50/256 of a unit.
    juce::MouseWheelDetails details { 0.0f, notches * 50.0f / 256.0f, false, false, false };
    const auto savedMods = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = mods;
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                            peer->getComponent().getLocalPoint (&target, local), time, details);
    // The saved modifiers are put back so the wheel's keys do not carry over into later events.
    juce::ModifierKeys::currentModifiers = savedMods;
}

void Mouse::leave (juce::Component& anyInWindow)
{
    if (auto* peer = anyInWindow.getPeer())
    {
        held = {};
        const auto corner = screenCorner();
        moveRealPointer (corner, true);
        time = juce::jmax (time + 600, juce::Time::currentTimeMillis());
        // A buttonless motion at the parked corner, given in the peer's own coordinates, lies
        // outside the window, so the components there see the pointer leave.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->getComponent().getLocalPoint (nullptr, corner.toFloat()), held,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }
}

//==============================================================================
void Keyboard::press (juce::Component& anyInWindow, const juce::KeyPress& key)
{
    auto* peer = anyInWindow.getPeer();
    jassert (peer != nullptr); // the component must be in a window: see OnDesktop
    if (peer == nullptr)
        return;

    // Modifiers are held while the key goes down, as on a keyboard.
    const auto savedMods = juce::ModifierKeys::currentModifiers;
    // The key's own modifiers stand in for the current ones for the whole down, press and up, and
    // are restored afterwards.
    juce::ModifierKeys::currentModifiers = key.getModifiers();
    peer->handleKeyUpOrDown (true);
    peer->handleKeyPress (key);
    peer->handleKeyUpOrDown (false);
    juce::ModifierKeys::currentModifiers = savedMods;
    pump (10);
}

//==============================================================================
juce::Image snapshot (juce::Component& c, float scale)
{
    // true includes the child components, and scale sets the image's resolution.
    return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
}

juce::File shotsFolder()
{
    const auto fromEnv = juce::SystemStats::getEnvironmentVariable ("THUMPVAULT_GUI_SHOTS", {});
    // A relative or empty path from the environment is ignored in favour of gui-shots next to the
    // executable.
    auto folder = fromEnv.isNotEmpty() && juce::File::isAbsolutePath (fromEnv)
                      ? juce::File (fromEnv)
                      : juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("gui-shots");
    folder.createDirectory();
    return folder;
}

juce::File saveSnapshot (const juce::Image& image, const juce::String& name)
{
    auto file = shotsFolder().getChildFile (name + ".png");
    // FileOutputStream appends to a file that already exists, so the old image is deleted first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

juce::Component* findControlFor (juce::Component& root, const juce::String& name)
{
    // The search goes depth first and returns the first match in pre-order, matching either the
    // component ID or the name.
    if (root.getComponentID() == name || root.getName() == name)
        return &root;
    for (auto* child : root.getChildren())
        if (auto* found = findControlFor (*child, name))
            return found;
    return nullptr;
}

juce::Component* findControlFor (juce::Component& root, corvane::PluginState& state, const juce::String& parameterId)
{
    if (! state.hasParameter (parameterId))
        return nullptr;
    auto& parameter = state.getParameter (parameterId);
    // A slider or button bound to the parameter wins if it lies in root's tree. Otherwise the
    // search falls back to the parameter's name.
    for (juce::Component* bound : { (juce::Component*) parameter.getSlider(), (juce::Component*) parameter.getButton() })
        if (bound != nullptr && (bound == &root || root.isParentOf (bound)))
            return bound;
    return findControlFor (root, parameter.getParameterName());
}

//==============================================================================
namespace
{
void collectItems (juce::Component& c, juce::Array<juce::Component*>& items)
{
    // Items that can be chosen; separators, headers and disabled items are left out.
    if (auto* handler = c.getAccessibilityHandler())
        if (handler->getRole() == juce::AccessibilityRole::menuItem
            && handler->getActions().contains (juce::AccessibilityActionType::press))
            items.add (&c);
    for (auto* child : c.getChildren())
        collectItems (*child, items);
}
} // namespace

juce::Component* PopupMenus::findOpenMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    // Walks from the last desktop component back to the first and returns the first one that is
    // showing and has the popup-menu role.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing())
            if (auto* handler = c->getAccessibilityHandler(); handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu)
                return c;
    return nullptr;
}

juce::StringArray PopupMenus::itemTexts()
{
    juce::StringArray texts;
    if (auto* menu = findOpenMenu())
    {
        juce::Array<juce::Component*> items;
        collectItems (*menu, items);
        for (auto* item : items)
            texts.add (item->getAccessibilityHandler()->getTitle());
    }
    return texts;
}

juce::Component* PopupMenus::findItem (const juce::String& text)
{
    if (auto* menu = findOpenMenu())
    {
        juce::Array<juce::Component*> items;
        collectItems (*menu, items);
        for (auto* item : items)
            if (item->getAccessibilityHandler()->getTitle() == text)
                return item;
    }
    return nullptr;
}

bool PopupMenus::pick (const juce::String& text)
{
    if (auto* item = findItem (text))
        if (auto* handler = item->getAccessibilityHandler())
            if (handler->getActions().invoke (juce::AccessibilityActionType::press))
            {
                // Gives the message loop time to handle whatever the press set off before
                // returning.
                pump (20);
                return true;
            }
    return false;
}

void PopupMenus::dismissAll()
{
    juce::PopupMenu::dismissAllActiveMenus();
    // Waits up to a second for the menus to go; the result is ignored.
    pumpUntil ([] { return ! isMenuOpen(); }, 1000);
}

bool PopupMenus::waitForMenu (int timeoutMs)
{
    return pumpUntil ([] { return isMenuOpen(); }, timeoutMs);
}

//==============================================================================
EditorSession::EditorSession()
{
    // The fresh content folder is set up before the processor is constructed.
    contentFolder = testsupport::useFreshContentFolder();
    processorInstance = std::make_unique<ThumpvaultAudioProcessor>();
}

EditorSession::~EditorSession()
{
    // The editor goes before the processor, and the folder is deleted last.
    close();
    processorInstance.reset();
    contentFolder.deleteRecursively();
}

juce::AudioProcessorEditor& EditorSession::open()
{
    if (editorInstance == nullptr)
    {
        // Only the first call makes an editor and a window; later calls return the same editor.
        editorInstance.reset (processorInstance->createEditorIfNeeded());
        window = std::make_unique<OnDesktop> (*editorInstance);
    }
    return *editorInstance;
}

void EditorSession::close()
{
    if (editorInstance != nullptr)
    {
        // The window comes off the desktop before the editor it refers to is destroyed.
        window.reset();
        editorInstance.reset();
    }
}

} // namespace guitest
