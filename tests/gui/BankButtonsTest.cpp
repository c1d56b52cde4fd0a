// The main window's bank buttons with a real mouse: Export runs the processor's zip job with
// the progress bar and ends on the success screen; with no bank it refuses and shows none.
#include "support/GuiTestKit.h"

#include "MainUI.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "ThumpvaultIdentifiers.h"

#include <gtest/gtest.h>

namespace
{
MainUI& mainOf (juce::AudioProcessorEditor& editor)
{
    return *static_cast<MainUI*> (static_cast<ThumpvaultAudioProcessorEditor&> (editor).getMainComponent());
}

TEST (BankButtons, ExportWritesTheBankZipAndShowsTheSuccessScreen)
{
    guitest::EditorSession session;
    auto& state = session.processor().pluginState;
    ASSERT_TRUE (state.savePresetNamed ("Mine", "First").wasOk());
    ASSERT_TRUE (state.savePresetNamed ("Mine", "Second").wasOk());

    auto& main = mainOf (session.open());
    guitest::pump (300);
    ASSERT_NE (main.getPresetBrowser(), nullptr);

    guitest::Mouse mouse;
    mouse.click (*main.getControl ("exportBank"));
    ASSERT_TRUE (guitest::pumpUntil ([&] { return main.getZipSuccessScreen() != nullptr; }, 10000));
    EXPECT_TRUE (main.getZipSuccessScreen()->isVisible());
    EXPECT_TRUE (main.getZipSuccessScreen()->zipFile.existsAsFile());
    EXPECT_EQ (main.getZipSuccessScreen()->zipFile.getFileNameWithoutExtension(), "Mine");
    EXPECT_FALSE (main.getZipProgressBar().isVisible());
}

TEST (BankButtons, ExportWithoutABankShowsNoSuccessScreen)
{
    guitest::EditorSession session;
    auto& main = mainOf (session.open());
    guitest::pump (300);

    guitest::Mouse mouse;
    mouse.click (*main.getControl ("exportBank"));
    guitest::pump (500);
    EXPECT_EQ (main.getZipSuccessScreen(), nullptr);
    EXPECT_FALSE (session.processor().zipJob.isBusy());
}
} // namespace
