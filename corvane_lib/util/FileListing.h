#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
class Component;
class PopupMenu;
}

namespace corvane
{
/** The WAV, preset and wavetable menus all list a folder the same way: the files of each direct
    child folder, child by child, then the folder's own files. Nothing deeper is searched.
    Folders and files are in natural name order, so menus and file lists always agree. */
void listFilesAsFileArray (const juce::File& folder, juce::Array<juce::File>& out,
                           const juce::String& wildcard, bool topLevelOnly);

/** Names of the direct child folders. Leaves out untouched when folder is not a directory. */
void listChildDirectories (const juce::File& folder, juce::StringArray& out);

/** Names without extension of the direct child files matching wildcard. */
void listFileNamesInDirectory (const juce::File& folder, juce::StringArray& out, const juce::String& wildcard);

/** Fills a menu with the same entries, in the same order, as listFilesAsFileArray: item id - 1
    is the index into that list. Returns the number of items. */
int buildPopupMenuFromDirectory (juce::PopupMenu& menu, const juce::File& folder, const juce::String& current,
                                 const juce::String& wildcard, bool topLevelOnly);

/** Shows a synchronous menu of items at target; returns the chosen item, current when dismissed,
    or "" when there is nothing to choose from. */
juce::String createPopupMenuFromStringArray (juce::Component* target, const juce::String& current,
                                             juce::StringArray& items, int unused = 0);

/** Shows a synchronous menu of a folder's files at target; returns the index of the choice in
    listFilesAsFileArray's list, or -1 when dismissed or empty. */
int createPopupMenuFromDirectory (juce::Component* target, const juce::File& folder, const juce::String& current,
                                  int unused, const juce::String& wildcard, bool topLevelOnly);

} // namespace corvane
