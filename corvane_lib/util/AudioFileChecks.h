#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace corvane
{
/** Channel counts above this are refused: the framework's WAV reader never advances through a
    frame larger than its 5760-byte scratch buffer (it loops for ever), and no sample or
    wavetable needs more. */
constexpr unsigned int maxAudioFileChannels = 64;

/** False for a RIFF/RF64 file whose metadata chunks claim more bytes than the stream holds: the
    framework's WAV reader allocates such a chunk's claimed size (up to 4 GB) before reading it.
    Anything that is not RIFF passes. The stream's position is restored. */
bool riffChunksFit (juce::InputStream& stream);

/** Rate finite and positive, 1 to maxAudioFileChannels channels, 1 to 32 bits. */
bool hasUsableLayout (const juce::AudioFormatReader& reader) noexcept;

} // namespace corvane
