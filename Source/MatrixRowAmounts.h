#pragma once

#include "corvane_lib/parameters/PluginState.h"

/** Connects the sixteen row-amount parameters to their matrix rows, so host automation of an
    amount is heard whether an editor is open or not. While a preset or host state is applied
    the saved rows win, and the parameters are brought in line with them afterwards. */
class MatrixRowAmounts : public corvane::PluginState::Listener
{
public:
    explicit MatrixRowAmounts (corvane::PluginState& state);
    ~MatrixRowAmounts() override;

    void beforePresetLoaded() override;
    void presetLoaded() override;

private:
    corvane::PluginState& state;
    std::atomic<bool> applyingState { false };

    JUCE_DECLARE_NON_COPYABLE (MatrixRowAmounts)
};
