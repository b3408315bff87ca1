// ui_refresh: what the window's refresh costs. The program runs on a private X display with
// its window open on the dashboard, the engine on a private PipeWire server with the microphone
// stand-in (speaking the whole time) and the cable; the bench reads the kernel's CPU counters of the program's threads
// over a stretch of time and prints each thread's share of one core. The message thread
// (the process's first thread) is the one the 41 ms refresh runs on.
//
//   build/release/bench/ui_refresh [SECONDS [PAGE]]   (default 30 seconds on page 0, the dashboard;
//   PAGE is the page's number in the navigation of the studio mode, 0 to 11)

#include "bench/ThreadTimes.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/LiveStack.h"
#include "tests/support/Speech.h"

#include <algorithm>
#include <cstdio>


int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(5.0, juce::String(argv[1]).getDoubleValue()) : 30.0;
    const int page = argc > 2 ? std::clamp(juce::String(argv[2]).getIntValue(), 0, 11) : 0;
    juce::MessageManager::getInstance();

    vrn::test::LiveStack stack;
    if (const auto error = stack.start(); error.isNotEmpty() || !stack.createMicrophone())
    {
        std::fprintf(stderr, "ui_refresh: %s\n", error.isNotEmpty() ? error.toRawUTF8() : "no microphone stand-in");
        return 1;
    }
    const juce::String serverRuntime = std::getenv("XDG_RUNTIME_DIR");

    vrn::test::DesktopSession desktop({true, false, "de_DE.UTF-8"});
    if (const auto error = desktop.start(); error.isNotEmpty())
    {
        std::fprintf(stderr, "ui_refresh: %s\n", error.toRawUTF8());
        return 1;
    }
    // The desktop has its own runtime folder; the program finds the sound server through this.
    setenv("PIPEWIRE_RUNTIME_DIR", serverRuntime.toRawUTF8(), 1);
    desktop.writeSettings({{"deviceType", "PipeWire"},
                           {"inputDevice", "Test Mikrofon"},
                           {"cableDevice", "CABLE Input"},
                           {"autostartDefaultApplied", "1"},
                           {"uiMode", "2"}});

    auto program = desktop.startProgram();
    if (!vrn::test::waitUntil([&] { return desktop.viewableWindow("Varanel Pro").isNotEmpty(); }, 30000))
    {
        std::fprintf(stderr, "ui_refresh: the window did not appear\n");
        return 1;
    }
    // Speech into the microphone for the whole measurement, so that meters, spectrum and tiles move.
    const auto sentences = vrn::test::spokenSentences(48000.0);
    std::vector<float> speech;
    while (static_cast<double>(speech.size()) < (seconds + 15.0) * 48000.0)
        speech.insert(speech.end(), sentences.begin(), sentences.end());
    auto player = stack.playIntoMicrophone(vrn::test::writeStereoWav(stack.folder().getChildFile("speech.wav"), speech));
    juce::Thread::sleep(3000);  // past the start
    // The page's button in the navigation (every page is listed in the studio mode).
    const auto window = desktop.viewableWindow("Varanel Pro");
    desktop.xdotool({"mousemove", "--window", window, "100", juce::String(72 + 44 * page + 21), "click", "1"});
    desktop.xdotool({"mousemove", "--window", window, "1300", "800"});  // out of the way of hover effects
    juce::Thread::sleep(2000);
    const auto picture = juce::File::getCurrentWorkingDirectory().getChildFile("ui_refresh.png");
    desktop.capture(desktop.viewableWindow("Varanel Pro"), picture);

    const auto stretch = vrn::bench::measureStretch(program.id(), seconds);

    std::printf("window open on page %d for %.1f s, engine on the private PipeWire server, speech playing\n", page, stretch.seconds);
    vrn::bench::printShares(program.id(), stretch);
    std::printf("the window as measured: %s\n", picture.getFullPathName().toRawUTF8());
    player.stop();
    program.signal(SIGTERM);
    program.finishedWithin(10000);
    return 0;
}
