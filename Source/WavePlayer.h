#pragma once

#include "corvane_lib/dsp/Sample.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

namespace juce { class AudioProcessor; }

class Wave;

/** Loads the record's file as one audio file. */
class SampleLoader : public juce::ThreadPoolJob
{
public:
    explicit SampleLoader (Wave* w) : juce::ThreadPoolJob ("SampleLoader"), wave (w) {}
    JobStatus runJob() override;

    Wave* wave;
};

/** Loads the record's file as a folder of numbered zone files. */
class MultiSampleLoader : public juce::ThreadPoolJob
{
public:
    explicit MultiSampleLoader (Wave* w) : juce::ThreadPoolJob ("MultiSampleLoader"), wave (w) {}
    JobStatus runJob() override;

    Wave* wave;
};

/** The transient layer's sample: one audio file, or a multi-sample set of zones.

    Loads read into fresh memory first and swap it in with the owner's processing suspended, so
    the audio thread never sees a half-replaced sample and a failed load leaves the current
    sample as it was. Without an owner (zones, tests) nothing is suspended. */
class Wave : public corvane::Sample
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        /** A load has finished (on the loading thread). */
        virtual void sampleLoaded (Wave* /*wave*/) {}
    };

    /** The longest audio a load keeps; the rest of a longer file is dropped. */
    static constexpr double maxSeconds = 60.0;
    /** Frames kept at most, whatever the rate: the state document refuses more than this. */
    static constexpr int maxFrames = 60 * 192000;
    static constexpr const char* multiSampleWildcard = "*.quillonx;*.quillon";

    explicit Wave (juce::AudioProcessor* owner = nullptr);
    ~Wave() override;

    /** Queues a load of a single audio file on the record's thread pool. False when the file
        does not exist (nothing is queued). */
    bool loadFile (const juce::File& fileToLoad);
    /** Queues a load of a folder of numbered zone files. */
    bool loadMultiSample (const juce::File& folder);

    /** Load on the caller's thread; true when new audio was installed. */
    bool loadFileNow (const juce::File& fileToLoad);
    bool loadMultiSampleNow (const juce::File& folder);

    /** Waits for queued loads; false on time-out. */
    bool waitForLoads (int timeoutMilliseconds);

    /** The zone that plays a note (audio thread); null when the set has no zones. */
    Wave* getZoneForNote (int note) const noexcept;
    static int zoneIndexForNote (int note, int lowestNote, int notesPerZone, int numZones) noexcept;
    /** Leading integer of a zone file's name; 0 when it has none. */
    static int zoneNumberFromName (const juce::String& name) noexcept;

    void addListener (Listener* l);
    void removeListener (Listener* l);

    /** Why the last load failed, for the editor; empty after a good load. */
    juce::String getLastError() const;

    juce::File getMultiSampleFolder() const override;
    std::unique_ptr<PreparedSet> prepareMultiSample (const juce::File& folder) override;
    void installMultiSample (std::unique_ptr<PreparedSet> set) override;
    void dropMultiSample() override;

    int lowestNote = 24;
    int notesPerZone = 3;
    juce::File file;
    std::atomic<bool> isMultiSample { false };
    std::atomic<bool> loading { false };
    std::atomic<float> progress { 1.0f };
    juce::AudioProcessor* owner = nullptr;
    juce::AudioFormatManager formats;
    juce::Array<Listener*> listeners;
    std::unique_ptr<juce::ThreadPool> pool;
    SampleLoader fileLoader { this };
    MultiSampleLoader folderLoader { this };
    juce::OwnedArray<Wave> zones;

private:
    friend class SampleLoader;
    friend class MultiSampleLoader;

    struct LoadedAudio
    {
        std::unique_ptr<juce::AudioBuffer<float>> buffer;
        juce::String name;
        double sampleRate = 44100.0;
        int length = 0, loopStart = 0, loopEnd = 0;
        /** No format could read the file: the load empties the slot instead of keeping it. */
        bool unreadable = false;
    };

    /** Reads a file into memory without touching the record; false with a reason on failure. */
    bool readAudioFile (const juce::File& source, LoadedAudio& result, juce::ThreadPoolJob* job, juce::String& error);
    bool runFileLoad (juce::ThreadPoolJob* job);
    bool runFolderLoad (juce::ThreadPoolJob* job);
    /** Reads every zone file of a folder into new zones, ordered by zone number. */
    bool readZones (const juce::File& folder, juce::ThreadPoolJob* job, juce::OwnedArray<Wave>& newZones, juce::String& error);
    /** Swaps zones in (with `lock` held); the old ones come back in `newZones`. */
    void swapInZones (juce::OwnedArray<Wave>& newZones, const juce::File& folder);
    void install (LoadedAudio&& audio);
    void setSuspended (bool shouldBeSuspended);
    void notifyListeners();
    void queue (juce::ThreadPoolJob& job);
    void requestLoadOf (const juce::File& source);
    juce::File getRequestedFile() const;

    juce::CriticalSection listenerLock;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Wave)
};
