/*
 * Renders a sample slot's audio into a complete 32-bit float WAV file image in memory, so an input
 * source can hand it to a thumbnail as if read from disk. Each stream request renders a fresh
 * image under the sample's lock, and the hash follows only the sample's name.
 */
#include "SampleInputSource.h"

#include "Sample.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace corvane
{
juce::MemoryInputStream* sampleToInputStream (Sample* sample)
{
    if (sample == nullptr)
        return nullptr;

    // A loader swaps the buffer under this lock; the thumbnail reads on the GUI thread.
    const juce::ScopedLock sl (sample->lock);

    if (sample->buffer == nullptr)
        return nullptr;

    const auto& buffer = *sample->buffer;
    juce::MemoryBlock block;

    {
        juce::WavAudioFormat wav;
        auto* bytes = new juce::MemoryOutputStream (block, false);
        // The rate falls back to 44.1 kHz when the stored rate is zero or negative; the channel
        // count comes from the buffer.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (bytes, sample->sampleRate > 0.0 ? sample->sampleRate : 44100.0,
                                 (unsigned int) buffer.getNumChannels(), 32, {}, 0));

        if (writer == nullptr)
        {
            // When writer creation fails, the stream stays the caller's, so it is freed here.
            delete bytes;
            return nullptr;
        }

        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    } // the writer finishes the header when it closes

    // The bytes are moved into the stream, and the caller owns the returned stream.
    return new juce::MemoryInputStream (std::move (block));
}

juce::InputStream* SampleInputSource::createInputStream()
{
    return sampleToInputStream (sample);
}

juce::InputStream* SampleInputSource::createInputStreamFor (const juce::String&)
{
    return sampleToInputStream (sample);
}

juce::int64 SampleInputSource::hashCode() const
{
    // Two samples with equal names hash alike; no sample hashes to 0.
    return sample != nullptr ? sample->name.hashCode64() : 0;
}

} // namespace corvane
