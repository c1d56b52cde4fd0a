// WAV images through the transient layer's loader, as dropped in by the user.
#include "FuzzSupport.h"
#include "WavePlayer.h"

static Wave* wave = nullptr;
static juce::File input;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    input = fuzzsupport::initialise().getChildFile ("input.wav");
    wave = new Wave();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzzsupport::writeBytes (input, data, size);
    wave->loadFileNow (input);
    return 0;
}
