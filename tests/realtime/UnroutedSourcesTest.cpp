// Modulation sources no matrix row reads are only advanced, not rendered. Routing one later in
// a note must find it exactly where a rendered one would be: the output of a processor whose
// sources were skipped equals, sample for sample, one whose sources were routed (at amount 0)
// all along.

#include "ReferenceScenarios.h"

#include <gtest/gtest.h>

namespace
{
class UnroutedSources : public referencescenarios::WithPerformanceContent {};

void route (ThumpvaultAudioProcessor& p, int source, const juce::String& destination, float amount)
{
    auto* matrix = p.pluginState.getModulationState();
    const char* names[] = { "", "Mod Env 1", "Mod Env 2", "LFO 1", "LFO 2" };
    const int row = corvane::ModulationMatrixState::firstRowOfSource (source);
    auto& param = p.pluginState.getParameter (destination);
    ASSERT_GT (param.destinationIndex, 0) << destination << " is not a destination";
    const juce::ScopedLock lock (p.getCallbackLock());
    matrix->setRow (row, source, param.destinationIndex, names[source], param.getParameterName());
    matrix->getRow (row).modAmt = amount;
}
} // namespace

TEST_F (UnroutedSources, RoutingASkippedSourceMidNoteSoundsAsIfItHadRunAllAlong)
{
    // A skipped LFO reads the last sample its smoothing starts from only when smoothing comes on,
    // after its phase may have been moved: the smoothing cases turn it on and move the phase in
    // the same gap between blocks.
    struct Case { const char* what; int source; const juce::String* destination; const juce::String* smoothing = nullptr; const juce::String* phase = nullptr; };
    const Case cases[] = {
        { "mod envelope 1 on sub gain", 1, &SUB_GAIN },
        { "mod envelope 2 on sub octave", 2, &SUB_OCTAVE },
        { "LFO 1 on sub gain", 3, &SUB_GAIN },
        { "LFO 2 on transient gain", 4, &TRANSIENT_GAIN },
        { "LFO 1 smoothed from then on, phase moved", 3, &SUB_GAIN, &LFO1_SMOOTH, &LFO1_PHASE },
        { "LFO 2 smoothed from then on, phase moved", 4, &SUB_GAIN, &LFO2_SMOOTH, &LFO2_PHASE },
    };
    for (const auto& c : cases)
    {
        auto skipped = perfstates::makeProcessor (perfstates::Preset::startUp, content);
        auto rendered = perfstates::makeProcessor (perfstates::Preset::startUp, content);
        for (auto* p : { skipped.get(), rendered.get() })
        {
            perfstates::setNormalised (*p, LFO1_SPEED, 0.37f);
            perfstates::setNormalised (*p, LFO2_SPEED, 0.61f);
        }
        route (*rendered, c.source, *c.destination, 0.0f);

        perfstates::Driver a (*skipped, 48000.0, 96, true), b (*rendered, 48000.0, 96, true);
        for (int block = 0; block < 1000; ++block)
        {
            if (block == 333)
                for (auto* p : { skipped.get(), rendered.get() })
                {
                    if (c.smoothing != nullptr)
                    {
                        perfstates::setNormalised (*p, *c.phase, 0.71f);
                        perfstates::setNormalised (*p, *c.smoothing, 0.8f);
                    }
                    route (*p, c.source, *c.destination, 0.4f);
                    ASSERT_EQ (p->pluginState.getModulationState()->getRow (corvane::ModulationMatrixState::firstRowOfSource (c.source)).sourceIndex, c.source);
                }
            a.renderBlock (true);
            b.renderBlock (true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 96; ++i)
                    ASSERT_EQ (a.output().getSample (ch, i), b.output().getSample (ch, i))
                        << c.what << ", block " << block << ", sample " << i;
        }
    }
}
