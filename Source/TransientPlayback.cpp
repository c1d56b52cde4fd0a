/*
 * Plays one sampled wave, or the zone of a multi-sample wave that fits the current note, at a
 * speed set by pitch with linear interpolation. Single files loop between their markers. A restart
 * requested through an external flag becomes a 50 ms crossfade: the outgoing read carries on at
 * its old speed while a new read starts from 0. When the fade ends, the new read becomes the play
 * position and the flag is cleared. read() makes one frame at a time, while readSteady and
 * readFading render runs of frames for the plain and crossfading cases and return how many they
 * wrote.
 */
#include "TransientPlayback.h"

void TransientPlayback::prepare (double sampleRate) noexcept
{
    if (! (sampleRate > 0.0))
        return;

    hostSampleRate = sampleRate;
    // The crossfade lasts 50 ms and at least one frame. At 48000 Hz that is 2400 frames, each
    // lowering the outgoing gain by 1/2400.
    fadeLength = (int) juce::jmax (1.0, std::floor (0.05 * sampleRate));
    fadeStep = 1.0f / (float) fadeLength;
    fadeGain = 1.0f;
    fadeIndex = 0;
    fadeActive = false;
    // Playback starts at startOffset with the restart flag cleared, so a fresh prepare never
    // begins inside a crossfade.
    playPosition = startOffset;
    lastPublishedPosition = playPosition;
    fadePosition = 0.0;
    if (retriggerFlag != nullptr)
        *retriggerFlag = false;
}

const Wave* TransientPlayback::sourceFor (int zoneNote) const noexcept
{
    if (currentWave == nullptr)
        return nullptr;
    // A multi-sample wave supplies the zone for the note, while a single file is its own source.
    return currentWave->isMultiSample.load() ? currentWave->getZoneForNote (zoneNote) : currentWave;
}

void TransientPlayback::noteChanged (int note) noexcept
{
    // While a wave is loading nothing changes, not even the zone notes.
    if (currentWave == nullptr || currentWave->loading.load())
        return;

    if (currentWave->isMultiSample.load())
    {
        // The old zone is remembered so a crossfade can keep reading from it.
        previousZoneNote = currentZoneNote;
        currentZoneNote = note;
    }

    if (const auto* src = sourceFor (currentZoneNote))
        rootRatio = 0.5 * src->sampleRate / corvane::noteToHz (src->rootNote);
}

void TransientPlayback::restart() noexcept
{
    // Rewinds to 0, not to startOffset, and leaves the restart flag as it is.
    fadeGain = 1.0f;
    fadeIndex = 0;
    fadeActive = false;
    playPosition = fadePosition = 0.0;
}

bool TransientPlayback::hasEnded() const noexcept
{
    if (currentWave == nullptr || currentWave->loading.load())
        return true;
    // A pending or running crossfade still has sound to make.
    if (fadeActive || (retriggerFlag != nullptr && *retriggerFlag))
        return false;

    float left = 0.0f, right = 0.0f;
    // The position is copied because readFrame may wrap the position it is given.
    double position = playPosition;
    return ! readFrame (sourceFor (currentZoneNote), position, true, left, right);
}

TransientPlayback::Span TransientPlayback::spanOf (const Wave* src, bool allowLoop) const noexcept
{
    Span span;
    if (src == nullptr || src->buffer == nullptr)
        return span;

    const auto& audio = *src->buffer;
    // Only frames that are both declared and present in the buffer count.
    const int length = juce::jmin (src->length, audio.getNumSamples());
    if (length < 1)
        return span;

    // Zones never loop; a single file loops between its markers, kept inside the audio.
    const bool isZone = src != currentWave;
    span.left = audio.getReadPointer (0);
    // A mono buffer serves channel 0 to both sides.
    span.right = audio.getReadPointer (juce::jmin (1, audio.getNumChannels() - 1));
    // With length 1000, loopEnd 1200 and loopStart 1500, end becomes 1000 and loopStart becomes
    // 999.
    span.end = isZone ? length : juce::jlimit (1, length, src->loopEnd);
    span.loopStart = juce::jlimit (0, span.end - 1, src->loopStart);
    span.looping = allowLoop && loop && ! isZone;
    return span;
}

