/*
 * Turns each tick's observation into actions, carrying the last callback count and one tick
 * counter per device from call to call.
 */
#include "engine/Watchdog.h"

namespace vrn
{

Watchdog::Actions Watchdog::tick(const Observation& now)
{
    Actions actions;
    if (now.inputConfigured && !now.inputRunning)
    {
        actions.retryInput = ++inputRetryTicks % inputRetryEvery == 0;
    }
    else if (now.inputRunning)
    {
        // A callback count unchanged since the previous tick adds one stall tick, and any new
        // callback resets it, so three silent ticks reopen the input.
        stallTicks = now.callbackCount == lastCount ? stallTicks + 1 : 0;
        if (stallTicks >= stallTicksToReopen || now.inputFault)
        {
            actions.reopenStalledInput = true;
            stallTicks = 0;
        }
    }
    lastCount = now.callbackCount;

    if (now.cableConfigured && !now.cableRunning)
        actions.retryCable = ++cableRetryTicks % cableRetryEvery == 0;
    if (now.monitorConfigured && !now.monitorRunning && now.monitorLostWithServer)
        actions.retryMonitor = ++monitorRetryTicks % monitorRetryEvery == 0;
    return actions;
}

}  // namespace vrn
