// Builds the factory library and installs it into a content folder.
//   thumpvault_content generate DIR     write the library into DIR
//   thumpvault_content install [DIR]    generate into a scratch folder and install into DIR
//                                       (default: the instrument's content folder)

#include "FactoryContent.h"
#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "thumpvault_content: %s\n", message.toRawUTF8());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv + 1, argc - 1);
    const auto here = juce::File::getCurrentWorkingDirectory();

    if (args.size() == 2 && args[0] == "generate")
    {
        const auto folder = here.getChildFile (args[1]);
        if (auto error = factory::generate (folder); error.isNotEmpty())
            return fail (error);
        std::printf ("Generated %d files in %s\n", factory::listRelativeFiles (folder).size(), folder.getFullPathName().toRawUTF8());
        return 0;
    }

    if ((args.size() == 1 || args.size() == 2) && args[0] == "install")
    {
        const auto target = args.size() == 2 ? here.getChildFile (args[1]) : ThumpvaultAudioProcessor::getDefaultContentFolder();
        const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getNonexistentChildFile ("thumpvault-factory", "", false);
        const auto error = factory::generate (scratch);
        if (error.isNotEmpty())
        {
            scratch.deleteRecursively();
            return fail (error);
        }
        const auto report = factory::install (scratch, target);
        scratch.deleteRecursively();

        for (auto& m : report.messages)
            std::printf ("  %s\n", m.toRawUTF8());
        std::printf ("Factory content in %s: %d added, %d updated, %d already current, %d of yours left alone\n",
                     target.getFullPathName().toRawUTF8(), report.created, report.updated, report.unchanged,
                     report.keptUserFiles);
        return report.failed == 0 ? 0 : 1;
    }

    std::fprintf (stderr, "usage: thumpvault_content generate DIR | install [DIR]\n");
    return 2;
}
