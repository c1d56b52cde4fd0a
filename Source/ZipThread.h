#pragma once

#include "ZipListener.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

/** Exports a bank to a zip file or imports one, on a worker thread of its own. The processor
    owns it, so a job outlives the editor that started it; editors listen while they exist.
    One job at a time: a request while one runs is refused. */
class ZipThread : public juce::ThreadPoolJob,
                  private juce::AsyncUpdater
{
public:
    ZipThread();
    ~ZipThread() override;

    /** Schedules an export (source: the bank folder, destination: the presets folder) or an
        import (source: the zip). Fails without scheduling anything while a job runs, or when
        there is no bank to export. */
    juce::Result dealWithZipFile (juce::File source, bool import, juce::File destination);

    bool isBusy() const noexcept { return busy.load(); }
    /** 0 to 1 while a job runs; safe from any thread. */
    double getProgress() const noexcept { return progress.load(); }
    /** The zip written by the last successful export. */
    juce::File getResultFile() const { return resultFile; }

    /** Message thread only. */
    void addListener (ZipListener* l) { listeners.add (l); }
    void removeListener (ZipListener* l) { listeners.remove (l); }

    /** Waits until the job has finished and its listeners have been told (message thread). */
    bool waitUntilIdle (int timeoutMs);

    JobStatus runJob() override;

private:
    void handleAsyncUpdate() override;

    // Written only while no job is in the pool; read by the job.
    juce::File destinationFolder;
    juce::String bankName;
    bool isImport = false;
    juce::File sourceFile;

    // Written by the job before it clears busy; read on the message thread after that.
    juce::Result outcome { juce::Result::ok() };
    juce::String importSummary;
    juce::File writtenFile;

    juce::File resultFile;
    std::atomic<double> progress { 0.0 };
    std::atomic<bool> busy { false };
    juce::ListenerList<ZipListener> listeners;
    /** Made on first use: an instrument that never zips never starts the thread. */
    std::unique_ptr<juce::ThreadPool> pool;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZipThread)
};
