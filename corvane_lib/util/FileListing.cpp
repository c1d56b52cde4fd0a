#include "FileListing.h"

namespace corvane
{
void listFilesAsFileArray (const juce::File& folder, juce::Array<juce::File>& out,
                           const juce::String& wildcard, bool topLevelOnly)
{
    if (! folder.isDirectory())
        return;

    auto files = folder.findChildFiles (juce::File::findFiles, ! topLevelOnly, wildcard);
    files.sort();
    out.addArray (files);
}

} // namespace corvane
