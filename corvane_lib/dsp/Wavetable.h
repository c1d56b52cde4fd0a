#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace juce { class AudioProcessor; }

namespace corvane
{
/** A single-cycle table, read by oscillators on the audio thread while the message thread
    (file loads) or the state (presets) replace it.

    The samples live in immutable, reference-counted storage. A replacement builds new storage
    and publishes it with one atomic swap; the old storage is released only once no audio-thread
    Reader is inside it, so the audio thread never locks, allocates or frees. Tables that share
    storage (referToDataFrom) keep sharing until one of them is replaced. */
class Wavetable
{
public:
    /** Band-limited versions of the cycle, each keeping fewer harmonics, so that a high note can
        play a version whose harmonics all stay below Nyquist. Built with the samples, off the
        audio thread, and replaced together with them. */
    struct BandLimitedLevels
    {
        /** Highest harmonic the cycle carries at an audible level (0: none). */
        int topHarmonic = 0;
        /** Samples in each version after the first. */
        int length = 0;
        /** Harmonics kept by each version, falling by half an octave; version 0 keeps them all. */
        std::vector<int> harmonics;
        /** Version 0 is the cycle itself when it has room enough for its harmonics (linear
            interpolation then adds nothing audible); otherwise a finer copy of it. */
        bool firstIsCycle = true;
        /** The versions that are not the cycle itself, `length` samples each. */
        std::vector<float> data;
        /** Different for every set ever built, so a reader can tell a replaced table apart even
            when the new storage reuses the old one's memory. */
        std::uint64_t serial = 0;

        int numLevels() const noexcept { return (int) harmonics.size(); }
        const float* level (int index) const noexcept
        {
            return data.data() + (size_t) (index - (firstIsCycle ? 1 : 0)) * (size_t) length;
        }

        /** Builds the versions of one cycle; allocates. */
        static BandLimitedLevels build (const std::vector<float>& cycle);
    };

private:
    struct Storage : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<Storage>;
        std::vector<float> samples;
        BandLimitedLevels levels;
    };

public:
    static constexpr int defaultSize = 256;
    /** Shorter files are stretched to this many samples. */
    static constexpr int minimumFileLength = 124;
    /** Anything longer is not a single cycle; refusing it bounds memory use. */
    static constexpr int maximumLength = 1 << 20;

    explicit Wavetable (const juce::String& id, int size = defaultSize);
    virtual ~Wavetable();

    //==============================================================================
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void wavetableChanged (Wavetable*) {}
        virtual void wavetableSizeChanged (Wavetable*) {}
    };

    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeFirstMatchingValue (l); }

    //==============================================================================
    /** Lock-free, allocation-free view of the current samples for the audio thread. Keep it
        only for the duration of one sample or one block. */
    class Reader
    {
    public:
        explicit Reader (const Wavetable& t) noexcept : table (t)
        {
            table.readers.fetch_add (1);
            storage = table.current.load();
        }

        ~Reader() { table.readers.fetch_sub (1); }

        const float* data() const noexcept { return storage->samples.data(); }
        int size() const noexcept { return (int) storage->samples.size(); }
        const BandLimitedLevels& levels() const noexcept { return storage->levels; }

        Reader (const Reader&) = delete;
        Reader& operator= (const Reader&) = delete;

    private:
        const Wavetable& table;
        const Storage* storage;
    };

    //==============================================================================
    /** Shares other's samples (and its tableCount, names and folder). */
    virtual void referToDataFrom (Wavetable* other);

    /** Loads channel 0 of a WAV file. A missing file renames the table "<name>-MISSING" and
        keeps its samples; an unreadable one only sets `missing`; both notify listeners. Files
        that are not ".wav" and locked tables change nothing. Returns true when loaded. */
    virtual bool updateTableFromFile (const juce::File& file, bool notifyOnSuccess = true);
    /** Loads `folder`/name.wav; a name that could lead out of the folder loads nothing. */
    virtual bool updateTableFromFile (const juce::String& fileName, bool notifyOnSuccess = true);

    /** Replaces the samples (non-finite values become 0, values are limited to +-1) and notifies
        listeners. Counts below 1 or above maximumLength are ignored. */
    virtual void updateTableWithWaveform (const float* samples, int count);

    virtual int numberOfWavetables() const { return tableCount; }

    /** Band-limited copy of one cycle: DC plus harmonics 1 .. min(maxHarmonic, destLength/2 - 1,
        sourceLength/2 - 1), resampled to destLength. Both lengths must be powers of two (else
        nothing happens). Allocates: prepare copies off the audio thread. */
    static void copyBandLimited (float* dest, int destLength, const float* source, int sourceLength,
                                 int maxHarmonic);
    /** Copy keeping every harmonic the destination can hold. */
    virtual void copyWavetable (float* dest, int destLength, const float* source, int sourceLength);
    /** Highest harmonic of a note at this frequency that stays below Nyquist (0 when none). */
    static int highestHarmonicBelowNyquist (double frequency, double sampleRate) noexcept;

    //==============================================================================
    const juce::String& getID() const noexcept { return id; }
    /** The display name, read safely while another thread may be loading the table. */
    juce::String getName() const;
    /** Current length; message-thread use. */
    int getLength() const;
    /** The length of the latest published samples, for the audio thread without a Reader: it may
        be the one before a replacement that is landing at this moment, like a Reader's. */
    int getPublishedLength() const noexcept { return publishedLength.load (std::memory_order_acquire); }
    /** A copy of the current samples; message-thread use (allocates). */
    std::vector<float> copyValues() const;

    /** Adds this table's element ("size", "name", base-64 native floats) to a state document. */
    void writeToXml (juce::XmlElement& parent) const;
    /** Replaces the samples and name from an element; returns false and changes nothing when the
        data does not decode. Notifies listeners on success. */
    bool readFromXml (const juce::XmlElement& element);

    //==============================================================================
    juce::String id;
    /** Display name: file name without extension, "-MISSING" appended when the file was gone. */
    juce::String name;
    juce::String relativePath;
    juce::File folder;
    juce::StringArray names;
    bool missing = false;
    /** When set, file loads do nothing. */
    bool locked = false;
    int tableCount = 0;

    bool savedWithData = false;
    bool isLFOShape = false;
    juce::StringArray availableNames;
    juce::AudioProcessor* processor = nullptr;

private:
    Storage::Ptr snapshot() const;
    /** Swaps in new storage; returns true when the length changed. */
    bool publish (Storage::Ptr next);
    /** Builds sanitised storage, or null for an unusable count. */
    static Storage::Ptr makeStorage (const float* samples, int count);
    void notify (bool sizeChanged);

    std::atomic<Storage*> current { nullptr };
    mutable std::atomic<int> readers { 0 };
    std::atomic<int> publishedLength { 0 };
    /** Serialises writers; never taken by the audio thread. */
    juce::CriticalSection writeLock;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (Wavetable)
};

} // namespace corvane
