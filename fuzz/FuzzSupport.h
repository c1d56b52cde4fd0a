#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace fuzzsupport
{
/** Starts the framework once per process and points the content folder at a throw-away one, so
    a fuzz run never reads or writes the user's real presets. Returns that folder. */
juce::File initialise();

/** Replaces file with exactly these bytes; aborts the run when the disk refuses, since every
    later input would then test nothing. */
void writeBytes (const juce::File& file, const uint8_t* data, size_t size);
} // namespace fuzzsupport
