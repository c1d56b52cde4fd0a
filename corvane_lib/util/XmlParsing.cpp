#include "XmlParsing.h"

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
} // namespace

std::unique_ptr<juce::XmlElement> parseCompleteXml (const juce::String& text, juce::String& error)
{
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
