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

/** Two start-up processors with both LFOs at the same odd speeds; only the second reads the
    source (routed at amount 0, so it sounds the same). */
template <typename Content>
auto skippedAndRendered (Content& content, int source, const juce::String& destination)
{
    auto skipped = perfstates::makeProcessor (perfstates::Preset::startUp, content);
    auto rendered = perfstates::makeProcessor (perfstates::Preset::startUp, content);
    for (auto* p : { skipped.get(), rendered.get() })
    {
        perfstates::setNormalised (*p, LFO1_SPEED, 0.37f);
        perfstates::setNormalised (*p, LFO2_SPEED, 0.61f);
    }
    route (*rendered, source, destination, 0.0f);
    return std::pair { std::move (skipped), std::move (rendered) };
}

/** Renders one block on each and requires every sample of both channels to be the same. */
void renderTheSame (perfstates::Driver& a, perfstates::Driver& b, const char* what, int block)
{
    a.renderBlock (true);
    b.renderBlock (true);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.output().getNumSamples(); ++i)
            ASSERT_EQ (a.output().getSample (ch, i), b.output().getSample (ch, i))
                << what << ", block " << block << ", sample " << i;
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
        auto [skipped, rendered] = skippedAndRendered (content, c.source, *c.destination);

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
            ASSERT_NO_FATAL_FAILURE (renderTheSame (a, b, c.what, block));
        }
    }
}

namespace
{
/** A transport that plays from the start at 120 bpm, following the driver's position. */
class PlayingTransport : public juce::AudioPlayHead
{
public:
    explicit PlayingTransport (const perfstates::Driver& d) : driver (d) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const double seconds = (double) driver.position / driver.rate;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (driver.position);
        info.setTimeInSeconds (seconds);
        info.setPpqPosition (2.0 * seconds);
        info.setIsPlaying (true);
        return info;
    }

    const perfstates::Driver& driver;
};
} // namespace

TEST_F (UnroutedSources, WhatChangesWhileASourceIsSkippedCountsAsIfItHadRunAllAlong)
{
    // A skipped LFO only counts its steps and a skipped envelope's hold only re-reads its level:
    // each case changes, while the source is skipped, something those shortcuts must not miss,
    // before the source is routed mid-note.
    struct Case
    {
        const char* what;
        int source;
        const juce::String* destination;
        std::function<void (ThumpvaultAudioProcessor&)> change;
        bool transportPlaying = false;
    };
    const Case cases[] = {
        { "LFO 1 rate moved", 3, &SUB_GAIN, [] (auto& p) { perfstates::setNormalised (p, LFO1_SPEED, 0.52f); } },
        { "LFO 2 phase moved", 4, &SUB_GAIN, [] (auto& p) { perfstates::setNormalised (p, LFO2_PHASE, 0.3f); } },
        { "LFO 2 gain ramping", 4, &TRANSIENT_GAIN, [] (auto& p) { perfstates::setNormalised (p, LFO2_GAIN, 0.2f); } },
        { "LFO 1 locked to the playing host, synced", 3, &SUB_GAIN, [] (auto& p)
          {
              perfstates::setRanged (p, LFO1_RETRIG, 0.0f);
              perfstates::setRanged (p, LFO1_SYNC, 1.0f);
          }, true },
        { "mod envelope 1 sustain level edited while held", 1, &SUB_GAIN, [] (auto& p)
          {
              const juce::ScopedLock lock (p.getCallbackLock());
              p.pluginState.getEnvelope (MOD_ENV1)->setAmplitude (2, 0.35f);
          } },
    };
    for (const auto& c : cases)
    {
        auto [skipped, rendered] = skippedAndRendered (content, c.source, *c.destination);

        // 61-sample blocks at 44.1 kHz: the change lands in the first note's held sustain, which
        // the next note (half a second in, block 361) restarts from; the routing comes during
        // that note's attack.
        perfstates::Driver a (*skipped, 44100.0, 61, true), b (*rendered, 44100.0, 61, true);
        PlayingTransport headA (a), headB (b);
        if (c.transportPlaying)
        {
            skipped->setPlayHead (&headA);
            rendered->setPlayHead (&headB);
        }
        for (int block = 0; block < 1200; ++block)
        {
            if (block == 330)
                for (auto* p : { skipped.get(), rendered.get() })
                    c.change (*p);
            if (block == 364)
                for (auto* p : { skipped.get(), rendered.get() })
                    route (*p, c.source, *c.destination, 0.4f);

            ASSERT_NO_FATAL_FAILURE (renderTheSame (a, b, c.what, block));
        }
        skipped->setPlayHead (nullptr);
        rendered->setPlayHead (nullptr);
    }
}
