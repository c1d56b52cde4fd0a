/*
 * Screens audio files before the framework's readers see them. It walks the RIFF/WAVE chunks to
 * reject metadata chunks larger than the stream, and checks a reader's sample rate, channel count
 * and bit depth.
 */
#include "AudioFileChecks.h"

namespace corvane
{
bool riffChunksFit (juce::InputStream& stream)
{
    const auto start = stream.getPosition();
    const auto total = stream.getTotalLength();
    auto restore = [&stream, start] (bool result)
    {
        stream.setPosition (start);
        return result;
    };

    char header[12] = {};
    // A stream too short for the 12-byte header, or one that is not RIFF/RF64 with WAVE form,
    // passes, leaving it to the readers.
    if (stream.read (header, 12) != 12)
        return restore (true);
    const bool riff = std::memcmp (header, "RIFF", 4) == 0 || std::memcmp (header, "RF64", 4) == 0;
    if (! riff || std::memcmp (header + 8, "WAVE", 4) != 0)
        return restore (true);

    auto position = start + 12;
    while (position + 8 <= total)
    {
        char id[4] = {};
        stream.setPosition (position);
        if (stream.read (id, 4) != 4)
            break;
        // Each chunk header is a 4-byte id and a 32-bit size, read unsigned so that sizes above 2
        // GB stay positive.
        const auto size = (juce::int64) (juce::uint32) stream.readInt();
        const auto body = position + 8;
        if (size > total - body)
        {
            // The audio itself may be cut short (the loaders read what is there); metadata may not.
            if (std::memcmp (id, "data", 4) == 0)
                break;
            return restore (false);
        }
        // Chunk bodies are padded to even length: a 5-byte chunk at 12 moves the walk to 12 + 8 +
        // 5 + 1 = 26.
        position = body + size + (size & 1);
    }
    return restore (true);
}

bool hasUsableLayout (const juce::AudioFormatReader& reader) noexcept
{
    return reader.sampleRate > 0.0 && std::isfinite (reader.sampleRate) && reader.numChannels >= 1
           && reader.numChannels <= maxAudioFileChannels && reader.bitsPerSample >= 1 && reader.bitsPerSample <= 32;
}

} // namespace corvane
