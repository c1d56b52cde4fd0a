/*
 * Displays a sample's waveform, name and play head on a clickable button, and starts WAV loads
 * from a drop or a menu. A load in progress reports completion on the loader's thread through
 * sampleLoaded, which only sets an atomic flag and posts an async update. On the message thread,
 * handleAsyncUpdate and showRecord then try the record's lock and rebuild the thumbnail from the
 * audio. A 33 ms timer retries any record or finished load whose lock was busy, and moves the play
 * head from the position the playback object publishes. setPlayback must be called before anything
 * can load, because it supplies the wave.
 */
#include "SampleLoaderButton.h"

#include "TransientPlayback.h"

#include "corvane_lib/util/FileListing.h"

namespace
{
constexpr juce::uint32 accentColourId = 0xd56d;
constexpr juce::uint32 defaultAccent = 0xffebd351;
// The thumbnail is fed in blocks of 65536 samples.
constexpr int thumbnailChunk = 1 << 16;

bool isWavPath (const juce::String& path)
{
    // Only the exact lower-case extension counts, as the loader's menus list only those.
    return juce::File::createFileWithoutCheckingPath (path).getFileExtension() == ".wav";
}
} // namespace

SampleLoaderButton::SampleLoaderButton() : juce::Button ({})
{
    formatManager.registerBasicFormats();
    thumbnail.addChangeListener (this);
    // The timer drives both the play head and the retries, so it runs for the button's whole life.
    startTimer (playheadMs);
}

SampleLoaderButton::~SampleLoaderButton()
{
    // The button unregisters from every source and drops any queued async update, so that no
    // callback reaches it after destruction.
    if (wave != nullptr)
        wave->removeListener (this);
    thumbnail.removeChangeListener (this);
    cancelPendingUpdate();
}

void SampleLoaderButton::setPlayback (TransientPlayback* p)
{
    if (wave != nullptr)
        wave->removeListener (this);

    playback = p;
    // The wave is read from currentWave only at this call, so the button follows a different wave
    // only if setPlayback is called again.
    wave = p != nullptr ? p->currentWave : nullptr;

    if (wave != nullptr)
        wave->addListener (this);
}

void SampleLoaderButton::setUpdatesPaused (bool shouldPause)
{
    updatesPaused = shouldPause;
}

//==============================================================================
void SampleLoaderButton::setSample (corvane::Sample* sample)
{
    // An older pending record and status are dropped, so they cannot appear after this newer
    // request.
    pendingRecord = nullptr;
    statusMessage.clear();
    if (sample == nullptr)
    {
        sampleName.clear();
        thumbnail.clear();
        repaint();
        return;
    }
    // When the lock is busy, the record is kept and the timer shows it on a later tick.
    if (! showRecord (*sample, {}))
        pendingRecord = sample;
}

bool SampleLoaderButton::showRecord (corvane::Sample& sample, const juce::String& failure)
{
    const juce::ScopedTryLock sl (sample.lock);
    if (! sl.isLocked())
        return false;

    const auto* audio = sample.buffer.get();
    // The length is clamped to the samples the buffer really holds. A length of 100000 with an
    // 80000-sample buffer gives 80000, and a null buffer gives 0.
    const int n = audio != nullptr ? juce::jmin (sample.length, audio->getNumSamples()) : 0;
    if (n > 0 && audio->getNumChannels() > 0)
    {
        sampleName = sample.name;
        // Built from the audio itself, so a new sample under an old name never shows stale art.
        thumbnail.reset (1, sample.sampleRate > 0.0 ? sample.sampleRate : 44100.0, n);
        for (int start = 0; start < n; start += thumbnailChunk)
            thumbnail.addBlock (start, *audio, start, juce::jmin (thumbnailChunk, n - start));
    }
    else
    {
        sampleName.clear();
        thumbnail.clear();
    }

    // The status is always replaced, so a successful show with an empty failure clears the
    // "Loading..." text.
    statusMessage = failure;
    ++repaintCount;
    repaint();
    return true;
}

//==============================================================================
bool SampleLoaderButton::loadSampleFile (const juce::File& file, bool inBackground)
{
    // Without a wave there is nowhere to load, so the status stays as it was.
    if (wave == nullptr)
        return false;

    requestedFile = file;
    if (! file.existsAsFile())
    {
        statusMessage = file.getFileName() + ": File not found";
        repaint();
        return false;
    }

    // The flag is cleared before the load starts, so only this load's sampleLoaded can set it
    // again.
    loadFinished = false;
    statusMessage = "Loading " + file.getFileNameWithoutExtension() + "...";
    repaint();

    wave->isMultiSample = false;
    // A background load returns the wave's own result, while an immediate load always reports
    // true.
    if (inBackground)
        return wave->loadFile (file);

    wave->loadFileNow (file);
    return true;
}

bool SampleLoaderButton::showSampleMenu (juce::Component* target, const juce::File& samplesFolder)
{
    menuFiles.clear();
    // menuFiles is refilled on every call; the menu's item ids index into this same listing.
    corvane::listFilesAsFileArray (samplesFolder, menuFiles, "*.wav", false);

    juce::PopupMenu menu;
    if (target != nullptr)
        menu.setLookAndFeel (&target->getLookAndFeel());
    // Item ids are positions in menuFiles plus one: both come from the same listing.
    if (corvane::buildPopupMenuFromDirectory (menu, samplesFolder, sampleName, "*.wav", false) == 0)
        return false;

    juce::Component::SafePointer<SampleLoaderButton> safeThis (this);
    // The lambda captures a copy of the list, so a later menu that refills menuFiles cannot shift
    // this menu's ids. A chosen value of 0 means the menu was dismissed, and for example choice 3
    // loads files[2] at once.
    const auto files = menuFiles;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target),
                        [safeThis, files] (int chosen)
                        {
                            if (safeThis != nullptr && juce::isPositiveAndNotGreaterThan (chosen, files.size()) && chosen > 0)
                                safeThis->loadSampleFile (files[chosen - 1], false);
                        });
    return true;
}

