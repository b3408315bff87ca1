/*
 * Returns the single function-local AppHooks, created on first call.
 */
#include "ui/AppHooks.h"

namespace vrn::ui
{

AppHooks& appHooks()
{
    static AppHooks hooks;
    return hooks;
}

}  // namespace vrn::ui
