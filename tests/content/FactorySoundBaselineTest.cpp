// Speed-ups may change the engine's samples only far below hearing: every factory preset plays
// a short phrase within 1e-4 (−80 dBFS) of the output recorded before them. The recording keeps
// every fourth frame; a changed filter or curve shows on all of them. THUMPVAULT_WRITE_REFERENCE=1
// records it again after an intended change of sound.

#include "FactoryContent.h"
#include "PluginProcessor.h"
#include "ThumpvaultIdentifiers.h"
#include "support/SoundBaseline.h"
#include "support/TestContentFolder.h"

#include <gtest/gtest.h>

namespace
{
juce::File generatedLibrary()
{
    const auto given = juce::SystemStats::getEnvironmentVariable ("THUMPVAULT_FACTORY_DIR", {});
    if (given.isNotEmpty())
        return juce::File (given);
    static const juce::File made = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("factory-baseline", "", false);
        EXPECT_TRUE (factory::generate (f).isEmpty());
        return f;
    }();
    return made;
}

juce::File baselineFile()
{
    return juce::File (THUMPVAULT_TEST_DATA_DIR).getChildFile ("factory-sound-baseline.gz");
}
} // namespace

TEST (FactorySound, EveryPresetMatchesItsRecordedRender)
{
    testsupport::useFreshContentFolder();
    const bool write = juce::SystemStats::getEnvironmentVariable ("THUMPVAULT_WRITE_REFERENCE", {}) == "1";
    const auto banks = generatedLibrary().getChildFile ("Preset Banks");
    const std::vector<factory::NoteEvent> phrase { { 36, 0.0, 0.4 }, { 31, 0.5, 0.2 } };
    constexpr double seconds = 0.9, rate = 48000.0;
    constexpr int stride = 4;

    testsupport::SoundBaseline recorded;
    if (! write)
        ASSERT_TRUE (recorded.load (baselineFile())) << "no recording (make one with THUMPVAULT_WRITE_REFERENCE=1)";

    double worstOfAll = 0.0;
    for (auto& info : factory::presetList())
    {
        const auto name = info.bank + "/" + info.name;
        SCOPED_TRACE (name.toStdString());
        const auto file = (info.bank.isEmpty() ? banks : banks.getChildFile (info.bank)).getChildFile (info.name + ".808Preset");

        ThumpvaultAudioProcessor processor;
        ASSERT_TRUE (processor.pluginState.loadPreset (file));
        // The generator levels presets by ear through the engine; a rounding step there must not
        // read as a change of sound here, so the recorded master gain is used.
        auto& gain = processor.pluginState.getParameter (MASTER_GAIN);
        if (write)
            recorded.settings[name] = gain.getValue();
        else if (const auto it = recorded.settings.find (name); it != recorded.settings.end())
            gain.setValue (it->second);

        const auto out = factory::render (processor, phrase, seconds, rate, 128);
        if (write)
        {
            recorded.add (name, out, stride);
            continue;
        }
        const auto* before = recorded.find (name);
        ASSERT_NE (before, nullptr) << "not recorded";
        const auto d = testsupport::SoundBaseline::peakDifference (*before, testsupport::SoundBaseline::take (out, stride));
        EXPECT_LE (d, 1.0e-4);
        worstOfAll = std::max (worstOfAll, d);
    }

    if (write)
        EXPECT_TRUE (recorded.save (baselineFile()));
    else
        std::cout << "largest difference over all presets: " << worstOfAll << std::endl;
}
