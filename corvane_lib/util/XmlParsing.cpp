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

/** What the framework's parser cannot be trusted with, found without parsing: how deeply
    elements nest (it recurses once per level, so a hostile document nested deeply enough would
    overflow the stack of whichever thread, often a host's, reads it), and processing
    instructions after the first element (followed by text, the parser rewinds to before the
    instruction and loops for ever; where the parser thinks a tag ends is its own business, so
    any "<?" after the first element counts, even one inside a tag). */
struct DocumentShape
{
    int deepest = 0;
    bool instructionAfterFirstElement = false;
};

/** A character reference the framework's parser cannot take: "&#x" whose digits run into the
    end of the text makes it step past the terminator (reading beyond the string), and a code
    point beyond Unicode becomes bytes its strings cannot walk. Each must be digits closed by ";"
    and at most U+10FFFF. */
bool hasMalformedCharacterReference (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p != '&' || p[1] != '#')
            continue;

        auto q = p + 2;
        const bool hex = *q == 'x' || *q == 'X';
        if (hex)
            ++q;
        juce::int64 code = 0;
        int digits = 0;
        for (; ! q.isEmpty() && *q != ';'; ++q, ++digits)
        {
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue (*q)
                                  : (juce::CharacterFunctions::isDigit (*q) ? (int) (*q - '0') : -1);
            if (digit < 0 || digits >= 8)
                return true;
            code = code * (hex ? 16 : 10) + digit;
        }
        if (*q != ';' || digits == 0 || code > 0x10ffff)
            return true;
        p = q;
    }
    return false;
}

DocumentShape scanShape (const juce::String& text)
{
    DocumentShape shape;
    int depth = 0;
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
        if (next == '/')                             { depth = juce::jmax (0, depth - 1); skipPast (">"); continue; }
        if (p.compareUpTo (juce::CharPointer_ASCII ("<!--"), 4) == 0) { skipPast ("-->"); continue; }
        if (next == '?')                             { skipPast ("?>"); continue; }
        if (next == '!')                             { skipPast (">"); continue; }

        if (shape.deepest == 0)
            shape.instructionAfterFirstElement = juce::CharacterFunctions::indexOf (p, juce::CharPointer_ASCII ("<?")) >= 0;
        shape.deepest = juce::jmax (shape.deepest, ++depth);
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
    return shape;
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
    const auto shape = scanShape (text);
    if (shape.deepest > maxNestingDepth)
    {
        error = "elements nested deeper than " + juce::String (maxNestingDepth) + " levels";
        return {};
    }
    if (hasMalformedCharacterReference (text))
    {
        error = "a malformed character reference";
        return {};
    }
    if (shape.instructionAfterFirstElement)
    {
        error = "a processing instruction after the root element began";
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
