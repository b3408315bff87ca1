// Turns SIGTERM and SIGHUP into a call of the quit function on the message thread: the handler
// only writes a byte to a self-pipe, and the message loop's callback on the read end empties it
// and quits. All state lives in file-scope globals; install sets them up and remove undoes them.
// An Xlib I/O-error exit handler runs the display-loss function at most once, then ends the
// process.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1  // before the framework's first include
#include "app/QuitSignals.h"

#include "app/X11Display.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vrn::quitSignals
{
namespace
{

// Read end [0] is watched by the message loop, and the handler writes to end [1]. A value of -1
// means not installed.
int pipeEnds[2] = {-1, -1};
std::function<void()> quitFunction;
std::function<void()> displayLostFunction;

void onSignal(int)
{
    // The handler's write may change errno, so it is restored for the code the signal interrupted.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

void drain(int fd)
{
    char buffer[64];
    // Reads until the non-blocking pipe is empty, so several signals that arrive before one wake
    // lead to a single quit call.
    while (::read(fd, buffer, sizeof(buffer)) > 0)
    {
    }
    if (quitFunction)
        quitFunction();
}

void displayLost(Display*, void*)
{
    // Keeps the function from running twice if it re-enters this handler.
    static bool running = false;
    if (!running && displayLostFunction)
    {
        running = true;
        displayLostFunction();
    }
    // Ends at once, without atexit handlers or static destructors.
    std::_Exit(0);
}

}  // namespace

void install(std::function<void()> quit)
{
    quitFunction = std::move(quit);
    // A second install only replaces the quit function.
    if (pipeEnds[0] >= 0)
        return;
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    juce::LinuxEventLoop::registerFdCallback(pipeEnds[0], [](int fd) { drain(fd); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted elsewhere resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

void remove()
{
    if (pipeEnds[0] < 0)
        return;
    // The default actions come back before the pipe closes, so the handler never writes to a
    // closed descriptor.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    juce::LinuxEventLoop::unregisterFdCallback(pipeEnds[0]);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
    quitFunction = nullptr;
}

void onDisplayLost(std::function<void()> saveEverything)
{
    displayLostFunction = std::move(saveEverything);
    if (auto* display = x11Display())
        XSetIOErrorExitHandler(display, displayLost, nullptr);
}

}  // namespace vrn::quitSignals
