// WAV images through the wavetable loader, by file and by name.
#include "FuzzSupport.h"
#include "corvane_lib/dsp/Wavetable.h"

static corvane::Wavetable* table = nullptr;
static juce::File input;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const auto folder = fuzzsupport::initialise().getChildFile ("Wavetables");
    folder.createDirectory();
    input = folder.getChildFile ("Input.wav");
    table = new corvane::Wavetable ("FuzzTable");
    // The table's folder is the one that holds Input.wav, inside the folder that
    // fuzzsupport::initialise returned.
    table->folder = folder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzzsupport::writeBytes (input, data, size);
    // Every input overwrites the same Input.wav before it is loaded.
    table->updateTableFromFile (input, false);
    return 0;
}
