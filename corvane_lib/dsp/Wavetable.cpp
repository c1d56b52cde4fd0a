/*
 * Keeps one single-cycle waveform that loader threads replace while audio readers read it. Each
 * update builds a reference-counted storage of sanitised samples plus band-limited versions made
 * by FFT. It swaps that storage in through an atomic pointer and waits until no reader is active
 * before releasing the old one. Files, XML state, another table and raw waveforms all go through
 * makeStorage and publish, and listeners are told afterwards, with a flag when the length changed.
 * Static helpers band-limit a cycle to the harmonics that fit under Nyquist.
 */
#include "Wavetable.h"
#include "corvane_lib/util/AudioFileChecks.h"
#include "corvane_lib/util/SafeNames.h"

#include "corvane_lib/util/Base64.h"

#include "FFT.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>
#include <thread>

namespace corvane
{
namespace
{
// Every stored sample passes through here: NaN and infinity become 0, and the rest is clamped, so
// 1.7 is stored as 1.0.
float sanitise (float v) noexcept
{
    if (! std::isfinite (v))
        return 0.0f;
    // Tiny values would only breed denormals in the oscillators' interpolation.
    if (std::abs (v) < 1.0e-15f)
        return 0.0f;
    return juce::jlimit (-1.0f, 1.0f, v);
}

/** Stretches one cycle to a new length with wrapped linear interpolation, so a short file keeps
    its shape (and pitch) at the minimum table size. */
std::vector<float> stretchCycle (const float* source, int sourceLength, int destLength)
{
    std::vector<float> out ((size_t) destLength, 0.0f);
    for (int k = 0; k < destLength; ++k)
    {
        // pos = k·source/dest: 3 samples stretched to 6 read 0, 0.5, 1, 1.5, 2, 2.5, and 2.5
        // blends the last sample with the first because j wraps to 0.
        const double pos = (double) k * sourceLength / destLength;
        const int i = juce::jlimit (0, sourceLength - 1, (int) pos);
        const int j = i + 1 < sourceLength ? i + 1 : 0;
        const double f = pos - i;
        out[(size_t) k] = (float) (source[i] + (source[j] - source[i]) * f);
    }
    return out;
}
} // namespace

Wavetable::Wavetable (const juce::String& tableId, int size) : id (tableId)
{
    // The size is clamped to 1..maximumLength, so the table has a silent storage to read from
    // construction on.
    const std::vector<float> zeros ((size_t) juce::jlimit (1, maximumLength, size), 0.0f);
    publish (makeStorage (zeros.data(), (int) zeros.size()));
}

Wavetable::~Wavetable()
{
    // Waits out any reader still inside the current storage before giving up the table's own
    // reference.
    while (readers.load() != 0)
        std::this_thread::yield();

    if (auto* s = current.exchange (nullptr))
        s->decReferenceCount();
}

//==============================================================================
Wavetable::Storage::Ptr Wavetable::makeStorage (const float* samples, int count)
{
    // Null, empty or oversized input gives a null pointer.
    if (samples == nullptr || count < 1 || count > maximumLength)
        return nullptr;

    Storage::Ptr s (new Storage());
    s->samples.resize ((size_t) count);
    for (int i = 0; i < count; ++i)
        s->samples[(size_t) i] = sanitise (samples[i]);
    // The band-limited versions are built once here, on the loading thread, not while the table
    // plays.
    s->levels = BandLimitedLevels::build (s->samples);
    // A process-wide atomic counter, so no two storages' levels carry the same serial.
    static std::atomic<std::uint64_t> serials { 0 };
    s->levels.serial = ++serials;
    return s;
}

//==============================================================================
namespace
{
/** The cycle as the FFT needs it, a power of two long. An odd-sized cycle is sampled twice as
    finely from the waveform its linear interpolation plays, so the versions keep that sound. */
std::vector<float> powerOfTwoCycle (const std::vector<float>& cycle)
{
    const int n = (int) cycle.size();
    if (isPowerOfTwo (n))
        return cycle;

    // n = 1000 gives max(2048, 2·1024) = 2048, and 5000 gives 16384. Above 8192 the length is only
    // rounded up: 10000 gives 16384.
    const int m = n <= 8192 ? std::max (2048, 2 * juce::nextPowerOfTwo (n)) : juce::nextPowerOfTwo (n);
    return stretchCycle (cycle.data(), n, m);
}
} // namespace

Wavetable::BandLimitedLevels Wavetable::BandLimitedLevels::build (const std::vector<float>& cycle)
{
    BandLimitedLevels result;
    // Too short for a usable spectrum: the default-constructed levels come back.
    if (cycle.size() < 4)
        return result;

    const auto source = powerOfTwoCycle (cycle);
    const int n = (int) source.size();
    std::vector<double> re (source.begin(), source.end()), im ((size_t) n, 0.0);
    fft (n, re.data(), im.data());

    std::vector<double> magnitude ((size_t) n / 2, 0.0);
    double loudest = 0.0;
    // Bin 0 (DC) is left out, so a DC offset never sets the noise floor.
    for (int h = 1; h < n / 2; ++h)
        loudest = std::max (loudest, magnitude[(size_t) h] = std::hypot (re[(size_t) h], im[(size_t) h]));

    // Harmonics 90 dB below the strongest are float noise, not part of the sound.
    constexpr int longestLevel = 8192;
    // Scans down from the top bin for the first harmonic above the floor, capped at 2048 (8192/4).
    // A silent or pure-DC cycle has loudest 0, so no bin passes and the function returns at the
    // next check.
    for (int h = n / 2 - 1; h >= 1; --h)
        if (magnitude[(size_t) h] > loudest * 3.0e-5)
        {
            result.topHarmonic = std::min (h, longestLevel / 4);
            break;
        }
    if (result.topHarmonic < 1)
        return result;

    // Four samples or more per period of the highest harmonic keep the images that linear
    // interpolation makes (and that fold back) far below the note.
    const int m = juce::jlimit (2048, longestLevel, juce::nextPowerOfTwo (4 * result.topHarmonic));
    result.length = m;
    result.harmonics.push_back (result.topHarmonic);
    // Each level drops by half an octave (÷√2), and values repeated by flooring are skipped. A top
    // of 100 gives 100, 70, 50, 35, 25, 17, 12, 8, 6, 4, 3, 2, 1.
    for (int step = 1;; ++step)
    {
        const int h = (int) std::floor (result.topHarmonic * std::exp2 (-0.5 * step));
        if (h < 1)
            break;
        if (h < result.harmonics.back())
            result.harmonics.push_back (h);
    }

    // For a power-of-two cycle with at least eight samples per period of its top harmonic, level 0
    // is not rebuilt and gets no slot in data. For example, 2048 samples with top harmonic 200
    // qualify.
    result.firstIsCycle = isPowerOfTwo ((int) cycle.size()) && 8 * result.topHarmonic <= (int) cycle.size();
    const int first = result.firstIsCycle ? 1 : 0;
    result.data.assign ((size_t) (result.numLevels() - first) * (size_t) m, 0.0f);

    // One spectrum, one inverse transform per version (a table load may run while the state is
    // being applied, so this stays quick). The forward transform reads the spectrum back
    // time-reversed and scaled by the source length.
    std::vector<double> outRe ((size_t) m), outIm ((size_t) m);
    for (int l = first; l < result.numLevels(); ++l)
    {
        std::fill (outRe.begin(), outRe.end(), 0.0);
        std::fill (outIm.begin(), outIm.end(), 0.0);
        // DC is copied once, and harmonic h and its mirror n−h go to bins h and m−h of the m-point
        // spectrum, so the result stays real.
        outRe[0] = re[0];
        for (int h = 1; h <= result.harmonics[(size_t) l] && h < m / 2 && h < n / 2; ++h)
        {
            outRe[(size_t) h] = re[(size_t) h];
            outIm[(size_t) h] = im[(size_t) h];
            outRe[(size_t) (m - h)] = re[(size_t) (n - h)];
            outIm[(size_t) (m - h)] = im[(size_t) (n - h)];
        }
        fft (m, outRe.data(), outIm.data());
        auto* dest = result.data.data() + (size_t) (l - first) * (size_t) m;
        // The division is by n, not m, because the bins keep their amplitudes from the n-point
        // transform while the length changes.
        for (int k = 0; k < m; ++k)
            dest[k] = (float) (outRe[(size_t) ((m - k) % m)] / (double) n);
    }
    return result;
}

bool Wavetable::publish (Storage::Ptr next)
{
    jassert (next != nullptr);
    // The lock makes publishers wait on one another; the reference taken next is the table's own,
    // given up by the next publish or by the destructor.
    const juce::ScopedLock sl (writeLock);

    next->incReferenceCount();
    auto* old = current.exchange (next.get());
    // Stored with release order after the swap, so a thread that reads this length with acquire
    // order also sees the new pointer.
    publishedLength.store ((int) next->samples.size(), std::memory_order_release);

    // A Reader that saw the old storage registered itself before loading the pointer, so once
    // the count has been zero after the swap nobody can still be inside the old storage.
    while (readers.load() != 0)
        std::this_thread::yield();

    // True also when there was no previous storage; notify passes it on as wavetableSizeChanged.
    const bool sizeChanged = old == nullptr || old->samples.size() != next->samples.size();
    if (old != nullptr)
        old->decReferenceCount();
    return sizeChanged;
}

Wavetable::Storage::Ptr Wavetable::snapshot() const
{
    // publish holds the same lock across its swap and release, so the storage cannot be freed
    // between this load and the reference this Ptr takes.
    const juce::ScopedLock sl (writeLock);
    return Storage::Ptr (current.load());
}

void Wavetable::notify (bool sizeChanged)
{
    // Walking backwards and rechecking the size means a listener that removes listeners during its
    // callback cannot make the loop read past the end.
    for (int i = listeners.size(); --i >= 0;)
    {
        if (i >= listeners.size())
            continue;

        if (auto* l = listeners.getUnchecked (i))
        {
            if (sizeChanged)
                l->wavetableSizeChanged (this);
            l->wavetableChanged (this);
        }
    }
}

//==============================================================================
void Wavetable::referToDataFrom (Wavetable* other)
{
    if (other == nullptr || other == this)
        return;

    // The other table's storage is shared by reference, with no sample copy; its count, names and
    // folder are then copied.
    const bool sizeChanged = publish (other->snapshot());
    tableCount = other->tableCount;
    names = other->names;
    folder = other->folder;
    notify (sizeChanged);
}

juce::String Wavetable::getName() const
{
    const juce::ScopedLock sl (writeLock);
    return name;
}

bool Wavetable::updateTableFromFile (const juce::String& fileName, bool notifyOnSuccess)
{
    if (locked || fileName.isEmpty())
        return false;

    // Table names arrive from presets and the table menu: they name a file in the folder, no more.
    juce::File file;
    if (SafeNames::childFile (folder, fileName, ".wav", file).failed())
        return false;
    return updateTableFromFile (file, notifyOnSuccess);
}

bool Wavetable::updateTableFromFile (const juce::File& file, bool notifyOnSuccess)
{
    if (locked)
        return false;

    // A named but missing file renames the table to <name>-MISSING and marks it, but keeps the old
    // samples playing; an unnamed file just fails.
    if (! file.exists() || file.isDirectory())
    {
        if (file.getFileName().isNotEmpty())
        {
            {
                const juce::ScopedLock sl (writeLock);
                name = file.getFileNameWithoutExtension() + "-MISSING";
                missing = true;
            }
            notify (false);
        }
        return false;
    }

    if (! file.hasFileExtension ("wav"))
        return false;

    {
        // A file load and a preset load may name the same table at once.
        const juce::ScopedLock sl (writeLock);
        // Relative inside the folder, absolute otherwise, and recorded before the load, so a
        // failed load still leaves it set.
        relativePath = file.isAChildOf (folder) ? file.getRelativePathFrom (folder) : file.getFullPathName();
    }

    // Every failure after this point marks the table missing and tells listeners, but leaves the
    // previous samples in place.
    auto failed = [this]
    {
        {
            const juce::ScopedLock sl (writeLock);
            missing = true;
        }
        notify (false);
        return false;
    };

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader;
    // The chunk sizes are checked before the WAV reader sees the stream; passing true lets reader
    // creation delete the stream if it fails.
    if (auto stream = file.createInputStream(); stream != nullptr && riffChunksFit (*stream))
        reader.reset (wav.createReaderFor (stream.release(), true));

    if (reader == nullptr || ! hasUsableLayout (*reader) || reader->lengthInSamples < 1
        || reader->lengthInSamples > maximumLength)
        return failed();

    const int fileLength = (int) reader->lengthInSamples;
    // Reads only the file's first channel (left true, right false) into a single mono buffer.
    juce::AudioBuffer<float> buffer (1, fileLength);
    buffer.clear();
    if (! reader->read (&buffer, 0, fileLength, 0, true, false))
        return failed();

    Storage::Ptr next;
    // Each stretched sample advances fileLength/minimumFileLength of a source sample. A file of
    // exactly that length comes through unchanged, since pos is then k.
    if (fileLength <= minimumFileLength)
    {
        const auto stretched = stretchCycle (buffer.getReadPointer (0), fileLength, minimumFileLength);
        next = makeStorage (stretched.data(), minimumFileLength);
    }
    else
    {
        next = makeStorage (buffer.getReadPointer (0), fileLength);
    }

    if (next == nullptr)
        return failed();

    bool sizeChanged;
    {
        const juce::ScopedLock sl (writeLock);
        // The lock is re-entrant, so publish takes it again here; name and missing change in the
        // same section as the swap.
        sizeChanged = publish (next);
        name = file.getFileNameWithoutExtension();
        missing = false;
    }
    // Successful loads notify only on request; the failures above always notify.
    if (notifyOnSuccess)
        notify (sizeChanged);
    return true;
}

void Wavetable::updateTableWithWaveform (const float* samples, int count)
{
    // Null, empty or overlong input is ignored without a notification.
    if (auto next = makeStorage (samples, count))
        notify (publish (next));
}

//==============================================================================
int Wavetable::highestHarmonicBelowNyquist (double frequency, double sampleRate) noexcept
{
    // Non-finite or non-positive input gives 0 harmonics.
    if (! std::isfinite (frequency) || ! std::isfinite (sampleRate) || frequency <= 0.0 || sampleRate <= 0.0)
        return 0;

    const double nyquist = sampleRate * 0.5;
    double h = std::floor (nyquist / frequency);
    // A harmonic exactly at Nyquist is excluded: at 44100 Hz, 441 Hz gives 50, and 50·441 = 22050,
    // so the result is 49.
    if (h * frequency >= nyquist)
        h -= 1.0;
    return (int) juce::jlimit (0.0, (double) maximumLength, h);
}

void Wavetable::copyBandLimited (float* dest, int destLength, const float* source, int sourceLength,
                                 int maxHarmonic)
{
    // Both lengths must be powers of two within maximumLength; otherwise dest is left untouched.
    if (dest == nullptr || source == nullptr || ! isPowerOfTwo (destLength) || ! isPowerOfTwo (sourceLength)
        || destLength > maximumLength || sourceLength > maximumLength)
        return;

    const auto n = (size_t) sourceLength;
    std::vector<double> re (n), im (n, 0.0);
    for (size_t k = 0; k < n; ++k)
        re[k] = std::isfinite (source[k]) ? (double) source[k] : 0.0;
    fft (sourceLength, re.data(), im.data());

    // With no harmonic cap, a 512-sample destination from a 2048-sample source keeps harmonics
    // 1..255.
    const int harmonics = juce::jmax (0, juce::jmin (maxHarmonic, destLength / 2 - 1, sourceLength / 2 - 1));

    const auto m = (size_t) destLength;
    std::vector<double> outRe (m, 0.0), outIm (m, 0.0);
    outRe[0] = re[0];
    for (int h = 1; h <= harmonics; ++h)
    {
        outRe[(size_t) h] = re[(size_t) h];
        outIm[(size_t) h] = im[(size_t) h];
        outRe[m - (size_t) h] = re[n - (size_t) h];
        outIm[m - (size_t) h] = im[n - (size_t) h];
    }

    // A forward transform reads the spectrum back time-reversed; undo that and the scaling.
    fft (destLength, outRe.data(), outIm.data());
    for (size_t k = 0; k < m; ++k)
        dest[k] = (float) (outRe[(m - k) % m] / (double) sourceLength);
}

void Wavetable::copyWavetable (float* dest, int destLength, const float* source, int sourceLength)
{
    // The int maximum leaves only the lengths as the limit, so the copy drops just what the
    // destination cannot hold.
    copyBandLimited (dest, destLength, source, sourceLength, std::numeric_limits<int>::max());
}

//==============================================================================
int Wavetable::getLength() const { return (int) snapshot()->samples.size(); }

std::vector<float> Wavetable::copyValues() const { return snapshot()->samples; }

void Wavetable::writeToXml (juce::XmlElement& parent) const
{
    // One snapshot, so the size and the bytes come from the same storage even if a publish happens
    // in between.
    const auto s = snapshot();
    auto* e = parent.createNewChildElement (id);
    e->setAttribute ("size", (int) s->samples.size());
    {
        const juce::ScopedLock sl (writeLock);
        e->setAttribute ("name", name);
    }
    // Raw floats in the machine's byte order, Base64-encoded; readFromXml reverses this.
    juce::MemoryBlock bytes (s->samples.data(), s->samples.size() * sizeof (float));
    e->setAttribute ("wavetable", bytes.toBase64Encoding());
}

bool Wavetable::readFromXml (const juce::XmlElement& e)
{
    juce::MemoryBlock bytes;
    if (! decodeBase64Block (e.getStringAttribute ("wavetable"), bytes))
        return false;

    // Leftover bytes short of a whole float are dropped. For example, 4096 bytes give 1024 floats,
    // and a size attribute of 512 then keeps the first 512.
    const auto available = (int) juce::jmin ((size_t) maximumLength, bytes.getSize() / sizeof (float));
    const auto size = e.hasAttribute ("size") ? juce::jmin (e.getIntAttribute ("size"), available) : available;
    if (size < 1)
        return false;

    std::vector<float> decoded ((size_t) size);
    std::memcpy (decoded.data(), bytes.getData(), decoded.size() * sizeof (float));

    bool sizeChanged;
    {
        const juce::ScopedLock sl (writeLock);
        sizeChanged = publish (makeStorage (decoded.data(), size));
        // An absent name attribute keeps the current name.
        name = e.getStringAttribute ("name", name);
        missing = false;
    }
    notify (sizeChanged);
    return true;
}

} // namespace corvane
