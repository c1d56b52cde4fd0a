/*
 * Gives each test its own empty folder under the temp directory, publishes it through
 * THUMPVAULT_CONTENT_DIR, and runs the message loop on request.
 */
#include "TestContentFolder.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

namespace testsupport
{
juce::File useFreshContentFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("thumpvault-tests")
                      .getNonexistentChildFile ("content-" + juce::String (::getpid()), "", false);
    folder.createDirectory();
    ::setenv ("THUMPVAULT_CONTENT_DIR", folder.getFullPathName().toRawUTF8(), 1);
    return folder;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

} // namespace testsupport
