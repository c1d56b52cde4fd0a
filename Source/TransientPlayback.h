#pragma once

#include "WavePlayer.h"
#include "corvane_lib/dsp/Conversions.h"

#include <limits>

/** Play state of the transient layer: where the current sample is read, at what speed, and
    the 50 ms crossfade that hides a restart while the previous read is still sounding: the old
    read keeps playing through its audio as it fades out and the new one fades in.

    Owned by the processor next to its Wave; the voice drives it one sample at a time. Reads
    are bounds-checked against the sample's own length, whatever its loop markers say. */
struct TransientPlayback
{
    /** Sets the rate and the crossfade length; rewinds to the start offset. */
    void prepare (double sampleRate) noexcept;

    /** Takes the root of the sample (or zone) that plays this note. */
    void noteChanged (int note) noexcept;
    /** A fresh start: no crossfade, the read begins at the first sample. */
    void restart() noexcept;

    /** Reads one frame at the given target pitch (semitones) and advances. */
    void read (double targetPitch, float& left, float& right) noexcept;

    /** Reads up to numFrames frames at one target pitch while nothing but the read position
        moves: no crossfade, no loop turn, no end of the audio in reach. Returns how many it read,
        exactly as that many read() calls would have; 0 leaves the rest to read(). */
    int readSteady (double targetPitch, float* left, float* right, int numFrames) noexcept;

    /** Reads up to numFrames frames of a running crossfade at one target pitch, exactly as that
        many read() calls would; 0 (or fewer) when no crossfade runs or it ends, leaving the
        rest to readSteady() and read(). */
    int readFading (double targetPitch, float* left, float* right, int numFrames) noexcept;

    /** True when read() would give silence and change nothing: no sample, or the one-shot read
        has run past its end with no crossfade pending. Holds until the next note. */
    bool hasEnded() const noexcept;

    /** Audio thread, once per block: publishes where the read stands for the editor. */
    void publishPosition() noexcept;

    /** The read position as a fraction 0..1 of the current sample while it moves; -1 while it
        stands still, has ended, or the layer holds no single sample. The editor's only view of
        the play state: the sample memory itself may be swapped under it. */
    std::atomic<float> shownPosition { -1.0f };

    Wave* currentWave = nullptr;
    bool* retriggerFlag = nullptr;
    bool fadeActive = false;
    float fadeGain = 1.0f;
    float fadeStep = 1.0f / 2205.0f;
    /** Crossfade length in samples, and how far the running crossfade has come. */
    int fadeLength = 2205, fadeIndex = 0;
    int currentZoneNote = 60, previousZoneNote = 60;
    bool followPitch = true;
    bool loop = false;
    double hostSampleRate = 44100.0;
    double rootRatio = 0.5 * 44100.0 / corvane::noteToHz (60.0);
    double speed = 0.0;
    double speedPitch = std::numeric_limits<double>::quiet_NaN(), speedRate = 0.0;
    double playPosition = 1.0e10;
    double fadePosition = 0.0;
    /** Speed of the read on the latest sample, and of the outgoing read during a crossfade. */
    double lastIncrement = 0.0, fadeOutIncrement = 0.0;
    double startOffset = 0.0;
    double lastPublishedPosition = -1.0;

private:
    /** The playable stretch of a sample: its channels, where it ends and where a loop restarts. */
    struct Span
    {
        const float* left = nullptr;
        const float* right = nullptr;
        int end = 0, loopStart = 0;
        bool looping = false;
    };
    Span spanOf (const Wave* src, bool allowLoop) const noexcept;
    /** The read's step through the audio for a target pitch; the speed is worked out again only
        when the pitch or the rate moved. */
    double incrementFor (double targetPitch) noexcept;
    /** Reads src at pos; false when pos lies outside the audio (the read has ended). */
    bool readFrame (const Wave* src, double& pos, bool allowLoop, float& left, float& right) const noexcept;
    static bool readSpan (const Span& span, double& pos, float& left, float& right) noexcept;
    const Wave* sourceFor (int zoneNote) const noexcept;
    /** What the crossfade fades out: the previous zone of a multi-sample, else the same sample. */
    const Wave* outgoingSource() const noexcept;
    /** One frame of the running crossfade; false, with nothing moved, when the outgoing read had
        ended before the fade began (the new read then starts alone). */
    bool fadeFrame (const Span& outgoing, const Span& incoming, double increment, float& left, float& right) noexcept;
    /** The incoming read takes over as the only one. */
    void endFade() noexcept;
};
