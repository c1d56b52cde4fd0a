/*
 * Tests three parsing helpers. parseCompleteXml returns a tree with an empty error for complete
 * documents, and nullptr with a message for damaged, endless-looping or over-deep input.
 * textFromUtf8 turns raw bytes into text: it replaces malformed UTF-8 with U+FFFD, drops a
 * byte-order mark and stops at a zero byte. Its result must be valid UTF-8 that the parser
 * accepts.
 */
#include <gtest/gtest.h>

#include "corvane_lib/util/XmlParsing.h"

#include <vector>

TEST (XmlParsing, AcceptsCompleteDocumentsAndRefusesDamagedOnes)
{
    struct Case { const char* what; juce::String text; bool accepted; };
    // A closing tag may differ in case, quoted '>' or '/>' does not end a tag, and a comment's
    // contents are ignored. Character references must be complete, properly formed and within
    // Unicode.
    const Case cases[] = {
        { "self-closing root", "<?xml version=\"1.0\"?>\r\n<PluginState a=\"1\"/>\r\n", true },
        { "root with children", "<PluginState a=\"1\"><curTran x=\"2\"/><Matrix/></PluginState>", true },
        { "closing tag in other case", "<PluginState><a/></pluginstate>", true },
        { "attribute holding '>' and '/>'", "<PluginState name=\"a/> b>\"/>", true },
        { "comment with a tag inside", "<!-- <x> --><PluginState/>", true },
        { "cut inside the root tag", "<PluginState a=\"1\"", false },
        { "cut after a child", "<PluginState a=\"1\"><Matrix/>", false },
        { "cut inside the closing tag", "<PluginState><Matrix/></Plugin", false },
        { "not xml", "just text", false },
        // The framework's parser loops for ever on these; they must be refused before it runs.
        { "processing instruction then text inside the root", "<PluginState><?x a?>text</PluginState>", false },
        { "the same after a stray closing tag", "</a><PluginState><?x?>P</PluginState>", false },
        { "character references", "<PluginState a=\"x&#13;&#x1F600;&amp;\"/>", true },
        { "hex character reference cut off by the end", "<s>&#x", false },
        { "hex character reference with a stray digit", "<s>&#x4g;</s>", false },
        { "character reference beyond Unicode", "<s a=\"&#xFFFFFFFF;\"/>", false },
        { "character reference without digits", "<s a=\"&#;\"/>", false },
        { "one where a tag seems to go on", "<Seq a=\"1\" b=\"2=\"20 x<?xml v=\"1\"?>P\"/>", false },
        { "empty", "", false },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        const auto xml = corvane::parseCompleteXml (c.text, error);
        // The tree and the error must agree: a tree with no error, or no tree with an error.
        EXPECT_EQ (xml != nullptr, c.accepted) << c.what;
        EXPECT_EQ (error.isEmpty(), c.accepted) << c.what << ": " << error;
    }
}

TEST (XmlParsing, RefusesHostileNestingWithoutRecursingIntoIt)
{
    juce::String deep;
    const int levels = 200000;
    // Eight bytes per level covers "<a>" and "</a>" (7 bytes together), so the 200000 levels are
    // built without the string growing over and over.
    deep.preallocateBytes ((size_t) levels * 8);
    for (int i = 0; i < levels; ++i)
        deep << "<a>";
    for (int i = 0; i < levels; ++i)
        deep << "</a>";

    juce::String error;
    EXPECT_EQ (corvane::parseCompleteXml (deep, error), nullptr);
    // Refusal is reported as a nesting problem, not as a generic parse error.
    EXPECT_TRUE (error.contains ("nested"));

    juce::String shallow ("<PluginState>");
    for (int i = 0; i < 10; ++i)
        shallow << "<a>";
    for (int i = 0; i < 10; ++i)
        shallow << "</a>";
    shallow << "</PluginState>";
    // Eleven levels counting the root are accepted, so the depth limit lies somewhere above that.
    EXPECT_NE (corvane::parseCompleteXml (shallow, error), nullptr);
}

// Malformed UTF-8 in a host state or file must neither be read past its end nor lose the
// readable text around it.
TEST (XmlParsing, MalformedUtf8BecomesReplacementCharacters)
{
    struct Case { const char* what; std::vector<unsigned char> bytes; juce::String expected; };
    // U+FFFD, the Unicode replacement character, which stands in for every malformed sequence.
    const juce::String replacement = juce::String::charToString ((juce::juce_wchar) 0xfffd);
    const Case cases[] = {
        { "plain ASCII", { 'a', 'b' }, "ab" },
        { "valid two- and three-byte characters", { 0xc3, 0xa9, 0xe2, 0x82, 0xac }, juce::CharPointer_UTF8 ("\xc3\xa9\xe2\x82\xac") },
        { "byte-order mark dropped", { 0xef, 0xbb, 0xbf, 'x' }, "x" },
        { "three-byte lead cut short at the end", { 'a', 0xe2, 0x82 }, "a" + replacement + replacement },
        { "four-byte lead as the last byte", { 'a', 0xf0 }, "a" + replacement },
        { "0xff in the middle", { 'a', 0xff, 'b', 'c', 'd' }, "a" + replacement + "bcd" },
        { "lone continuation byte", { 0x80, 'z' }, replacement + "z" },
        { "text ends at a zero byte", { 'a', 0, 'b' }, "a" },
    };
    for (const auto& c : cases)
    {
        const auto text = corvane::textFromUtf8 (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (text, c.expected) << c.what;
        // Whatever the input, the result must itself be valid UTF-8.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8())) << c.what;
    }

    juce::String error;
    // Ten bytes cover the whole literal, including the trailing lone lead byte. The invalid byte
    // inside the attribute becomes a replacement character, and the document is still accepted.
    const auto xml = corvane::parseCompleteXml (corvane::textFromUtf8 ("<P n=\"\xff\"/>\xe2", 10), error);
    ASSERT_NE (xml, nullptr) << error;
    EXPECT_EQ (xml->getStringAttribute ("n"), replacement);
}
