/*
 * Requires that every engine and level row returned by measureNoiseQuality lowers pause noise
 * below -6 dB and keeps the speech within 3 dB. The test is skipped when no rows come back.
 */
#include "tests/support/NoiseQuality.h"

#include <gtest/gtest.h>

namespace vrn
{
namespace
{

TEST(NoiseQuality, BothEnginesLowerNoiseInPausesAndKeepTheSpeech)
{
    const auto rows = test::measureNoiseQuality({10.0});
    if (rows.empty())
        GTEST_SKIP() << "espeak-ng is not installed";
    for (const auto& r : rows)
    {
        SCOPED_TRACE((r.engine == 1 ? "AI engine, level " : "classic engine, level ") + std::to_string(r.level));
        EXPECT_LT(r.pauseNoiseDb, -6.0);
        EXPECT_NEAR(r.speechChangeDb, 0.0, 3.0);
    }
}

}  // namespace
}  // namespace vrn
