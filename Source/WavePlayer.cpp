/*
 * Loads one audio file, or a folder of numbered zone files, into a Wave that the audio thread
 * plays. Each request first records its target path under `lock`. The load then runs either on a
 * single-worker thread pool through the two loader jobs or on the caller's thread. Every load
 * reads into fresh memory first and only then swaps it in while the owner's processing is held. A
 * newer request interrupts a running load, which checks for that between read chunks and between
 * zone files. Every finished load, good or bad, sets lastError and tells the listeners.
 */
#include "WavePlayer.h"

#include "corvane_lib/processor/ExoAudioProcessor.h"
#include "corvane_lib/util/AudioFileChecks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
// Frames read per call: a cancelled load notices the request at most one chunk (65 536 frames)
// late.
constexpr int readChunkFrames = 1 << 16;

// Rates outside this range come from damaged headers, not from real recordings.
constexpr double minFileRate = 1000.0;
constexpr double maxFileRate = 768000.0;

// Sorts file names so that runs of digits compare as numbers: zone2 comes before zone10.
struct NaturalNameOrder
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        return a.getFileName().compareNatural (b.getFileName());
    }
};
} // namespace

//==============================================================================
juce::ThreadPoolJob::JobStatus SampleLoader::runJob()
{
    // Passing the job lets the load poll shouldExit and stop when a newer request interrupts it.
    wave->runFileLoad (this);
    return jobHasFinished;
}

juce::ThreadPoolJob::JobStatus MultiSampleLoader::runJob()
{
    wave->runFolderLoad (this);
    return jobHasFinished;
}

//==============================================================================
Wave::Wave (juce::AudioProcessor* ownerToSuspend)
    : owner (ownerToSuspend)
{
    formats.registerBasicFormats();
}

Wave::~Wave()
{
    // Interrupts any running load and waits up to ten seconds for the worker before the pool, and
    // the member jobs it points at, are destroyed.
    if (pool != nullptr)
        pool->removeAllJobs (true, 10000);
    pool.reset();
}

void Wave::addListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.addIfNotAlreadyThere (l);
}

void Wave::removeListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.removeAllInstancesOf (l);
}

void Wave::notifyListeners()
{
    const juce::ScopedLock sl (listenerLock);
    // Walks from the end so that a listener removing itself inside the callback does not shift the
    // ones still to be called; the lock is re-entrant on the same thread.
    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            l->sampleLoaded (this);
}

juce::String Wave::getLastError() const
{
    const juce::ScopedLock sl (lock);
    return lastError;
}

juce::File Wave::getRequestedFile() const
{
    const juce::ScopedLock sl (lock);
    return file;
}

void Wave::setSuspended (bool shouldBeSuspended)
{
    corvane::ExoAudioProcessor::holdProcessing (owner, shouldBeSuspended);
}

//==============================================================================
void Wave::queue (juce::ThreadPoolJob& job)
{
    // One worker: loads finish in the order they were asked for.
    if (pool == nullptr)
        pool = std::make_unique<juce::ThreadPool> (1);

    // A running load stops at its next chunk; wait for it so the new request is not lost.
    pool->removeAllJobs (true, 5000);

    // If the same job is still in the pool after the wait timed out, it is not added twice; the
    // pool is not made its owner (false) because the job is a member of this Wave.
    if (! pool->contains (&job))
        pool->addJob (&job, false);
}

// The running or queued job is interrupted and waited on for up to five seconds; the target is
// recorded before any existence check, so getRequestedFile also reports a refused path.
void Wave::requestLoadOf (const juce::File& source)
{
    // A newer request replaces any load still waiting or running.
    if (pool != nullptr)
        pool->removeAllJobs (true, 5000);

    const juce::ScopedLock sl (lock);
    file = source;
}

bool Wave::loadFile (const juce::File& fileToLoad)
{
    requestLoadOf (fileToLoad);

    if (! fileToLoad.existsAsFile())
        return false;

    queue (fileLoader);
    return true;
}

bool Wave::loadMultiSample (const juce::File& folder)
{
    requestLoadOf (folder);

    if (! folder.isDirectory())
        return false;

    queue (folderLoader);
    return true;
}

bool Wave::loadFileNow (const juce::File& fileToLoad)
{
    requestLoadOf (fileToLoad);

    // A null job never reports shouldExit, so this load cannot be cancelled.
    return runFileLoad (nullptr);
}

