#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** Points THUMPVAULT_CONTENT_DIR at a new empty temporary folder and returns it. Tests never
    touch the user's real content folder. */
juce::File useFreshContentFolder();

/** Runs the message loop for a while so that timers and async updates are delivered. */
void pumpMessages (int milliseconds);

} // namespace testsupport
