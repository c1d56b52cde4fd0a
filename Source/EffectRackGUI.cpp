/*
 * Stacks the effect panels vertically in the order stored under GLOBAL_EFFECT_ORDER.
 * getDisplayedOrder turns the stored entries into a full permutation of the panel indices, and
 * layOutPanels gives each panel its own height in that order. Order changes are reported as
 * listener calls and laid out later on the message thread. moveEffect swaps a panel with its
 * neighbour and writes the whole order back.
 */
#include "EffectRackGUI.h"

#include "PluginProcessor.h"
#include "ThumpvaultIdentifiers.h"

EffectRackGUI::EffectRackGUI (corvane::PluginState& state)
    : pluginState (state),
      ampPanel (state),
      compressorPanel (state),
      eqPanel (state, findEqualiser (state)),
      chorusPanel (state),
      lowHighPanel (state),
      panels { &ampPanel, &compressorPanel, &eqPanel, &chorusPanel, &lowHighPanel }
{
    for (int k = 0; k < numEffects; ++k)
    {
        // Each panel learns its storage index, which it passes to moveEffect.
        panels[(size_t) k]->setOwner (this, k);
        addAndMakeVisible (*panels[(size_t) k]);
    }

    order = pluginState.getEffectOrder (GLOBAL_EFFECT_ORDER);
    if (order != nullptr)
        order->addListener (this);

    setSize (449, 1200);
    layOutPanels();
}

EffectRackGUI::~EffectRackGUI()
{
    // Drops any queued layout before leaving the order's listener list.
    cancelPendingUpdate();
    if (order != nullptr)
        order->removeListener (this);
}

MultiEQ* EffectRackGUI::findEqualiser (corvane::PluginState& state)
{
    // A processor of another type, or one without a rack, yields null and the EQ panel stays
    // unbound.
    if (auto* processor = dynamic_cast<ThumpvaultAudioProcessor*> (state.processor))
        if (processor->effectRack != nullptr)
            return processor->effectRack->equaliser;
    return nullptr;
}

std::array<int, EffectRackGUI::numEffects> EffectRackGUI::getDisplayedOrder() const
{
    std::array<int, numEffects> shown {};
    std::array<bool, numEffects> placed {};
    int count = 0;

    if (order != nullptr)
    {
        const auto entries = order->getSnapshot();
        // Out-of-range and repeated entries are skipped, and effects never named are appended in
        // index order. With five effects, a stored order of {2, 2, 0, 7} shows as {2, 0, 1, 3, 4}.
        for (int p = 0; p < entries.size && count < numEffects; ++p)
        {
            const auto e = entries[p];
            if (juce::isPositiveAndBelow (e, numEffects) && ! placed[(size_t) e])
            {
                placed[(size_t) e] = true;
                shown[(size_t) count++] = e;
            }
        }
    }
    for (int e = 0; e < numEffects; ++e)
        if (! placed[(size_t) e])
            shown[(size_t) count++] = e;
    return shown;
}

void EffectRackGUI::layOutPanels()
{
    int y = 0;
    for (auto k : getDisplayedOrder())
    {
        // Panels fill the full width and are stacked top-down, each with its own height from
        // panelHeights.
        panels[(size_t) k]->setBounds (0, y, getWidth(), panelHeights[(size_t) k]);
        y += panelHeights[(size_t) k];
    }
}

void EffectRackGUI::resized()
{
    layOutPanels();
}

void EffectRackGUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void EffectRackGUI::effectOrderChanged()
{
    // Orders also change while a host restores its state, away from the message thread.
    triggerAsyncUpdate();
}

void EffectRackGUI::handleAsyncUpdate()
{
    layOutPanels();
    repaint();
}

void EffectRackGUI::moveEffect (int storageIndex, int direction)
{
    if (order == nullptr)
        return;

    auto shown = getDisplayedOrder();
    // A storage index not found in the order gives position numEffects, which counts as out of
    // range below.
    const auto position = (int) (std::find (shown.begin(), shown.end(), storageIndex) - shown.begin());
    const auto target = position + direction;
    if (! juce::isPositiveAndBelow (position, numEffects) || ! juce::isPositiveAndBelow (target, numEffects))
    {
        // Nothing to move past: the panels are only laid out again.
        handleAsyncUpdate();
        return;
    }

    // With the order {0, 1, 2, 3, 4}, moving effect 2 by -1 swaps positions 2 and 1, giving {0, 2,
    // 1, 3, 4}.
    std::swap (shown[(size_t) position], shown[(size_t) target]);
    // Writing the whole order turns a stored order that named an effect twice into a proper one.
    order->setEntries (juce::Array<int> (shown.data(), numEffects));
}
