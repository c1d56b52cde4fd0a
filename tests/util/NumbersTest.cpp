#include "corvane_lib/util/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Numbers read from documents: exactly the framework's reading for anything it can take, and a
// defined infinity or zero where its exponent would overflow.
TEST (Numbers, ReadsLikeTheFrameworkAndSurvivesEndlessExponents)
{
    for (const char* text : { "0", "-0", "0.30000001192092896", "1e3", " 42abc", "-1.5E-7", "+2", ".5", "abc", "",
                              "1e", "1e+", "7e-00000000000000000001", "123456789012345678901234567890" })
        EXPECT_EQ (corvane::readDouble (text), juce::String (text).getDoubleValue()) << text;

    const auto inf = std::numeric_limits<double>::infinity();
    struct Case { const char* text; double expected; };
    const Case longExponents[] = {
        { "1e9096439480", inf }, { "-2.5e+12345678901234", -inf }, { "3e-9999999999", 0.0 }, { "x1e99999999999", 0.0 },
    };
    for (const auto& c : longExponents)
        EXPECT_EQ (corvane::readDouble (c.text), c.expected) << c.text;

    juce::XmlElement e ("E");
    e.setAttribute ("a", "0.25");
    e.setAttribute ("b", "1e1234567890123");
    EXPECT_EQ (corvane::doubleAttribute (e, "a"), 0.25);
    EXPECT_EQ (corvane::doubleAttribute (e, "b"), inf);
    EXPECT_EQ (corvane::doubleAttribute (e, "missing", 7.0), 7.0);
}
