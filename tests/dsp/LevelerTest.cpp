#include "dsp/Leveler.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace vrn
{
namespace
{

constexpr double rate = 48000.0;

// Amplitude of a sine whose mean power is the given level.
float sineAtPowerDb(double db)
{
    return static_cast<float>(std::sqrt(2.0) * std::pow(10.0, db / 20.0));
}

class LevelerRun
{
public:
    LevelerRun()
    {
        leveler.setParams({true, -20.0f, 9.0f});
        leveler.prepare(rate);
    }

    // Runs a tone at a power level for some seconds, with or without voice; returns the gain.
    float run(double powerDb, double seconds, bool voice)
    {
        const auto x = test::sine(1000.0, rate, seconds, sineAtPowerDb(powerDb));
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float y = leveler.process(x[i], voice);
            lastRatio = x[i] != 0.0f ? y / x[i] : lastRatio;
        }
        return leveler.gainDb();
    }

    Leveler leveler;
    float lastRatio = 1.0f;
};

TEST(Leveler, RisesThreeDbPerSecondUpToTheLimit)
{
    LevelerRun r;
    EXPECT_NEAR(r.run(-35.0, 1.0, true), 3.0f, 0.01f);
    EXPECT_NEAR(r.run(-35.0, 1.0, true), 6.0f, 0.01f);
    EXPECT_NEAR(r.run(-35.0, 2.0, true), 9.0f, 1e-5f);  // the target +15 dB is limited to +9
    EXPECT_NEAR(test::toDb(r.lastRatio), 9.0, 0.01);
}

TEST(Leveler, HoldsDuringPausesAndFallsSixDbPerSecond)
{
    LevelerRun r;
    r.run(-35.0, 3.0, true);
    EXPECT_NEAR(r.run(-60.0, 1.0, false), 9.0f, 1e-5f);  // no voice: the gain holds
    EXPECT_NEAR(r.run(-5.0, 1.0, true), 3.0f, 0.05f);    // target -15 dB, limited to -9
    EXPECT_NEAR(r.run(-5.0, 3.0, true), -9.0f, 1e-5f);
}

TEST(Leveler, SettlesOnTheTargetWithinItsRange)
{
    LevelerRun r;
    EXPECT_NEAR(r.run(-25.0, 4.0, true), 5.0f, 0.05f);
}

TEST(Leveler, DisabledPassesUnchanged)
{
    Leveler leveler;
    leveler.setParams({false, -20.0f, 9.0f});
    leveler.prepare(rate);
    for (float x : test::sine(200.0, rate, 0.1, 0.01))
        ASSERT_EQ(leveler.process(x, true), x);
    EXPECT_EQ(leveler.gainDb(), 0.0f);
}

}  // namespace
}  // namespace vrn
