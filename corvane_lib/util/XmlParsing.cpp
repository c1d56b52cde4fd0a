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
    return parseCompleteXml (file.loadFileAsString(), error);
}

} // namespace corvane
