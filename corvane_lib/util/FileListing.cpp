/*
 * Lists files and folders in natural name order and turns them into popup menus. Files come from
 * the folder's immediate subfolders first, each in name order, then from the folder itself.
 * listFilesAsFileArray and buildPopupMenuFromDirectory use the same order, and the menu numbers
 * its items from 1 in that order. So a menu result minus one indexes the array listed with the
 * same wildcard and topLevelOnly.
 */
#include "FileListing.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
namespace
{
struct NaturalNameOrder
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        // compareNatural orders digit runs by value, so take2 sorts before take10.
        return a.getFileName().compareNatural (b.getFileName());
    }
};

juce::Array<juce::File> sortedChildren (const juce::File& folder, int whatToFind, const juce::String& wildcard)
{
    auto found = folder.findChildFiles (whatToFind, false, wildcard);
    NaturalNameOrder order;
    found.sort (order, true);
    return found;
}

juce::Array<juce::File> childFolders (const juce::File& folder)
{
    return sortedChildren (folder, juce::File::findDirectories, "*");
}

juce::PopupMenu::Options optionsFor (juce::Component* target)
{
    auto options = juce::PopupMenu::Options();
    return target != nullptr ? options.withTargetComponent (target) : options;
}
} // namespace

void listFilesAsFileArray (const juce::File& folder, juce::Array<juce::File>& out,
                           const juce::String& wildcard, bool topLevelOnly)
{
    // A path that is not a folder returns before out is cleared, leaving its old contents.
    if (! folder.isDirectory())
        return;

    out.clear();

    // Only one level of subfolders is read; deeper folders are not visited.
    if (! topLevelOnly)
        for (auto& child : childFolders (folder))
            out.addArray (sortedChildren (child, juce::File::findFiles, wildcard));

    out.addArray (sortedChildren (folder, juce::File::findFiles, wildcard));
}

void listChildDirectories (const juce::File& folder, juce::StringArray& out)
{
    if (! folder.isDirectory())
        return;

    out.clear();
    for (auto& child : childFolders (folder))
        out.add (child.getFileName());
}

void listFileNamesInDirectory (const juce::File& folder, juce::StringArray& out, const juce::String& wildcard)
{
    if (! folder.isDirectory())
        return;

    out.clear();
    for (auto& f : sortedChildren (folder, juce::File::findFiles, wildcard))
        out.add (f.getFileNameWithoutExtension());
}

int buildPopupMenuFromDirectory (juce::PopupMenu& menu, const juce::File& folder, const juce::String& current,
                                 const juce::String& wildcard, bool topLevelOnly)
{
    if (! folder.isDirectory())
        return 0;

    int nextId = 1;
    auto addFiles = [&] (juce::PopupMenu& target, const juce::File& dir)
    {
        for (auto& f : sortedChildren (dir, juce::File::findFiles, wildcard))
        {
            const auto itemName = f.getFileNameWithoutExtension();
            // Items whose name without extension equals current are ticked. IDs carry on from the
            // submenus to the top-level files: two files in a subfolder take 1 and 2, and the
            // first top-level file takes 3.
            target.addItem (nextId++, itemName, true, itemName == current);
        }
    };

    if (! topLevelOnly)
    {
        for (auto& child : childFolders (folder))
        {
            juce::PopupMenu sub;
            addFiles (sub, child);
            // A subfolder with no matching files still adds an empty submenu.
            menu.addSubMenu (child.getFileName(), sub);
        }
    }

    addFiles (menu, folder);
    // The number of items added, 0 when no file matches.
    return nextId - 1;
}

juce::String createPopupMenuFromStringArray (juce::Component* target, const juce::String& current,
                                             juce::StringArray& items, int)
{
    if (items.isEmpty())
        return {};

    juce::PopupMenu menu;
    if (target != nullptr)
        menu.setLookAndFeel (&target->getLookAndFeel());

    int tickedId = 0;
    for (int i = 0; i < items.size(); ++i)
    {
        const bool ticked = items[i] == current;
        menu.addItem (i + 1, items[i], true, ticked);
        // When several items match current, only the first is scrolled into view.
        if (ticked && tickedId == 0)
            tickedId = i + 1;
    }

   #if JUCE_MODAL_LOOPS_PERMITTED
    const int result = menu.showMenu (optionsFor (target).withItemThatMustBeVisible (tickedId));
   #else
    const int result = 0;
   #endif

    // A dismissed menu gives 0, as does a build without modal loops, and both return current; 1 to
    // size maps to items[result - 1].
    return juce::isPositiveAndNotGreaterThan (result, items.size()) && result > 0 ? items[result - 1] : current;
}

int createPopupMenuFromDirectory (juce::Component* target, const juce::File& folder, const juce::String& current,
                                  int, const juce::String& wildcard, bool topLevelOnly)
{
    juce::PopupMenu menu;
    if (target != nullptr)
        menu.setLookAndFeel (&target->getLookAndFeel());

    // -1 when the path is not a folder or no file matches.
    if (buildPopupMenuFromDirectory (menu, folder, current, wildcard, topLevelOnly) == 0)
        return -1;

   #if JUCE_MODAL_LOOPS_PERMITTED
    // A dismissed menu gives 0, so -1; otherwise the result is the file's index in listing order.
    return menu.showMenu (optionsFor (target)) - 1;
   #else
    return -1;
   #endif
}

} // namespace corvane
