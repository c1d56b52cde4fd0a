/*
 * For every reference scenario, rendering with the limiter's shortcuts on must give exactly the
 * same chunk summary as rendering with takeShortcuts off; any nonzero difference fails.
 */
#include "ReferenceScenarios.h"

#include <gtest/gtest.h>

namespace
{
using namespace referencescenarios;

class LimiterOnSilence : public referencescenarios::WithPerformanceContent {};

TEST_F (LimiterOnSilence, ShortcutsOnSilenceAndQuietSignalsChangeNothing)
{
    for (const auto& s : scenarios())
    {
        const auto fast = render (s, content);
        const auto full = render (s, content, [] (ThumpvaultAudioProcessor& p) { p.limiter.takeShortcuts = false; });
        ASSERT_EQ (fast.size(), full.size());
        double worst = 0.0;
        for (size_t i = 0; i < fast.size(); ++i)
            worst = std::max (worst, std::abs (fast[i] - full[i]));
        EXPECT_EQ (worst, 0.0) << s.name;
    }
}
} // namespace
