/*
 * Checks names that will become single file names, and turns accepted ones into a file inside a
 * given folder. whyRefused runs its tests in a fixed order and returns only the first reason that
 * applies. childFile strips a trailing extension, asks whyRefused, and only then builds the path,
 * which it checks once more against the folder.
 */
#include "SafeNames.h"

namespace corvane::SafeNames
{
namespace
{
bool isReservedDeviceName (const juce::String& name)
{
    // Windows opens a device, not a file, for these, with or without an extension; sessions
    // and content folders travel between systems.
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    // Only COM1 to COM9 and LPT1 to LPT9 are caught: "COM10" has five characters and "COM0" ends
    // in zero, so both pass. "com3.txt" is caught, because its stem is upper-cased first.
    return (stem.startsWith ("COM") || stem.startsWith ("LPT")) && stem.length() == 4
           && stem.getLastCharacter() >= '1' && stem.getLastCharacter() <= '9';
}
} // namespace

juce::String whyRefused (const juce::String& requested)
{
    // The length and every later test see the trimmed name; the caller gets back only the reason,
    // never the trimmed text.
    const auto name = requested.trim();
    if (name.isEmpty())
        return "the name is empty";
    if (name.length() > maxLength)
        return "the name is longer than " + juce::String (maxLength) + " characters";
    if (name.containsAnyOf ("/\\"))
        return "the name contains a folder separator";
    if (name.containsAnyOf (":*?\"<>|"))
        return "the name contains one of : * ? \" < > |";
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return "the name contains a control character";
    // Any "..", even inside "a..b", is refused; a lone "." has no "..", so containsOnly catches
    // it.
    if (name.contains ("..") || name.containsOnly ("."))
        return "the name contains \"..\"";
    if (name.startsWithChar ('~'))
        return "the name starts with ~";
    if (name.endsWithChar ('.'))
        return "the name ends with a dot";
    if (isReservedDeviceName (name))
        return "the name is reserved by the system";
    return {};
}

juce::Result childFile (const juce::File& folder, const juce::String& requested,
                        const juce::String& extension, juce::File& result)
{
    // Cleared first, so a refused name never leaves an earlier file in result.
    result = juce::File();
    auto name = requested.trim();
    // Example: "Kick.SEQ" with extension ".seq" becomes "Kick", since the match ignores case, so
    // the result is Kick.seq and not Kick.seq.seq.
    if (extension.isNotEmpty() && name.endsWithIgnoreCase (extension))
        name = name.dropLastCharacters (extension.length()).trimEnd();

    if (const auto why = whyRefused (name); why.isNotEmpty())
        return juce::Result::fail ("\"" + requested + "\" cannot be used: " + why);

    // The checks above already keep the name inside; this is the last word if they ever miss.
    const auto file = folder.getChildFile (name + extension);
    if (file.getParentDirectory() != folder)
        return juce::Result::fail ("\"" + requested + "\" cannot be used: it leads out of its folder");

    result = file;
    return juce::Result::ok();
}

} // namespace corvane::SafeNames
