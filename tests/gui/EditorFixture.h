#pragma once

#include "support/ProcessorFixture.h"

#include "MainUI.h"
#include "PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
/** Mouse events delivered straight to a component's callbacks, in the component's own
    coordinates, as the framework would deliver them for a press, a drag and a release. */
struct MouseGesture
{
    juce::Component& target;
    juce::Point<float> downAt;
    juce::Time downTime = juce::Time::getCurrentTime();

    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1, bool dragged = false) const
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &target, &target, juce::Time::getCurrentTime(), downAt, downTime, clicks, dragged };
    }

    void press()                         { target.mouseDown (event (downAt, juce::ModifierKeys::leftButtonModifier)); }
    void dragTo (juce::Point<float> at)  { target.mouseDrag (event (at, juce::ModifierKeys::leftButtonModifier, 1, true)); }
    void releaseAt (juce::Point<float> at) { target.mouseUp (event (at, {}, 1, true)); }
};

/** The same gesture as seen by a component registered as mouse listener of another one. */
inline juce::MouseEvent listenedEvent (juce::Component& source, juce::Point<float> at, juce::Point<float> downAt, bool dragged)
{
    return { juce::Desktop::getInstance().getMainMouseSource(), at,
             dragged ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &source, &source, juce::Time::getCurrentTime(), downAt, juce::Time::getCurrentTime(), 1, dragged };
}

/** A processor on a fresh content folder and, on demand, its editor. */
class EditorTest : public ProcessorTest
{
protected:
    void TearDown() override
    {
        editor.reset();
        ProcessorTest::TearDown();
    }

    ThumpvaultAudioProcessorEditor& openEditor()
    {
        editor.reset();
        editor.reset (static_cast<ThumpvaultAudioProcessorEditor*> (processor->createEditor()));
        return *editor;
    }

    MainUI& mainUI() { return *static_cast<MainUI*> (editor->getMainComponent()); }

    juce::File sizeFile() const { return contentFolder.getChildFile ("GUISize.txt"); }

    void writeSizeFile (const juce::String& text) { ASSERT_TRUE (sizeFile().replaceWithText (text)); }

    double rememberedScale() const
    {
        auto xml = juce::parseXML (sizeFile());
        return xml != nullptr ? xml->getDoubleAttribute ("scale", -1.0) : -1.0;
    }

    std::unique_ptr<ThumpvaultAudioProcessorEditor> editor;
};
} // namespace testsupport
