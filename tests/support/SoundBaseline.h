/*
 * Holds named renders and named float settings in two maps and round-trips both through one
 * compressed file. take samples a buffer into a Render, add stores it under a name, save writes
 * settings then renders, and load reads them back in that same order. peakDifference compares a
 * stored render with a fresh one. Each channel is written as zigzag varints of the differences
 * between successive quantised samples, so smooth audio packs into few bytes.
 */
#pragma once

// Recorded renders, sample by sample, to prove that a faster form of the engine sounds the same.
// Each render keeps every `stride`-th frame of both channels, quantised to 2^-24 and stored as
// deltas in a gzip stream; a few MB cover every factory preset.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <map>
#include <vector>

namespace testsupport
{
class SoundBaseline
{
public:
    static constexpr double scale = 16777216.0; // 2^24: far finer than any tolerance checked

    struct Render
    {
        int stride = 1;
        std::vector<float> left, right;
    };

    /** Keeps every stride-th frame of a stereo buffer under a name. */
    void add (const juce::String& name, const juce::AudioBuffer<float>& audio, int stride)
    {
        renders[name] = take (audio, stride);
    }

    // Keeps frames 0, stride, 2·stride…; 1000 samples at stride 4 give 250 frames per channel.
    static Render take (const juce::AudioBuffer<float>& audio, int stride)
    {
        Render r;
        r.stride = stride;
        for (int i = 0; i < audio.getNumSamples(); i += stride)
        {
            r.left.push_back (audio.getSample (0, i));
            // A mono buffer stores channel 0 in both left and right.
            r.right.push_back (audio.getSample (audio.getNumChannels() > 1 ? 1 : 0, i));
        }
        return r;
    }

    const Render* find (const juce::String& name) const
    {
        const auto it = renders.find (name);
        // The pointer stays valid until that entry is replaced or load clears the map.
        return it == renders.end() ? nullptr : &it->second;
    }

    bool save (const juce::File& file) const
    {
        juce::MemoryOutputStream raw;
        raw.writeInt ((int) settings.size());
        for (auto& [name, v] : settings)
        {
            raw.writeString (name);
            raw.writeFloat (v);
        }
        raw.writeInt ((int) renders.size());
        for (auto& [name, r] : renders)
        {
            raw.writeString (name);
            raw.writeInt (r.stride);
            raw.writeInt ((int) r.left.size());
            for (auto* channel : { &r.left, &r.right })
            {
                // Restarting from zero for each channel lets each one be decoded on its own.
                juce::int64 previous = 0;
                for (auto v : *channel)
                {
                    // 0.5 becomes 8388608; only the change from the previous kept frame is
                    // written.
                    const auto q = (juce::int64) std::llround ((double) v * scale);
                    writeVarInt (raw, zigzag (q - previous));
                    previous = q;
                }
            }
        }
        // JUCE's FileOutputStream appends to an existing file, so the old one is removed to start
        // from empty.
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (! out.openedOk())
            return false;
        // Declared after out, so it is destroyed first and flushes its compressed tail into the
        // file before out closes.
        juce::GZIPCompressorOutputStream zipped (out, 9);
        return zipped.write (raw.getData(), raw.getDataSize());
    }

    bool load (const juce::File& file)
    {
        // Cleared first, so a failed load never mixes old entries with new ones.
        renders.clear();
        settings.clear();
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return false;
        juce::GZIPDecompressorInputStream unzipped (in);
        juce::MemoryBlock block;
        unzipped.readIntoMemoryBlock (block);
        juce::MemoryInputStream raw (block, false);

        const int numSettings = raw.readInt();
        // isExhausted stops the loop early on truncated input instead of reading past the end.
        for (int n = 0; n < numSettings && ! raw.isExhausted(); ++n)
        {
            const auto name = raw.readString();
            settings[name] = raw.readFloat();
        }
        const int count = raw.readInt();
        for (int n = 0; n < count && ! raw.isExhausted(); ++n)
        {
            const auto name = raw.readString();
            Render r;
            r.stride = raw.readInt();
            const int frames = raw.readInt();
            // A bad header ends the load with false; renders read before it stay in the map.
            if (r.stride < 1 || frames < 0 || frames > 10000000)
                return false;
            for (auto* channel : { &r.left, &r.right })
            {
                juce::int64 q = 0;
                channel->reserve ((size_t) frames);
                for (int i = 0; i < frames; ++i)
                {
                    q += unzigzag (readVarInt (raw));
                    channel->push_back ((float) ((double) q / scale));
                }
            }
            renders[name] = std::move (r);
        }
        return true;
    }

    /** Largest difference of a render from the recorded one; infinity when the shapes differ. */
    static double peakDifference (const Render& recorded, const Render& now)
    {
        // Only left lengths are compared; save writes a single frame count for both channels.
        if (recorded.stride != now.stride || recorded.left.size() != now.left.size())
            return HUGE_VAL;
        double worst = 0.0;
        for (size_t i = 0; i < recorded.left.size(); ++i)
            worst = std::max ({ worst, (double) std::abs (recorded.left[i] - now.left[i]),
                                (double) std::abs (recorded.right[i] - now.right[i]) });
        return worst;
    }

    std::map<juce::String, Render> renders;
    /** Values a render depends on besides the engine, kept so a replay can use the same ones. */
    std::map<juce::String, float> settings;

private:
    // Maps signed to unsigned so small negatives stay small: −3 becomes 5, 3 becomes 6, and
    // unzigzag (5) gives −3 back.
    static juce::uint64 zigzag (juce::int64 v) { return ((juce::uint64) v << 1) ^ (juce::uint64) (v >> 63); }
    static juce::int64 unzigzag (juce::uint64 v) { return (juce::int64) (v >> 1) ^ -(juce::int64) (v & 1); }

    static void writeVarInt (juce::OutputStream& out, juce::uint64 v)
    {
        // Seven bits per byte, low bits first, with the top bit marking more to follow: 300 is
        // written as 0xAC then 0x02.
        while (v >= 0x80)
        {
            out.writeByte ((char) (v | 0x80));
            v >>= 7;
        }
        out.writeByte ((char) v);
    }

    static juce::uint64 readVarInt (juce::InputStream& in)
    {
        juce::uint64 v = 0;
        // Stops at ten bytes or at the end of the stream, returning whatever bits were gathered.
        for (int shift = 0; shift < 64 && ! in.isExhausted(); shift += 7)
        {
            const auto b = (juce::uint8) in.readByte();
            v |= (juce::uint64) (b & 0x7f) << shift;
            if ((b & 0x80) == 0)
                break;
        }
        return v;
    }
};

} // namespace testsupport
