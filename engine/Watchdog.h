#pragma once

// The engine's once-a-second rules for its three devices, kept apart from the devices so that
// they can be checked tick by tick:
//   - an input that is configured but not running is tried again on every second such tick
//     (when its name is listed again); one that runs but delivers no callbacks for three ticks,
//     or reports an error, is reopened at once;
//   - a cable that is configured but not running is tried again on every third such tick;
//   - the monitor is not reopened when its device goes, only when it went down together with
//     the sound server (a restart or crash of the server), on every third such tick.
// The counters of those ticks run for the program's lifetime and are never reset.
//
// Threads: message thread.

#include <cstdint>

namespace vrn
{

class Watchdog
{
public:
    // What the engine sees at one tick.
    struct Observation
    {
        bool inputConfigured = false, inputRunning = false, inputFault = false;
        std::uint64_t callbackCount = 0;
        bool cableConfigured = false, cableRunning = false;
        bool monitorConfigured = false, monitorRunning = false;
        bool monitorLostWithServer = false;  // its device stopped because the server went away
    };

    // What the engine does about it.
    struct Actions
    {
        bool retryInput = false;          // reopen the input if its name is listed again
        bool reopenStalledInput = false;  // reopen the input now: stalled or faulted
        bool retryCable = false;          // reopen the cable if its name is listed again
        bool retryMonitor = false;        // reopen the monitor if its name is listed again
    };

    static constexpr int inputRetryEvery = 2;
    static constexpr int cableRetryEvery = 3;
    static constexpr int monitorRetryEvery = 3;
    static constexpr int stallTicksToReopen = 3;

    Actions tick(const Observation& now);

private:
    std::uint64_t lastCount = 0;
    int stallTicks = 0;
    long inputRetryTicks = 0, cableRetryTicks = 0, monitorRetryTicks = 0;
};

}  // namespace vrn
