#include "ExoAudioProcessor.h"

#include "corvane_lib/util/XmlParsing.h"

namespace corvane
{
ExoAudioProcessor::ExoAudioProcessor()
    // No audio input: an instrument that declares one is not classed as an instrument by some
    // hosts (Ardour gives such a plug-in on a strict-I/O MIDI track no audio outputs).
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      pluginState (*this)
{
    pluginState.properties.set ("uiRatio", 1.0);
    pluginState.contentFolder = getMakerFolder();
    pluginState.addListener (this);
}

ExoAudioProcessor::~ExoAudioProcessor()
{
    pluginState.removeListener (this);
}

juce::File ExoAudioProcessor::getMakerFolder()
{
    // The system-wide data folder is not writable by a normal user on Linux, so the maker's
    // folder lives in the user's data home.
    auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    auto base = juce::File::isAbsolutePath (dataHome)
                    ? juce::File (dataHome)
                    : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return base.getChildFile ("Corvane Audio");
}

const juce::String ExoAudioProcessor::getName() const
{
    return "Corvane Thumpvault";
}

const juce::String ExoAudioProcessor::getProgramName (int)
{
    return pluginState.presetName;
}

const juce::String ExoAudioProcessor::getInputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

const juce::String ExoAudioProcessor::getOutputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

void ExoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto xml = pluginState.convertStateToXml (true, PluginState::ControllerMap::always);
    copyXmlToBinary (*xml, destData);

    if (uiWidth >= 1)
    {
        // One entry each, kept current: adding them again on every save grew every later state.
        for (auto [key, size] : { std::pair ("UIWidth", uiWidth), { "UIHeight", uiHeight } })
        {
            if (auto* entry = pluginState.getStringParameter (key))
                entry->value = juce::String (size);
            else
                pluginState.addStringParameter (key, juce::String (size));
        }
    }
}

void ExoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Parsing and decoding the embedded audio touch nothing shared, so they happen before the
    // audio thread is locked out; under the lock the state only swaps.
    if (const auto xml = parseStateBlock (data, sizeInBytes))
    {
        const auto decoded = pluginState.decodeDocument (*xml);
        const juce::ScopedLock lock (getCallbackLock());
        pluginState.updateStateFromXML (xml.get(), decoded.get());
    }

    readEditorSizeFromState();
}

std::unique_ptr<juce::XmlElement> ExoAudioProcessor::parseStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return {};

    const auto storedLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (storedLength < 1)
        return {};

    const auto length = (int) juce::jmin ((juce::uint32) (sizeInBytes - 8), storedLength);
    const auto text = textFromUtf8 (static_cast<const char*> (data) + 8, (size_t) length);

    juce::String error;
    return parseCompleteXml (text, error);
}

void ExoAudioProcessor::holdProcessing (bool shouldHold)
{
    const juce::ScopedLock lock (getCallbackLock());
    processingHolds = juce::jmax (0, processingHolds + (shouldHold ? 1 : -1));
    suspendProcessing (processingHolds > 0);
}

void ExoAudioProcessor::holdProcessing (juce::AudioProcessor* processor, bool shouldHold)
{
    if (auto* exo = dynamic_cast<ExoAudioProcessor*> (processor))
        exo->holdProcessing (shouldHold);
    else if (processor != nullptr)
        processor->suspendProcessing (shouldHold);
}

void ExoAudioProcessor::readEditorSizeFromState()
{
    auto readInt = [this] (const char* name)
    {
        const auto* s = pluginState.getStringParameter (name);
        return s != nullptr ? s->value.getIntValue() : 0;
    };
    uiWidth = readInt ("UIWidth");
    uiHeight = readInt ("UIHeight");
}

} // namespace corvane
