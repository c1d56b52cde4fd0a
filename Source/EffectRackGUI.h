#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "AmpGUI.h"
#include "ChorusGUI.h"
#include "CompressorGUI.h"
#include "EQGUI.h"
#include "LowpassHighpassGUI.h"
#include "corvane_lib/dsp/EffectRackOrder.h"

#include <array>

namespace corvane { class PluginState; }

/** The rack column: the five effect panels stacked in the order the effects are played. */
class EffectRackGUI : public juce::Component,
                      public corvane::EffectRackOrder::Listener,
                      private juce::AsyncUpdater
{
public:
    static constexpr int numEffects = 5;

    explicit EffectRackGUI (corvane::PluginState& state);
    ~EffectRackGUI() override;

    void resized() override;
    void paint (juce::Graphics&) override;
    void effectOrderChanged() override;

    /** Moves an effect one place earlier (-1) or later (+1) in the chain. */
    void moveEffect (int storageIndex, int direction);

    /** Storage indices top to bottom: each effect once, in order of first appearance in the
        stored order, then any the stored order leaves out. */
    std::array<int, numEffects> getDisplayedOrder() const;

    RackComponent& getPanel (int storageIndex) noexcept { return *panels[(size_t) storageIndex]; }
    EQGUI& getEQPanel() noexcept { return eqPanel; }

private:
    void handleAsyncUpdate() override;
    void layOutPanels();
    static MultiEQ* findEqualiser (corvane::PluginState&);

    corvane::EffectRackOrder* order = nullptr;
    corvane::PluginState& pluginState;
    static constexpr std::array<int, numEffects> panelHeights { 228, 251, 246, 207, 220 };

    AmpGUI ampPanel;
    CompressorGUI compressorPanel;
    EQGUI eqPanel;
    ChorusGUI chorusPanel;
    LowpassHighpassGUI lowHighPanel;
    std::array<RackComponent*, numEffects> panels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectRackGUI)
};
