#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "corvane_lib/parameters/PluginState.h"
#include "corvane_lib/processor/MessageLoopPause.h"

namespace corvane
{
/** The host plumbing every instrument of the library shares: name, programs, channel names,
    the binary-XML state block and the editor size kept in the state.

    A derived processor calls hold() first in its destructor: the pause is the first base, so it
    keeps the message loop out of every member and parameter until the last of them is gone. */
class ExoAudioProcessor : protected MessageLoopPause,
                          public juce::AudioProcessor,
                          public PluginState::Listener
{
public:
    /** Magic of the framework's binary-XML block: the bytes read "VC2!". */
    static constexpr juce::uint32 stateMagic = 0x21324356;

    ExoAudioProcessor();
    ~ExoAudioProcessor() override;

    const juce::String getName() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}
    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }
    bool silenceInProducesSilenceOut() const override { return false; }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void presetLoaded() override {}
    /** Lets an instrument translate values stored by an older version; unchanged here. */
    virtual float LoadingOldParameterValueFromPreset (juce::String, float value) { return value; }

    PluginState& getPluginState() noexcept { return pluginState; }

    /** Suspends processing until every hold taken is released. Preset loads and sample loads
        run on different threads and each suspends around its swap: with the framework's plain
        flag, whichever finished first resumed audio in the middle of the other's swap. */
    void holdProcessing (bool shouldHold);
    /** Uses the counted hold when the processor is one of ours, the plain flag otherwise. */
    static void holdProcessing (juce::AudioProcessor* processor, bool shouldHold);

    /** The document inside a binary-XML state block, or null for anything damaged. */
    static std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);

    /** The folder of everything this maker installs: $XDG_DATA_HOME/Corvane Audio. */
    static juce::File getMakerFolder();

    PluginState pluginState;
    int uiWidth = 0;
    int uiHeight = 0;

private:
    void readEditorSizeFromState();

    int processingHolds = 0;   // guarded by the callback lock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExoAudioProcessor)
};

} // namespace corvane
