#include "corvane_lib/util/AudioFileChecks.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Chunk
{
    const char* id;
    juce::uint32 claimedSize;
    size_t actualSize;
};

/** A RIFF/WAVE image of the given chunks; a chunk may claim more than it holds. */
juce::MemoryBlock riff (std::vector<Chunk> chunks)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (0);
    out.write ("WAVE", 4);
    for (const auto& c : chunks)
    {
        out.write (c.id, 4);
        out.writeInt ((int) c.claimedSize);
        out.writeRepeatedByte (0, c.actualSize);
        if (c.actualSize & 1)
            out.writeByte (0);
    }
    return out.getMemoryBlock();
}
} // namespace

// The framework's WAV reader allocates what a metadata chunk claims; such files are refused
// before it sees them, while audio cut short stays readable.
TEST (AudioFileChecks, RiffChunksMustFitTheFile)
{
    struct Case { const char* what; juce::MemoryBlock bytes; bool fits; };
    const Case cases[] = {
        { "complete file", riff ({ { "fmt ", 16, 16 }, { "data", 8, 8 }, { "smpl", 60, 60 } }), true },
        { "odd chunk padded", riff ({ { "LIST", 3, 3 }, { "data", 4, 4 } }), true },
        { "audio cut short", riff ({ { "fmt ", 16, 16 }, { "data", 1000000, 8 } }), true },
        { "bext claiming 4 GB", riff ({ { "bext", 0xfffffff0u, 20 }, { "data", 4, 4 } }), false },
        { "smpl after the audio claiming too much", riff ({ { "data", 4, 4 }, { "smpl", 5000, 60 } }), false },
        { "not RIFF at all", juce::MemoryBlock ("OggS and more", 13), true },
        { "shorter than a header", juce::MemoryBlock ("RIF", 3), true },
    };
    for (const auto& c : cases)
    {
        juce::MemoryInputStream stream (c.bytes, false);
        stream.setPosition (0);
        EXPECT_EQ (corvane::riffChunksFit (stream), c.fits) << c.what;
        EXPECT_EQ (stream.getPosition(), 0) << c.what << ": position restored";
    }
}
