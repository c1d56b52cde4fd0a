#include "XmlParsing.h"

#include <cstring>

namespace corvane
{
namespace
{
bool endsWithClosedRoot (const juce::String& text, const juce::XmlElement& root)
{
    const auto trimmed = text.trimEnd();
    if (! trimmed.endsWithChar ('>'))
        return false;

    const auto lastClosing = trimmed.lastIndexOf ("</");
    if (lastClosing < 0)
        return root.getNumChildElements() == 0 && trimmed.endsWith ("/>");

    const auto closingTag = trimmed.substring (lastClosing + 2, trimmed.length() - 1).trim();
    return closingTag.equalsIgnoreCase (root.getTagName());
}
/** Deepest element nesting of a document, found without parsing it. The framework's parser
    recurses once per level, so a hostile document nested deeply enough would overflow the stack
    of whichever thread (often a host's) reads it. */
int nestingDepth (const juce::String& text)
{
    int depth = 0, deepest = 0;
    auto p = text.getCharPointer();

    auto skipPast = [&p] (const char* terminator)
    {
        const auto found = juce::CharacterFunctions::find (p, juce::CharPointer_ASCII (terminator));
        p = found.isEmpty() ? found : found + (int) std::strlen (terminator);
    };

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        const auto next = p[1];
        if (next == '/')                             { --depth; skipPast (">"); continue; }
        if (p.compareUpTo (juce::CharPointer_ASCII ("<!--"), 4) == 0) { skipPast ("-->"); continue; }
        if (next == '?' || next == '!')              { skipPast (">"); continue; }

        deepest = juce::jmax (deepest, ++depth);
        juce::juce_wchar quote = 0, previous = 0;
        for (++p; ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (quote != 0)             { if (c == quote) quote = 0; }
            else if (c == '"' || c == '\'') quote = c;
            else if (c == '>')          { if (previous == '/') --depth; ++p; break; }
            previous = c;
        }
    }
    return deepest;
}
} // namespace

juce::String textFromUtf8 (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    size_t i = 0;
    if (numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        i = 3;

    // Length of the well-formed sequence starting at `at`, or 0.
    auto sequenceLength = [bytes, numBytes] (size_t at) -> size_t
    {
        const auto lead = bytes[at];
        const size_t length = lead < 0x80 ? 1 : lead >= 0xc2 && lead < 0xe0 ? 2 : lead >= 0xe0 && lead < 0xf0 ? 3
                            : lead >= 0xf0 && lead < 0xf5 ? 4 : 0;
        if (length == 0 || numBytes - at < length)
            return 0;
        for (size_t k = 1; k < length; ++k)
            if ((bytes[at + k] & 0xc0) != 0x80)
                return 0;
        return length;
    };

    juce::MemoryOutputStream out (numBytes + 1);
    while (i < numBytes)
    {
        if (bytes[i] == 0)
            break; // the framework's strings end here anyway
        if (const auto length = sequenceLength (i); length > 0)
        {
            out.write (bytes + i, length);
            i += length;
        }
        else
        {
            out.write ("\xef\xbf\xbd", 3);
            ++i;
        }
    }
    return out.toUTF8();
}

std::unique_ptr<juce::XmlElement> parseCompleteXml (const juce::String& text, juce::String& error)
{
    if (nestingDepth (text) > maxNestingDepth)
    {
        error = "elements nested deeper than " + juce::String (maxNestingDepth) + " levels";
        return {};
    }

    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();
    if (xml == nullptr)
    {
        error = document.getLastParseError();
        if (error.isEmpty())
            error = "not an XML document";
        return {};
    }

    if (! endsWithClosedRoot (text, *xml))
    {
        error = "unexpected end of input: the element " + xml->getTagName() + " is not closed";
        return {};
    }

    error.clear();
    return xml;
}

std::unique_ptr<juce::XmlElement> parseCompleteXml (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "file not found: " + file.getFullPathName();
        return {};
    }
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
    {
        error = "cannot read " + file.getFullPathName();
        return {};
    }
    return parseCompleteXml (textFromUtf8 (bytes.getData(), bytes.getSize()), error);
}

} // namespace corvane