void SampleLoaderButton::sampleLoaded (Wave*)
{
    // The loader's thread: only note it; the message thread reads the record.
    loadFinished = true;
    // Only the flag and a posted update happen on this thread; the record is read later on the
    // message thread.
    triggerAsyncUpdate();
}

void SampleLoaderButton::handleAsyncUpdate()
{
    // loadFinished stays set on these early returns, so the next timer tick calls this again.
    if (wave == nullptr || wave->loading.load())
        return;   // the timer tries again

    juce::String failure;
    {
        const juce::ScopedTryLock sl (wave->lock);
        if (! sl.isLocked())
            return;
        if (const auto error = wave->getLastError(); error.isNotEmpty())
            failure = wave->file.getFileName() + ": " + error;
    }

    // The flag is cleared only when the record was shown; a busy lock leaves it set for a retry.
    if (showRecord (*wave, failure))
        loadFinished = false;
}

//==============================================================================
bool SampleLoaderButton::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only the first dragged path decides whether the drop is accepted.
    return isWavPath (files.isEmpty() ? juce::String() : files[0]);
}

void SampleLoaderButton::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty() || ! isWavPath (files[0]))
        return;
    loadSampleFile (juce::File (files[0]), true);
}

//==============================================================================
int SampleLoaderButton::playheadX (double position) const
{
    // Positions 0 to 1 map between 4 px margins. At a width of 208, 0 gives 4, 0.5 gives 104 and 1
    // gives 204.
    return juce::roundToInt ((double) (getWidth() - 8) * position) + 4;
}

void SampleLoaderButton::repaintPlayhead (double oldPosition, double newPosition)
{
    ++repaintCount;
    // Only two 5 px strips are repainted, centred on the old and the new play head columns.
    for (auto p : { oldPosition, newPosition })
        repaint (playheadX (p) - 2, 0, 5, getHeight());
}

void SampleLoaderButton::timerCallback()
{
    // Deferred records are shown first, then a finished load, and only after that is the play head
    // moved.
    if (pendingRecord != nullptr && showRecord (*pendingRecord, {}))
        pendingRecord = nullptr;
    if (loadFinished)
        handleAsyncUpdate();

    if (updatesPaused || playback == nullptr || ! isShowing())
        return;

    const auto shown = playback->shownPosition.load (std::memory_order_relaxed);
    // A negative published position, or the absence of a waveform, hides the play head.
    if (shown >= 0.0f && hasWaveform())
    {
        const auto old = playheadPosition;
        playheadPosition = juce::jlimit (0.0, 1.0, (double) shown);
        // A repaint happens only when the pixel column changes or the play head first appears.
        if (playheadX (old) != playheadX (playheadPosition) || ! playheadShown)
            repaintPlayhead (old, playheadPosition);
        playheadShown = true;
        return;
    }

    // The position is reset to 0, and the old strip is repainted only if a play head was on
    // screen.
    const auto old = std::exchange (playheadPosition, 0.0);
    if (playheadShown)
        repaintPlayhead (old, 0.0);
    playheadShown = false;
}

void SampleLoaderButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The length is cached for drawChannel, so paint draws the whole thumbnail.
    thumbnailLength = thumbnail.getTotalLength();
    repaint();
}

//==============================================================================
void SampleLoaderButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // The accent colour comes from this component or its look-and-feel when either sets the colour
    // id, and from defaultAccent otherwise.
    const auto accent = isColourSpecified ((int) accentColourId) || getLookAndFeel().isColourSpecified ((int) accentColourId)
                            ? findColour ((int) accentColourId)
                            : juce::Colour (defaultAccent);
    const auto area = getLocalBounds().reduced (4);

    if (highlighted)
    {
        // The highlight is a radial gradient from a faint accent at the top-left corner fading to
        // transparent.
        g.setGradientFill (juce::ColourGradient (accent.withAlpha ((juce::uint8) 0x33), 0.0f, 0.0f,
                                                 juce::Colours::white.withAlpha (0.0f),
                                                 (float) getWidth() - 10.0f, (float) getHeight() - 10.0f, true));
        g.fillRect (area);
    }

    if (thumbnail.getNumChannels() == 0)
    {
        g.setColour (juce::Colours::white);
        g.drawFittedText ("No File Loaded", area, juce::Justification::centred, 1);
    }
    else
    {
        g.setColour (accent);
        thumbnail.drawChannel (g, area, 0.0, thumbnailLength, 0, 1.0f);
        g.setColour (juce::Colours::lightgrey);
        const auto x = (float) playheadX (playheadPosition);
        g.drawLine (x, 4.0f, x, (float) getHeight() - 4.0f, 2.0f);
    }

    g.setFont (24.0f);
    g.setColour (juce::Colours::white);
    g.drawSingleLineText (sampleName, 8, getHeight() - 4);

    if (statusMessage.isNotEmpty())
    {
        g.setFont (15.0f);
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        // The status text sits in a 20 px strip at the top-right, inset a further 4 px from the
        // waveform area.
        g.drawFittedText (statusMessage, area.reduced (4).removeFromTop (20), juce::Justification::topRight, 1);
    }
}
