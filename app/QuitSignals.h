#pragma once

// Quitting as the desktop asks for it. SIGTERM and SIGHUP (log-out, `kill`) write one byte to a
// pipe whose other end, watched by the message loop, calls the quit function on the message
// thread, so the program saves everything on the way out. The handler itself does nothing else.
// When the X server goes away (log-out), Xlib would end the process at once; the display-loss
// function runs first instead, to save what must not be lost without touching X again.

#include <functional>

namespace vrn::quitSignals
{

// Message thread; once per process.
void install(std::function<void()> quit);
void remove();

// For the X display the framework opened (when there is one): called once if the connection to
// the X server breaks; the process ends after it.
void onDisplayLost(std::function<void()> saveEverything);

}  // namespace vrn::quitSignals
