#include <gtest/gtest.h>

#include "corvane_lib/util/XmlParsing.h"

TEST (XmlParsing, AcceptsCompleteDocumentsAndRefusesDamagedOnes)
{
    struct Case { const char* what; juce::String text; bool accepted; };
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
        { "empty", "", false },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        const auto xml = corvane::parseCompleteXml (c.text, error);
        EXPECT_EQ (xml != nullptr, c.accepted) << c.what;
        EXPECT_EQ (error.isEmpty(), c.accepted) << c.what << ": " << error;
    }
}

TEST (XmlParsing, RefusesHostileNestingWithoutRecursingIntoIt)
{
    juce::String deep;
    const int levels = 200000;
    deep.preallocateBytes ((size_t) levels * 8);
    for (int i = 0; i < levels; ++i)
        deep << "<a>";
    for (int i = 0; i < levels; ++i)
        deep << "</a>";

    juce::String error;
    EXPECT_EQ (corvane::parseCompleteXml (deep, error), nullptr);
    EXPECT_TRUE (error.contains ("nested"));

    juce::String shallow ("<PluginState>");
    for (int i = 0; i < 10; ++i)
        shallow << "<a>";
    for (int i = 0; i < 10; ++i)
        shallow << "</a>";
    shallow << "</PluginState>";
    EXPECT_NE (corvane::parseCompleteXml (shallow, error), nullptr);
}
