/*
 * Compares two files by their names without extension, using JUCE's natural string ordering.
 */
#include "FileNameComparator.h"

namespace corvane
{
int FileNameComparator::compareElements (const juce::File& first, const juce::File& second)
{
    return first.getFileNameWithoutExtension().compareNatural (second.getFileNameWithoutExtension());
}

} // namespace corvane
