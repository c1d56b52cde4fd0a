// Speed-ups and refactors must not change the engine's sound. Each scenario's output is
// summarised per 64-sample chunk (sum and sum of squares per channel) and compared with the
// summary recorded in tests/data. THUMPVAULT_WRITE_REFERENCE=1 rewrites it after an intended
// change of sound.

#include "ReferenceScenarios.h"
#include "support/SoundBaseline.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
using namespace referencescenarios;

juce::File referenceFile (const Scenario& s)
{
    // The data folder comes from the build: __FILE__ is relative under compiler caches, and a
    // relative path would make every comparison skip silently.
    return juce::File (THUMPVAULT_TEST_DATA_DIR).getChildFile ("reference-" + juce::String (s.name) + ".txt");
}

class RenderReference : public referencescenarios::WithPerformanceContent {};

TEST_F (RenderReference, EngineMatchesItsRecordedOutput)
{
    const bool write = juce::SystemStats::getEnvironmentVariable ("THUMPVAULT_WRITE_REFERENCE", {}) == "1";
    for (const auto& s : scenarios())
    {
        const auto summary = render (s, content);
        const auto file = referenceFile (s);
        if (write)
        {
            juce::StringArray lines;
            for (auto v : summary)
                lines.add (juce::String (v, 12));
            file.replaceWithText (lines.joinIntoString ("\n") + "\n");
            continue;
        }
        ASSERT_TRUE (file.existsAsFile()) << "no recorded reference for " << s.name << " (record with THUMPVAULT_WRITE_REFERENCE=1)";
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());
        lines.removeEmptyStrings();
        ASSERT_EQ ((size_t) lines.size(), summary.size()) << s.name << ": reference missing or of another length";

        // A sum over 64 samples moves by about 64 × the sample error: 1e-4 allows errors near
        // −120 dBFS per sample, far below hearing, and catches any audible change.
        double worst = 0.0;
        size_t worstAt = 0;
        for (size_t i = 0; i < summary.size(); ++i)
            if (const auto d = std::abs (summary[i] - lines[(int) i].getDoubleValue()); d > worst)
                worst = d, worstAt = i;
        EXPECT_LT (worst, 1.0e-4) << s.name << ": largest difference at chunk " << worstAt / 4;
    }
}

/** Sample by sample: a faster form may move any sample by at most 1e-4 (−80 dBFS) from the
    output recorded before it. */
TEST_F (RenderReference, EverySampleStaysWithinHearingOfItsRecording)
{
    const bool write = juce::SystemStats::getEnvironmentVariable ("THUMPVAULT_WRITE_REFERENCE", {}) == "1";
    const auto file = juce::File (THUMPVAULT_TEST_DATA_DIR).getChildFile ("reference-samples.gz");
    testsupport::SoundBaseline recorded;
    if (! write)
        ASSERT_TRUE (recorded.load (file)) << "no recording (make one with THUMPVAULT_WRITE_REFERENCE=1)";

    for (const auto& s : scenarios())
    {
        juce::AudioBuffer<float> audio;
        render (s, content, {}, &audio);
        if (write)
        {
            recorded.add (s.name, audio, 1);
            continue;
        }
        const auto* before = recorded.find (s.name);
        ASSERT_NE (before, nullptr) << s.name;
        const auto d = testsupport::SoundBaseline::peakDifference (*before, testsupport::SoundBaseline::take (audio, 1));
        EXPECT_LE (d, 1.0e-4) << s.name;
        std::cout << s.name << ": largest difference " << d << std::endl;
    }
    if (write)
        EXPECT_TRUE (recorded.save (file));
}

} // namespace
