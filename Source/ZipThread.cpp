/*
 * Runs one bank export or import at a time as a job on its own single-worker pool and reports the
 * result to ZipListeners through an async update. dealWithZipFile stores the request in members
 * and queues this object itself. runJob writes the outcome, the summary and the written file back
 * into members and triggers the update, whose handler picks which listener call to make. The busy
 * flag refuses a second request while one runs, and a stopped job delivers nothing.
 */
#include "ZipThread.h"

#include "BankArchive.h"

ZipThread::ZipThread() : juce::ThreadPoolJob ("Zip Thread") {}

ZipThread::~ZipThread()
{
    // The job stops within one read of a file; it must be gone before this object is.
    if (pool != nullptr)
        pool->removeJob (this, true, -1);
    // Drops any update still pending, so that no listener call runs after destruction.
    cancelPendingUpdate();
}

juce::Result ZipThread::dealWithZipFile (juce::File source, bool import, juce::File destination)
{
    if (busy.load())
        return juce::Result::fail ("A bank export or import is still running: wait for it to finish.");
    // Only an export needs an existing source folder; an import leaves its checks to importZip.
    if (! import && (source == juce::File() || ! source.isDirectory()))
        return juce::Result::fail ("There is no bank to export: nothing to export.");

    if (pool == nullptr)
        pool = std::make_unique<juce::ThreadPool> (1);
    // The earlier job is past its work and only leaving the pool; its outcome is delivered
    // before the next job can overwrite it.
    pool->waitForJobToFinish (this, -1);
    // Delivers the previous outcome now, on this thread, before the members below are reused.
    handleUpdateNowIfNeeded();

    isImport = import;
    bankName = source.getFileName();
    sourceFile = source;
    destinationFolder = destination;
    progress.store (0.0);
    busy.store (true);
    pool->addJob (this, false);
    return juce::Result::ok();
}

bool ZipThread::waitUntilIdle (int timeoutMs)
{
    if (pool != nullptr && ! pool->waitForJobToFinish (this, timeoutMs))
        return false;
    // Any outcome not yet delivered is sent now, on the caller's thread.
    handleUpdateNowIfNeeded();
    return true;
}

juce::ThreadPoolJob::JobStatus ZipThread::runJob()
{
    const BankArchive::StopCheck stop = [this] { return shouldExit(); };
    juce::String summary;
    juce::File written;

    auto result = shouldExit() ? juce::Result::fail ("The zip job was stopped.")
                  : isImport ? BankArchive::importZip (sourceFile, destinationFolder, progress, stop, summary)
                             : BankArchive::exportBank (destinationFolder, bankName, progress, stop, written);

    outcome = result;
    importSummary = summary;
    writtenFile = written;
    // A stopped job sends nothing to the listeners.
    if (! shouldExit())
        triggerAsyncUpdate();
    // Cleared last, after the results are stored, so a new request cannot start while they are
    // still being written.
    busy.store (false);
    return jobHasFinished;
}

void ZipThread::handleAsyncUpdate()
{
    if (outcome.failed())
    {
        listeners.call ([this] (ZipListener& l) { l.zipFailed (outcome.getErrorMessage()); });
    }
    else if (writtenFile != juce::File())
    {
        resultFile = writtenFile;
        listeners.call ([this] (ZipListener& l) { l.success (resultFile); });
    }
    else
    {
        listeners.call ([this] (ZipListener& l) { l.bankImported (importSummary); });
    }
}
