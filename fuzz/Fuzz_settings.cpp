// "Settings.txt" in the content folder: edited by hand, synced between machines.
#include "FuzzSupport.h"
#include "PluginProcessor.h"

static juce::File input;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    input = fuzzsupport::initialise().getChildFile ("Settings.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzzsupport::writeBytes (input, data, size);
    ThumpvaultAudioProcessor::readSkinName (input);
    return 0;
}
