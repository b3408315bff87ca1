#pragma once

// What the pages ask of the application that is not state: rebuilding the interface after a
// change of language, theme or accent, starting with the desktop session, and the log file.
// The application installs them at start; without it (tests, screenshots) they stay empty and
// the pages do without. Message thread only.

#include <juce_core/juce_core.h>

#include <functional>

namespace vrn::ui
{

struct AppHooks
{
    std::function<void()> rebuildUi;              // posts the rebuild; the calling page goes
    std::function<bool(bool)> setAutostart;       // true when the entry is as asked
    std::function<bool()> isAutostartEnabled;
    std::function<juce::File()> logFile;          // the log being written; none without a logger
};

AppHooks& appHooks();

}  // namespace vrn::ui