bool Wave::loadMultiSampleNow (const juce::File& folder)
{
    requestLoadOf (folder);

    return runFolderLoad (nullptr);
}

bool Wave::waitForLoads (int timeoutMilliseconds)
{
    if (pool == nullptr)
        return true;

    // A negative timeout counts as zero; the pool is polled every 2 ms until it is empty or the
    // deadline passes.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMilliseconds);
    while (pool->getNumJobs() > 0)
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

//==============================================================================
bool Wave::readAudioFile (const juce::File& source, LoadedAudio& result, juce::ThreadPoolJob* job, juce::String& error)
{
    if (! source.existsAsFile())
    {
        error = "File not found";
        return false;
    }

    auto stream = source.createInputStream();
    if (stream == nullptr)
    {
        error = "File cannot be opened";
        return false;
    }

    // Formats are tried on the content, so zone files read whatever their extension.
    std::unique_ptr<juce::AudioFormatReader> reader;
    // When riffChunksFit refuses the stream, no format is tried and the file is reported as
    // unreadable, the same as content that no format knows.
    if (corvane::riffChunksFit (*stream))
        reader.reset (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
    {
        error = "Not a readable audio file";
        // This is the only failure that empties the slot in runFileLoad; every other failure keeps
        // the current sample.
        result.unreadable = true;
        return false;
    }

    const double rate = reader->sampleRate;
    if (! corvane::hasUsableLayout (*reader) || rate < minFileRate || rate > maxFileRate
        || reader->lengthInSamples < 1)
    {
        error = "Unsupported audio format";
        return false;
    }

    // Example: a 10-minute file at 48 kHz keeps min(28 800 000, 2 880 000, 11 520 000) = 2 880 000
    // frames, which is 60 seconds.
    auto frames = juce::jmin (reader->lengthInSamples, (juce::int64) (maxSeconds * rate), (juce::int64) maxFrames);

    // A truncated PCM file claims more frames than it holds; do not allocate for the missing part.
    const auto formatName = reader->getFormatName();
    if (formatName.startsWithIgnoreCase ("WAV") || formatName.startsWithIgnoreCase ("AIFF"))
    {
        const auto bytesPerFrame = (juce::int64) reader->numChannels * ((reader->bitsPerSample + 7) / 8);
        // The whole file size, header included, divided by the frame size gives an upper bound.
        // For example, 24-bit stereo is 6 bytes per frame, so a 600 000-byte file keeps at most
        // 100 000 frames.
        frames = juce::jmin (frames, source.getSize() / juce::jmax ((juce::int64) 1, bytesPerFrame));
    }

    if (frames < 1)
    {
        error = "The file holds no audio";
        return false;
    }

    const auto length = (int) frames;
    // The buffer always has two channels: the two true flags passed to read copy a mono file's
    // only channel into both.
    auto buffer = std::make_unique<juce::AudioBuffer<float>> (2, length);
    buffer->clear();

    for (int start = 0; start < length; start += readChunkFrames)
    {
        // Checked once per chunk; on a cancel the partly filled buffer is discarded along with the
        // failed result.
        if (job != nullptr && job->shouldExit())
        {
            error = "Cancelled";
            return false;
        }

        const auto n = juce::jmin (readChunkFrames, length - start);
        reader->read (buffer.get(), start, n, start, true, true);
    }

    // Damaged float files can hold NaN or inf, which would poison every later sample.
    for (int ch = 0; ch < buffer->getNumChannels(); ++ch)
    {
        auto* d = buffer->getWritePointer (ch);
        for (int i = 0; i < length; ++i)
            if (! std::isfinite (d[i]))
                d[i] = 0.0f;
    }

    const auto& meta = reader->metadataValues;
    // Missing metadata gives a loop over the whole sample: start 0, end at length.
    auto loopStart = meta.getValue ("Loop0Start", "0").getLargeIntValue();
    auto loopEnd = meta.getValue ("Loop0End", juce::String (length)).getLargeIntValue();

    // Playback reads up to the loop end, so it must lie inside the audio; a backwards or
    // empty loop is treated as none.
    loopStart = juce::jlimit ((juce::int64) 0, (juce::int64) length, loopStart);
    loopEnd = juce::jlimit ((juce::int64) 0, (juce::int64) length, loopEnd);
    // Example: Loop0Start 900 and Loop0End 400 on a 1000-frame file stay 900 and 400 after
    // clamping, which is backwards, so the loop becomes 0 to 1000.
    if (loopEnd <= loopStart)
    {
        loopStart = 0;
        loopEnd = length;
    }

    result.buffer = std::move (buffer);
    result.name = source.getFileNameWithoutExtension();
    result.sampleRate = rate;
    result.length = length;
    result.loopStart = (int) loopStart;
    result.loopEnd = (int) loopEnd;
    return true;
}

void Wave::install (LoadedAudio&& audio)
{
    // These hold the previous audio and zones so that they are destroyed when this function
    // returns, not while processing is suspended.
    std::unique_ptr<juce::AudioBuffer<float>> oldBuffer;
    juce::OwnedArray<Wave> oldZones;

    setSuspended (true);
    {
        const juce::ScopedLock sl (lock);
        oldBuffer = std::move (buffer);
        buffer = std::move (audio.buffer);
        name = audio.name;
        sampleRate = audio.sampleRate;
        length = audio.length;
        loopStart = audio.loopStart;
        loopEnd = audio.loopEnd;
        // Installing a single file also clears any multi-sample set.
        oldZones.swapWith (zones);
        isMultiSample = false;
        loading = false;
    }
    setSuspended (false);
    // The old audio is released here, after processing has resumed.
}

bool Wave::runFileLoad (juce::ThreadPoolJob* job)
{
    const auto source = getRequestedFile();
    loading = true;

    LoadedAudio audio;
    juce::String error;

    // A file that is not audio at all leaves the slot empty, so what plays matches the choice
    // the user made; a missing or refused file keeps the previous sample.
    const bool ok = readAudioFile (source, audio, job, error);
    // A cancelled load returns false without setting unreadable, so the sample in place stays.
    if (ok || audio.unreadable)
        install (std::move (audio));

    {
        const juce::ScopedLock sl (lock);
        lastError = ok ? juce::String() : error;
    }

    // Set again here because install, which also clears it, is skipped on most failures.
    loading = false;
    notifyListeners();
    return ok;
}

//==============================================================================
int Wave::zoneNumberFromName (const juce::String& zoneName) noexcept
{
    // Own parser: names are outside input and may hold digit runs longer than an int.
    constexpr int maxZoneNumber = 100000;
    // Example: "  -12x" gives -12, "+7" gives 7 and "abc" gives 0. A long digit run stops growing
    // at 100000 because the clamp is applied after each digit.
    auto t = zoneName.trimStart().getCharPointer();
    bool negative = false;

    if (*t == '-' || *t == '+')
        negative = (t.getAndAdvance() == '-');

    int value = 0;
    while (juce::CharacterFunctions::isDigit (*t))
    {
        value = juce::jmin (maxZoneNumber, value * 10 + (int) (t.getAndAdvance() - '0'));
    }

    return negative ? -value : value;
}

int Wave::zoneIndexForNote (int note, int lowest, int perZone, int numZones) noexcept
{
    if (numZones < 1)
        return -1;

    const auto difference = juce::jmax (0, note - lowest);
    // Example with lowest 24, three notes per zone and four zones: note 30 gives 6 / 3 = zone 2,
    // note 60 gives 12, which is clamped to 3, and any note below 24 gives zone 0. A perZone below
    // 1 counts as 1.
    return juce::jlimit (0, numZones - 1, difference / juce::jmax (1, perZone));
}

Wave* Wave::getZoneForNote (int note) const noexcept
{
    const auto index = zoneIndexForNote (note, lowestNote, notesPerZone, zones.size());
    return index >= 0 ? zones.getUnchecked (index) : nullptr;
}

bool Wave::readZones (const juce::File& folder, juce::ThreadPoolJob* job, juce::OwnedArray<Wave>& newZones, juce::String& error)
{
    if (! folder.isDirectory())
    {
        error = "Folder not found";
        return false;
    }

    // Only files matching the wildcard's extensions are listed, without subfolders; an empty
    // listing fails further down.
    auto files = folder.findChildFiles (juce::File::findFiles, false, multiSampleWildcard);
    NaturalNameOrder order;
    files.sort (order, true);

    juce::Array<int> zoneNumbers;
    bool anyAudio = false;

    for (int i = 0; i < files.size(); ++i)
    {
        if (job != nullptr && job->shouldExit())
        {
            error = "Cancelled";
            return false;
        }

        const auto& zoneFile = files.getReference (i);
        // Each zone is a Wave with no owner; a file that fails to read still becomes a zone, just
        // without audio.
        auto zone = std::make_unique<Wave>();
        zone->file = zoneFile;
        zone->lowestNote = lowestNote;
        zone->notesPerZone = notesPerZone;

        if (zoneFile.existsAsFile())
        {
            LoadedAudio audio;
            juce::String zoneError;
            if (zone->readAudioFile (zoneFile, audio, job, zoneError))
            {
                zone->install (std::move (audio));
                anyAudio = true;
            }
        }

        const auto z = zoneNumberFromName (zoneFile.getFileNameWithoutExtension());
        // The root is the lowest note of the zone's range: zone 3 with three notes per zone from
        // 24 gives (3 - 1) * 3 + 24 = 30; zone numbers 0 and 1 both map to 24.
        const auto root = (double) juce::jmax (0, z - 1) * notesPerZone + lowestNote;
        zone->rootNote = juce::jlimit (0.0, 127.0, root);

        // Bisection for the first number greater than z: equal numbers keep their listing order.
        int lo = 0, hi = zoneNumbers.size();
        while (lo < hi)
        {
            // Example: with numbers 1, 2, 2, 5 and z = 2 the search ends with lo = 3, so the new
            // zone goes after both 2s.
            const int mid = (lo + hi) / 2;
            if (zoneNumbers.getUnchecked (mid) <= z)
                lo = mid + 1;
            else
                hi = mid;
        }

        zoneNumbers.insert (lo, z);
        // zoneNumbers and newZones stay parallel, so index lo places the zone by its number in
        // both.
        newZones.insert (lo, zone.release());
        // progress counts files, including those that failed to read.
        progress = (float) (i + 1) / (float) files.size();
    }

    if (newZones.isEmpty())
    {
        error = "No zone files in the folder";
        return false;
    }
    // At least one zone must hold audio; a folder of only unreadable files is refused and the
    // current sample is kept.
    if (! anyAudio)
    {
        error = "No readable zone files in the folder";
        return false;
    }
    return true;
}

void Wave::swapInZones (juce::OwnedArray<Wave>& newZones, const juce::File& folder)
{
    zones.swapWith (newZones);
    // A multi-sample record holds no buffer of its own; its audio lives in the zones.
    buffer.reset();
    length = loopStart = loopEnd = 0;
    file = folder;
    isMultiSample = true;
    loading = false;
    lastError = {};
}

bool Wave::runFolderLoad (juce::ThreadPoolJob* job)
{
    const auto folder = getRequestedFile();
    loading = true;
    // Reset before reading so that progress reflects this folder only.
    progress = 0.0f;

    juce::OwnedArray<Wave> newZones;
    juce::String error;
    if (! readZones (folder, job, newZones, error))
    {
        {
            const juce::ScopedLock sl (lock);
            lastError = error;
        }
        // The previous sample stays as it was and keeps playing.
        progress = 1.0f;
        loading = false;
        notifyListeners();
        return false;
    }

    setSuspended (true);
    {
        const juce::ScopedLock sl (lock);
        swapInZones (newZones, folder);
    }
    setSuspended (false);
    // The old zones are released here, after processing has resumed.
    newZones.clear();

    progress = 1.0f;
    notifyListeners();
    return true;
}

//==============================================================================
namespace
{
struct PreparedZones : public corvane::Sample::PreparedSet
{
    juce::OwnedArray<Wave> zones;
    juce::File folder;
};
} // namespace

juce::File Wave::getMultiSampleFolder() const
{
    const juce::ScopedLock sl (lock);
    // A single-file record reports no folder, even though `file` holds its path.
    return isMultiSample.load() ? file : juce::File();
}

std::unique_ptr<corvane::Sample::PreparedSet> Wave::prepareMultiSample (const juce::File& folder)
{
    // Reads the whole folder on the caller's thread without touching this record; an empty pointer
    // means readZones failed, and its error message is dropped.
    auto prepared = std::make_unique<PreparedZones>();
    prepared->folder = folder;
    juce::String error;
    if (! readZones (folder, nullptr, prepared->zones, error))
        return {};
    return prepared;
}

void Wave::installMultiSample (std::unique_ptr<PreparedSet> set)
{
    // Only a set made by prepareMultiSample is a PreparedZones; any other set is ignored and freed
    // when `set` goes out of scope.
    if (auto* prepared = dynamic_cast<PreparedZones*> (set.get()))
        swapInZones (prepared->zones, prepared->folder);
}

void Wave::dropMultiSample()
{
    // Leaves the buffer, the file and the lengths as they are.
    zones.clear();
    isMultiSample = false;
}
