#include "FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

namespace fuzzsupport
{
juce::File initialise()
{
    static juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("thumpvault-fuzz")
                     .getChildFile ("content-" + juce::String (::getpid()));
        f.deleteRecursively();
        f.createDirectory();
        ::setenv ("THUMPVAULT_CONTENT_DIR", f.getFullPathName().toRawUTF8(), 1);
        return f;
    }();
    // Never torn down: a static initialiser would shut the framework down after its own
    // statics are gone (ASan reports a double free at exit).
    static auto* juceRunning = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceRunning);
    return folder;
}

void writeBytes (const juce::File& file, const uint8_t* data, size_t size)
{
    if (! file.replaceWithData (data, size))
    {
        fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        std::abort();
    }
}
} // namespace fuzzsupport
