#include "engine/Watchdog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrn
{
namespace
{

// The ticks (1-based) on which an action is taken over a run of observations.
template <typename Pick>
std::vector<int> ticksWith(Watchdog& watchdog, const std::vector<Watchdog::Observation>& run, Pick pick)
{
    std::vector<int> ticks;
    for (size_t i = 0; i < run.size(); ++i)
        if (pick(watchdog.tick(run[i])))
            ticks.push_back(static_cast<int>(i) + 1);
    return ticks;
}

Watchdog::Observation missingInput()
{
    Watchdog::Observation o;
    o.inputConfigured = true;
    return o;
}

Watchdog::Observation runningInput(std::uint64_t callbacks)
{
    Watchdog::Observation o;
    o.inputConfigured = o.inputRunning = true;
    o.callbackCount = callbacks;
    return o;
}

TEST(Watchdog, MissingDevicesAreTriedOnTheirOwnCadenceAndTheCountersRunOn)
{
    // The input on every second tick it is missing, the cable on every third; ticks on which
    // the device runs do not count and do not restart the count.
    Watchdog watchdog;
    std::vector<Watchdog::Observation> run;
    for (int i = 1; i <= 9; ++i)
    {
        auto o = i == 4 || i == 5 ? runningInput(static_cast<std::uint64_t>(i)) : missingInput();
        o.cableConfigured = true;
        o.cableRunning = i == 2;
        run.push_back(o);
    }
    std::vector<int> input, cable;
    for (size_t i = 0; i < run.size(); ++i)
    {
        const auto actions = watchdog.tick(run[i]);
        if (actions.retryInput)
            input.push_back(static_cast<int>(i) + 1);
        if (actions.retryCable)
            cable.push_back(static_cast<int>(i) + 1);
    }
    // Input missing on ticks 1 2 3 6 7 8 9 (counted 1..7): tried on counts 2, 4, 6.
    EXPECT_EQ(input, (std::vector<int>{2, 6, 8}));
    // Cable missing on every tick but 2 (counted 1..8): tried on counts 3 and 6.
    EXPECT_EQ(cable, (std::vector<int>{4, 7}));
}

TEST(Watchdog, AnInputWithoutCallbacksIsReopenedOnTheThirdTick)
{
    struct Case
    {
        std::string name;
        std::vector<std::uint64_t> counts;  // the callback counter at each tick of a running input
        std::vector<int> reopened;
    };
    const Case cases[] = {
        {"delivering", {10, 20, 30, 40, 50}, {}},
        {"stalled from the start", {0, 0, 0, 0, 0, 0}, {3, 6}},
        {"stalls after a while", {5, 9, 9, 9, 9}, {5}},
        {"recovers in time", {5, 5, 5, 6, 6, 6}, {}},
    };
    for (const auto& c : cases)
    {
        Watchdog watchdog;
        std::vector<Watchdog::Observation> run;
        for (auto count : c.counts)
            run.push_back(runningInput(count));
        EXPECT_EQ(ticksWith(watchdog, run, [](const Watchdog::Actions& a) { return a.reopenStalledInput; }), c.reopened)
            << c.name;
    }
}

TEST(Watchdog, AFaultReopensTheInputAtOnce)
{
    Watchdog watchdog;
    auto faulted = runningInput(100);
    faulted.inputFault = true;
    EXPECT_FALSE(watchdog.tick(runningInput(50)).reopenStalledInput);
    EXPECT_TRUE(watchdog.tick(faulted).reopenStalledInput);
}

TEST(Watchdog, TheMonitorReturnsOnlyAfterItsServerWentAway)
{
    for (const bool withServer : {false, true})
    {
        Watchdog watchdog;
        std::vector<Watchdog::Observation> run(6);
        for (auto& o : run)
        {
            o.monitorConfigured = true;
            o.monitorLostWithServer = withServer;
        }
        const auto retried = ticksWith(watchdog, run, [](const Watchdog::Actions& a) { return a.retryMonitor; });
        const std::vector<int> expected = withServer ? std::vector<int>{3, 6} : std::vector<int>{};
        EXPECT_EQ(retried, expected) << withServer;
    }
}

TEST(Watchdog, UnconfiguredRolesAreLeftAlone)
{
    Watchdog watchdog;
    for (int i = 0; i < 6; ++i)
    {
        const auto actions = watchdog.tick({});
        EXPECT_FALSE(actions.retryInput || actions.reopenStalledInput || actions.retryCable || actions.retryMonitor);
    }
}

}  // namespace
}  // namespace vrn
