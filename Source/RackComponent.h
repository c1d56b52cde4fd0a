#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "corvane_lib/gui/ImageToggleButton.h"
#include "corvane_lib/gui/Knob.h"

#include <memory>
#include <vector>

namespace corvane { class PluginState; }
class EffectRackGUI;

/** One effect's panel in the rack: power switch, move arrows, its knobs and background art.
    The panels only differ in their tables of knobs, so they describe themselves to this base. */
class RackComponent : public juce::Component,
                      public juce::Button::Listener
{
public:
    struct KnobPlace
    {
        const juce::String& parameterId;
        int x, y;
        const char* caption;
    };

    RackComponent (corvane::PluginState& state, const juce::String& title, const juce::String& artName,
                   const juce::String& powerParameterId, int height);
    ~RackComponent() override;

    void setOwner (EffectRackGUI* newOwner, int storageIndex) noexcept;
    int getEffectIndex() const noexcept { return effectIndex; }

    void buttonClicked (juce::Button*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    corvane::ImageToggleButton powerButton, upButton, downButton;

protected:
    void addKnobs (std::initializer_list<KnobPlace> places);

    corvane::PluginState& pluginState;

private:
    void drawFallbackBackground (juce::Graphics&) const;

    std::vector<std::unique_ptr<corvane::Knob>> knobs;
    juce::StringArray captions;
    juce::String title;
    juce::Image background;
    juce::String powerParameterId;
    EffectRackGUI* owner = nullptr;
    int effectIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RackComponent)
};
