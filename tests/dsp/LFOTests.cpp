#include "corvane_lib/dsp/LFOTiming.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (LFOTiming, HostLockedPhaseFollowsTheSongPosition)
{
    const double sr = 48000.0, rate = 2.0; // 24000-sample cycles
    EXPECT_EQ (corvane::lfoPeriodInSamples (sr, rate), 24000);

    struct Case { int64_t position; double offset, phase; };
    for (auto c : { Case { 0, 0.0, 0.0 }, Case { 6000, 0.0, 0.25 }, Case { 24000 * 7 + 12000, 0.0, 0.5 },
                    Case { 18000, 0.5, 0.25 }, Case { -6000, 0.0, 0.75 }, Case { 6000, 1.0, 0.25 } })
        EXPECT_NEAR (corvane::lfoPhaseForHostPosition (c.position, sr, rate, c.offset), c.phase, 1e-12)
            << "position " << c.position << " offset " << c.offset;

    // Two renders from the same song position agree.
    EXPECT_EQ (corvane::lfoPhaseForHostPosition (123456789, sr, 0.37, 0.2),
               corvane::lfoPhaseForHostPosition (123456789, sr, 0.37, 0.2));

    // A stopped or unusable rate does not lock: the offset alone.
    for (double bad : { 0.0, -1.0, std::nan (""), 1e-300 })
        EXPECT_DOUBLE_EQ (corvane::lfoPhaseForHostPosition (5000, sr, bad, 0.3), 0.3) << bad;
}
