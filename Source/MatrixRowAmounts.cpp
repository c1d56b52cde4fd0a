/*
 * Keeps the sixteen matrix row amounts and their parameters in step in both directions. The
 * constructor binds each parameter to a function that writes its row under the processor's
 * callback lock, then listens to the state. beforePresetLoaded raises applyingState so those
 * functions leave loaded rows alone, and presetLoaded then copies each saved amount back into its
 * parameter before lowering the flag.
 */
#include "MatrixRowAmounts.h"

#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/dsp/ModulationMatrixState.h"

namespace
{
// Index = matrix row, so entry 0 must name row 0's amount parameter.
const juce::String* rowAmountIds[] = {
    &ROW1_AMOUNT, &ROW2_AMOUNT, &ROW3_AMOUNT, &ROW4_AMOUNT, &ROW5_AMOUNT, &ROW6_AMOUNT, &ROW7_AMOUNT, &ROW8_AMOUNT,
    &ROW9_AMOUNT, &ROW10_AMOUNT, &ROW11_AMOUNT, &ROW12_AMOUNT, &ROW13_AMOUNT, &ROW14_AMOUNT, &ROW15_AMOUNT, &ROW16_AMOUNT,
};
static_assert (std::size (rowAmountIds) == corvane::ModulationMatrixState::numRows);
} // namespace

MatrixRowAmounts::MatrixRowAmounts (corvane::PluginState& pluginState)
    : state (pluginState)
{
    for (int row = 0; row < corvane::ModulationMatrixState::numRows; ++row)
    {
        state.bindToFunction (*rowAmountIds[row], [this, row] (float amount)
        {
            // Rows are read by the audio thread and rewritten by state loads, both under the
            // callback lock.
            const juce::ScopedLock lock (state.processor->getCallbackLock());
            // Dropped while a load is being applied, so a stale parameter value cannot overwrite
            // the loaded row.
            if (applyingState.load())
                return;
            if (auto* matrix = state.getModulationState())
                matrix->getRow (row).modAmt = amount;
        });
    }
    state.addListener (this);
}

MatrixRowAmounts::~MatrixRowAmounts()
{
    state.removeListener (this);
}

void MatrixRowAmounts::beforePresetLoaded()
{
    applyingState = true;
}

void MatrixRowAmounts::presetLoaded()
{
    if (auto* matrix = state.getModulationState())
    {
        for (int row = 0; row < corvane::ModulationMatrixState::numRows; ++row)
        {
            // Compared in the row's unit, so a parameter that already gives this amount keeps
            // its exact stored position.
            auto& amount = state.getParameter (*rowAmountIds[row]);
            const auto saved = matrix->getRow (row).modAmt;
            if (amount.getRangedValue() != saved)
            {
                // Saved amount back to 0 … 1: with a −1 … 1 range, a saved 0.5 becomes 0.75.
                const auto value = amount.normalise (saved);
                amount.setValue (value);
                amount.sendValueChangedMessageToListeners (value);
            }
        }
    }
    // Cleared even when there is no matrix, so later automation reaches the rows again.
    applyingState = false;
}
