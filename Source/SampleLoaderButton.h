#pragma once

#include "WavePlayer.h"

#include <juce_audio_utils/juce_audio_utils.h>

struct TransientPlayback;

/** The sample slot: the transient layer's waveform with its play head and name. WAV files
    dropped on it load in the background; a click goes to the button's listeners (the main
    window opens the Samples menu through showSampleMenu).

    The slot never touches sample memory the loader may free: the play head comes from the
    position the audio thread publishes, and the waveform is built from the record under its
    lock (tried, never waited for) when a load has finished. */
class SampleLoaderButton : public juce::Button,
                           public juce::ChangeListener,
                           private juce::Timer,
                           public juce::FileDragAndDropTarget,
                           private Wave::Listener,
                           private juce::AsyncUpdater
{
public:
    static constexpr int playheadMs = 33;

    SampleLoaderButton();
    ~SampleLoaderButton() override;

    /** The transient layer's play state; the slot follows its sample from then on. */
    void setPlayback (TransientPlayback* playbackToShow);
    /** Shows a sample record (after a preset load). Null or a record without audio shows
        "No File Loaded" and no name. */
    void setSample (corvane::Sample* sample);

    /** While paused (the sequencer panel covers the slot) the play head is not followed. */
    void setUpdatesPaused (bool shouldPause);
    bool areUpdatesPaused() const noexcept { return updatesPaused; }

    /** Starts loading a WAV file into the layer: in the background, or at once on this thread. */
    bool loadSampleFile (const juce::File& file, bool inBackground);

    /** Shows the menu of the Samples folder (subfolders as submenus) at target; a choice is
        loaded at once. False when the folder holds no WAV file (no menu). */
    bool showSampleMenu (juce::Component* target, const juce::File& samplesFolder);
    /** The files behind the last menu, in its order. */
    const juce::Array<juce::File>& getMenuFiles() const noexcept { return menuFiles; }

    const juce::String& getSampleName() const noexcept { return sampleName; }
    /** Why the last load failed, or what is loading; empty otherwise. */
    const juce::String& getStatusMessage() const noexcept { return statusMessage; }
    bool hasWaveform() const { return thumbnail.getNumChannels() > 0; }
    double getPlayheadPosition() const noexcept { return playheadPosition; }
    int getRepaintCount() const noexcept { return repaintCount; }

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    void timerCallback() override;
    void sampleLoaded (Wave*) override;
    void handleAsyncUpdate() override;

    /** Takes name and waveform from the record; false when its lock was busy (retry later). */
    bool showRecord (corvane::Sample& sample, const juce::String& failure);
    void repaintPlayhead (double oldPosition, double newPosition);
    int playheadX (double position) const;

    bool updatesPaused = false;
    bool playheadShown = false;
    double playheadPosition = 0.0;
    double thumbnailLength = 0.0;
    TransientPlayback* playback = nullptr;
    Wave* wave = nullptr;
    juce::AudioFormatManager formatManager;
    juce::AudioThumbnailCache thumbnailCache { 10 };
    juce::AudioThumbnail thumbnail { 512, formatManager, thumbnailCache };
    juce::String sampleName;
    juce::String statusMessage;
    /** A record whose lock was busy when it had to be shown; shown on a later tick. */
    corvane::Sample* pendingRecord = nullptr;
    std::atomic<bool> loadFinished { false };
    juce::File requestedFile;
    juce::Array<juce::File> menuFiles;
    int repaintCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleLoaderButton)
};
