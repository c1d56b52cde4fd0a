// ".seq" files shared between users.
#include "FuzzSupport.h"
#include "corvane_lib/sequencer/SequencerSteps.h"

// One instance, created in LLVMFuzzerInitialize and never deleted, serves every input.
static corvane::SequencerSteps* steps = nullptr;
static juce::File input;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    input = fuzzsupport::initialise().getChildFile ("input.seq");
    steps = new corvane::SequencerSteps();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzzsupport::writeBytes (input, data, size);
    // Only an accepted sequence is saved back; a refused one only has to return without crashing.
    if (steps->loadSequence (input).wasOk())
    {
        // What was accepted must save again.
        const auto xml = steps->getStateAsXML();
        if (xml == nullptr)
            std::abort();
    }
    return 0;
}