bool TransientPlayback::readFrame (const Wave* src, double& pos, bool allowLoop, float& left, float& right) const noexcept
{
    return readSpan (spanOf (src, allowLoop), pos, left, right);
}

bool TransientPlayback::readSpan (const Span& span, double& pos, float& left, float& right) noexcept
{
    left = right = 0.0f;
    // Negative and NaN positions read silence and report no sound.
    if (! (pos >= 0.0) || span.left == nullptr)
        return false;

    if (pos >= span.end)
    {
        if (! span.looping)
            return false;
        // Past the end, a loop wraps by the overshoot: with end 1000 and loopStart 200, position
        // 1003.5 lands on 203.5.
        pos = span.loopStart + std::fmod (pos - span.end, (double) (span.end - span.loopStart));
    }

    const int i = (int) pos;
    const auto f = (float) (pos - i);
    // The last frame's right neighbour is the loop start when looping; otherwise the last frame
    // interpolates toward 0.
    const int j = i + 1 < span.end ? i + 1 : (span.looping ? span.loopStart : -1);

    auto frame = [&] (const float* d)
    {
        const float a = d[i];
        const float b = j >= 0 ? d[j] : 0.0f;
        return a + (b - a) * f;
    };

    left = frame (span.left);
    right = frame (span.right);
    return true;
}

double TransientPlayback::incrementFor (double targetPitch) noexcept
{
    // The pitch mostly holds from sample to sample; exp2 only runs when it moves.
    if (targetPitch != speedPitch || hostSampleRate != speedRate)
    {
        speedPitch = targetPitch;
        speedRate = hostSampleRate;
        // Gives source frames per output frame before the root correction: noteToHz of the pitch
        // over half the host rate.
        speed = corvane::noteToHz (targetPitch) / (0.5 * hostSampleRate);
    }
    return rootRatio * speed;
}

int TransientPlayback::readSteady (double targetPitch, float* left, float* right, int numFrames) noexcept
{
    // Returns 0 in every case that needs read(): no wave, a wave still loading, a crossfade
    // running or requested, or an invalid position.
    if (currentWave == nullptr || currentWave->loading.load() || fadeActive
        || (retriggerFlag != nullptr && *retriggerFlag) || ! (playPosition >= 0.0))
        return 0;
    const auto span = spanOf (sourceFor (currentZoneNote), true);
    if (span.left == nullptr)
        return 0;

    const double increment = incrementFor (targetPitch);
    // Kept so that a crossfade starting on the next frame continues the outgoing read at this
    // speed.
    lastIncrement = increment;

    // Frames whose right neighbour lies inside the audio: no loop turn, no end.
    const double lastInside = span.end - 1;
    double pos = playPosition;
    int n = 0;
    // The run stops at the first position at or past end - 1, leaving loop turns, the end and the
    // final frame to read(). With end 1000, it stops once pos reaches 999.
    for (; n < numFrames && pos < lastInside; ++n)
    {
        const int i = (int) pos;
        const auto f = (float) (pos - i);
        left[n] = span.left[i] + (span.left[i + 1] - span.left[i]) * f;
        right[n] = span.right[i] + (span.right[i + 1] - span.right[i]) * f;
        pos += increment;
    }
    playPosition = pos;
    return n;
}

void TransientPlayback::read (double targetPitch, float& left, float& right) noexcept
{
    left = right = 0.0f;
    if (currentWave == nullptr || currentWave->loading.load())
        return;

    const double increment = incrementFor (targetPitch);

    const bool retrigger = retriggerFlag != nullptr && *retriggerFlag;
    // Only a change of the flag starts or stops the fade; while the flag stays set, the fade runs
    // on.
    if (retrigger != fadeActive)
    {
        fadeActive = retrigger;
        if (fadeActive)
        {
            fadePosition = 0.0;
            fadeGain = 1.0f;
            fadeIndex = 0;
            // The outgoing read carries on at the speed it was playing at.
            fadeOutIncrement = lastIncrement;
        }
    }

    const auto* incoming = sourceFor (currentZoneNote);
    if (fadeActive)
    {
        // Both spans are rebuilt on each frame from the previous and current zones.
        if (fadeFrame (spanOf (outgoingSource(), true), spanOf (incoming, true), increment, left, right))
            return;
        // Nothing to fade out: the new read starts at full level, as a fresh start would.
        endFade();
    }

    if (readFrame (incoming, playPosition, true, left, right))
        playPosition += increment;
    lastIncrement = increment;
}

const Wave* TransientPlayback::outgoingSource() const noexcept
{
    // Callers have already checked currentWave. A multi-sample wave fades out the previous zone
    // when that zone has a source; otherwise the current source fades out.
    if (currentWave->isMultiSample.load())
        if (const auto* previous = sourceFor (previousZoneNote))
            return previous;
    return sourceFor (currentZoneNote);
}

bool TransientPlayback::fadeFrame (const Span& outgoing, const Span& incoming, double increment, float& left,
                                   float& right) noexcept
{
    float oldLeft = 0.0f, oldRight = 0.0f;
    const bool outgoingAlive = readSpan (outgoing, playPosition, oldLeft, oldRight);
    // If the outgoing read is already silent on the first fade frame, there is nothing to fade,
    // and the caller ends the fade at once.
    if (! outgoingAlive && fadeIndex == 0)
        return false;

    float newLeft = 0.0f, newRight = 0.0f;
    readSpan (incoming, fadePosition, newLeft, newRight);
    // The two gains always sum to 1.
    const float fadeIn = 1.0f - fadeGain;
    left = oldLeft * fadeGain + newLeft * fadeIn;
    right = oldRight * fadeGain + newRight * fadeIn;

    // The outgoing read advances playPosition at its old speed, and the incoming read advances
    // fadePosition at the new one.
    if (outgoingAlive)
        playPosition += fadeOutIncrement;
    fadePosition += increment;
    lastIncrement = increment;
    // Counted, not summed: the gains land exactly on k / N however long the fade.
    ++fadeIndex;
    // With N = 2400, frame 1200 gives exactly 0.5, and frame 2400 ends the fade.
    fadeGain = (float) (1.0 - (double) fadeIndex / fadeLength);
    if (fadeIndex >= fadeLength)
        endFade();
    return true;
}

int TransientPlayback::readFading (double targetPitch, float* left, float* right, int numFrames) noexcept
{
    // Only a crossfade under way that read() would go on with: its restart flag still set.
    if (! fadeActive || currentWave == nullptr || currentWave->loading.load() || retriggerFlag == nullptr
        || ! *retriggerFlag)
        return 0;

    const double increment = incrementFor (targetPitch);
    const auto outgoing = spanOf (outgoingSource(), true), incoming = spanOf (sourceFor (currentZoneNote), true);
    int n = 0;
    // Stops when the fade ends or fadeFrame finds nothing to fade out; the count returned is the
    // number of frames written.
    while (n < numFrames && fadeActive && fadeFrame (outgoing, incoming, increment, left[n], right[n]))
        ++n;
    return n;
}

void TransientPlayback::endFade() noexcept
{
    if (retriggerFlag != nullptr)
        *retriggerFlag = false;
    fadeActive = false;
    // The incoming read becomes the play position and carries on from where the fade left it.
    playPosition = fadePosition;
    fadePosition = 0.0;
    fadeGain = 1.0f;
    fadeIndex = 0;
}

void TransientPlayback::publishPosition() noexcept
{
    float shown = -1.0f;
    const Wave* w = currentWave;
    // During a crossfade the restarted read is the one the player hears begin.
    const double position = fadeActive ? fadePosition : playPosition;
    // Only a position that moved is shown. An unchanged position, a multi-sample wave or a loading
    // one publishes -1.
    const bool moved = position != lastPublishedPosition;
    lastPublishedPosition = position;

    if (moved && w != nullptr && ! w->loading.load() && ! w->isMultiSample.load() && w->buffer != nullptr)
    {
        const int n = juce::jmin (w->length, w->buffer->getNumSamples());
        if (n > 1 && position >= 0.0 && position < (double) (n - 1))
            shown = (float) (position / (double) (n - 1));
    }
    shownPosition.store (shown, std::memory_order_relaxed);
}
