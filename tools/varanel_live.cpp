// varanel-live: the live voice chain without a window. Opens the microphone, the virtual cable
// and optionally a monitor device, runs the chain and prints the engine's status once per
// second until Ctrl-C or the given number of seconds.
//
//   varanel-live --input NAME --cable NAME [--monitor NAME] [--preset NAME] [--params FILE.json] [--block N] [--seconds N]
//   varanel-live --list-presets
//   varanel-live --create-cable

#include "engine/AudioEngine.h"
#include "platform/PipeWireConnection.h"
#include "platform/VirtualCable.h"
#include "tools/ParamsFile.h"
#include "translation/Translation.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace
{

// Runs the live voice chain from the command line. The arguments are parsed and checked first;
// --list-presets or --create-cable does its job and ends there. Otherwise the parameters are
// loaded, the device names are checked against what the engine lists, and the engine is started at
// 48 kHz. The JUCE message loop then runs until a signal (noticed through a pipe) or the --seconds
// timer stops it, and StatusLine prints the engine's status on that loop once per second. Exit
// status 1 is a failure at run time; 2 is a bad argument or device.
constexpr int failed = 1;
constexpr int badInput = 2;

// SIGINT and SIGTERM end the run: the handler writes one byte to a pipe that the message loop
// watches, so the loop sleeps until something happens instead of polling a flag.
int stopPipe[2] = {-1, -1};

// Runs inside the signal handler, so it only calls write, which may be called there. The pipe is
// non-blocking, so when the pipe is full the byte is dropped instead of stalling the handler, and
// a byte already waiting still wakes the loop.
void requestStop(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(stopPipe[1], &byte, 1);
}

bool watchStopSignals()
{
    // O_NONBLOCK lets the callback drain the pipe until read finds nothing instead of blocking.
    // O_CLOEXEC keeps the descriptors out of any program this process starts.
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    // Runs on the message thread. It reads every waiting byte, so several signals in a row end the
    // loop once, and then it stops the dispatch loop that main runs.
    juce::LinuxEventLoop::registerFdCallback(stopPipe[0], [](int fd) {
        char bytes[16];
        while (::read(fd, bytes, sizeof(bytes)) > 0)
        {
        }
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });
    // Zero-initialised, so the mask is empty and the flags are 0. The handlers are installed only
    // after the pipe and its callback exist, so a signal never writes to a descriptor of -1.
    struct sigaction action{};
    action.sa_handler = requestStop;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    return true;
}

const char* usage = "usage: varanel-live --input NAME --cable NAME [--monitor NAME] [--preset NAME] [--params FILE.json]"
                    " [--block N] [--seconds N] | --list-presets | --create-cable";

const char* noServer = "no sound server answers: PipeWire is not running (start it with "
                       "\"systemctl --user start pipewire wireplumber\")";

// Prints the message to stderr behind the program's name and hands back the status, so callers can
// write return fail(...).
int fail(int status, const juce::String& message)
{
    std::fprintf(stderr, "varanel-live: %s\n", message.toRawUTF8());
    return status;
}

struct Options
{
    juce::String input, cable, monitor;
    std::optional<juce::String> preset;
    std::optional<juce::File> paramsFile;
    bool listPresets = false;
    bool createCable = false;
    double seconds = 0.0;  // 0: until Ctrl-C
    int block = 256;       // samples per device block at 48 kHz
};

// Fills options from argv and returns an error text, or an empty text when the arguments are
// usable. Every option except the two flags takes the next argument as its value. A trailing
// option with no value gives "… needs a value", and a trailing bare word gives the usage text. A
// repeated option overwrites the earlier value.
juce::String parseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg = juce::CharPointer_UTF8(argv[i]);
        if (arg == "--list-presets" || arg == "--create-cable")
        {
            (arg == "--list-presets" ? options.listPresets : options.createCable) = true;
            continue;
        }
        if (i + 1 >= argc)
            return arg.startsWith("--") ? arg + " needs a value" : juce::String(usage);
        const juce::String value = juce::CharPointer_UTF8(argv[++i]);
        if (arg == "--input")
            options.input = value;
        else if (arg == "--cable")
            options.cable = value;
        else if (arg == "--monitor")
            options.monitor = value;
        else if (arg == "--preset")
            options.preset = value;
        else if (arg == "--params")
            options.paramsFile = juce::File::getCurrentWorkingDirectory().getChildFile(value);
        else if (arg == "--block")
        {
            // getIntValue reads a leading number, so the digit check is what rejects "256x" or
            // "-1". For example, "8" passes the digit check but fails the range of 16 to 8192.
            options.block = value.getIntValue();
            if (!value.containsOnly("0123456789") || options.block < 16 || options.block > 8192)
                return "--block must be a whole number of samples from 16 to 8192, not \"" + value + "\"";
        }
        else if (arg == "--seconds")
        {
            // Only digits and points pass, so a sign or an exponent is refused. "0" and "0.0" pass
            // that test but are refused as not positive.
            options.seconds = value.getDoubleValue();
            if (!value.containsOnly("0123456789.") || options.seconds <= 0.0)
                return "--seconds must be a positive number, not \"" + value + "\"";
        }
        else
            return "unknown option " + arg + " (" + usage + ")";
    }
    // The two flags need no devices. Any other run needs both --input and --cable; the monitor
    // stays optional.
    if (!options.listPresets && !options.createCable && (options.input.isEmpty() || options.cable.isEmpty()))
        return usage;
    // The cable's recording side carries what this program plays: as the input it would feed
    // the processed voice back into the chain.
    if (options.input.containsIgnoreCase("CABLE Output") || vrn::AudioEngine::isCableName(options.input))
        return "\"" + options.input + "\" is the virtual cable, which carries this program's own output; as the "
               "input it would feed the processed voice back into itself. Choose your microphone.";
    return {};
}

// Makes the virtual cable for the running server and for every later start.
int createCable()
{
    // The cable is made through the running PipeWire server, so without a connection there is
    // nothing to do.
    auto connection = vrn::PipeWireConnection::shared();
    if (!connection->connected())
        return fail(failed, noServer);
    // The error text goes through vrn::tr, which main has already set to English.
    const auto result = vrn::cable::create(*connection);
    if (result.error.isNotEmpty())
        return fail(failed, vrn::tr(result.error));
    // Only a newly made cable gets the note about the drop-in file that makes it again at every
    // start.
    if (result.existedAlready)
        std::printf("the virtual cable is there already: \"%s\" and \"%s\"\n", vrn::cable::inputDescription,
                    vrn::cable::outputDescription);
    else
        std::printf("made the virtual cable: play into \"%s\"; programs record \"%s\" as their microphone.\n"
                    "PipeWire makes it again at every start from %s (delete that file to remove it).\n",
                    vrn::cable::inputDescription, vrn::cable::outputDescription,
                    vrn::cable::dropInFile().getFullPathName().toRawUTF8());
    return 0;
}

// Builds one status field. An unnamed stopped device gives "off", a named one gives "name (not
// running)", and a running one gives name and rate, e.g. "Mic 48000 Hz/256" when a block size is
// passed.
juce::String describe(bool running, const juce::String& name, double rate, int block = 0)
{
    if (!running)
        return name.isEmpty() ? "off" : name + " (not running)";
    return name + " " + juce::String(rate, 0) + " Hz" + (block > 0 ? "/" + juce::String(block) : juce::String());
}

// Once a second, the engine's status on one line.
class StatusLine : private juce::Timer
{
public:
    // The timer fires on the message thread, so lines appear only while main's dispatch loop runs.
    // engine and options are held by reference and must outlive this object; in main they do.
    StatusLine(vrn::AudioEngine& e, const Options& o) : engine(e), options(o) { startTimer(1000); }
    ~StatusLine() override { stopTimer(); }

private:
    void timerCallback() override
    {
        const auto s = engine.getStatus();
        // One decimal place. The monitor path's own latency is added only while the monitor runs.
        juce::String latency = juce::String(s.latencyMs, 1) + " ms";
        if (s.monitorRunning)
            latency << " (monitor " << juce::String(s.monitorLatencyMs, 1) << " ms)";
        // The input name falls back to the requested name until the engine reports the opened
        // device's name. cpuLoad is multiplied by 100 to print as a percent.
        std::printf("input: %s | cable: %s | monitor: %s | latency %s | load %.0f %% | dropouts %d | xruns %d%s%s\n",
                    describe(s.inputRunning, s.inputDeviceName.isNotEmpty() ? s.inputDeviceName : options.input,
                             s.inputSampleRate, s.inputBufferSize).toRawUTF8(),
                    describe(s.cableRunning, s.cableDeviceName, s.cableSampleRate).toRawUTF8(),
                    describe(s.monitorRunning, s.monitorDeviceName, s.monitorSampleRate).toRawUTF8(),
                    latency.toRawUTF8(), 100.0 * s.cpuLoad, s.dropouts, s.xruns,
                    s.inputLost ? " | input lost" : "", s.inputSilent ? " | input silent" : "");
        // Flushes so each line shows at once even when stdout is a pipe or a file and would
        // otherwise be buffered.
        std::fflush(stdout);
    }

    vrn::AudioEngine& engine;
    const Options& options;
};

}  // namespace

int main(int argc, char** argv)
{
    // Set before anything is printed, so every message passed through vrn::tr comes out in
    // English.
    vrn::setLanguage("en");
    Options options;
    if (const auto error = parseArguments(argc, argv, options); error.isNotEmpty())
        return fail(badInput, error);

    // Both flags are handled before any parameters are loaded; when both are given, --list-presets
    // wins.
    if (options.listPresets)
    {
        std::printf("%s", vrn::presetListing().toRawUTF8());
        return 0;
    }
    if (options.createCable)
        return createCable();
    vrn::ChainParams params;
    if (const auto error = vrn::loadToolParams(options.preset, options.paramsFile, params); error.isNotEmpty())
        return fail(badInput, error);

    // Creates the message manager before the engine and its timers use it. It is deleted only
    // after the block holding the engine has closed.
    juce::MessageManager::getInstance();
    int status = 0;
    {
        vrn::AudioEngine engine;
        const auto inputs = engine.getInputDeviceNames();
        const auto outputs = engine.getOutputDeviceNames();
        // Tells whether the engine got the PipeWire backend. When it did not and no device is
        // listed either, no sound server answers.
        const bool onPipeWire = engine.getDeviceType() == vrn::PipeWireDeviceType::typeName;
        if (!onPipeWire && inputs.isEmpty() && outputs.isEmpty())
            return fail(badInput, noServer);
        // Builds the message for an unknown name. When PipeWire did not answer it names the
        // backend that did, then lists the available names, and for an output under PipeWire with
        // no cable it points to --create-cable.
        auto unknown = [&](const juce::String& what, const juce::String& name, const juce::StringArray& available) {
            juce::String text = "no " + what + " called \"" + name + "\"; ";
            if (!onPipeWire)
                text << "PipeWire does not answer, and " << engine.getDeviceType() << " lists: ";
            else
                text << "available: ";
            text << (available.isEmpty() ? juce::String("none") : "\"" + available.joinIntoString("\", \"") + "\"");
            if (onPipeWire && what == "output device" && engine.findCableDevice().isEmpty())
                text << " (no virtual cable yet: varanel-live --create-cable makes one)";
            return text;
        };
        if (!inputs.contains(options.input))
            return fail(badInput, unknown("input device", options.input, inputs));
        // The cable and the monitor are checked the same way. An empty monitor name means no
        // monitor and is skipped.
        for (const auto* name : {&options.cable, &options.monitor})
            if (name->isNotEmpty() && !outputs.contains(*name))
                return fail(badInput, unknown("output device", *name, outputs));
        // Only a named monitor is compared, and it is refused when it names the cable's device.
        if (options.monitor.isNotEmpty() && options.monitor == options.cable)
            return fail(badInput, "the monitor device must not be the cable");

        engine.setParams(params);  // smart controls already applied
        // Routing to the cable is always on here. The monitor is switched on only when a monitor
        // device was named.
        engine.setCableRouting(true);
        engine.setMonitoring(options.monitor.isNotEmpty());
        std::printf("device type: %s\n", engine.getDeviceType().toRawUTF8());
        // Sets 48 kHz and the chosen block size before any device is opened.
        engine.setAudioSettings(48000.0, options.block);
        // Each device is opened in turn and a failure is only printed. The run goes on, so the
        // status line may show that device as not running.
        for (const auto& [role, result] : {std::pair{"input", engine.setInputDevice(options.input)},
                                           std::pair{"cable", engine.setCableDevice(options.cable)},
                                           std::pair{"monitor", engine.setMonitorDevice(options.monitor)}})
            if (result.isNotEmpty())
                std::printf("%s: %s (the watchdog keeps trying)\n", role, vrn::tr(result).toRawUTF8());

        // Signals are watched only from here on; a Ctrl-C during setup ends the process with the
        // default action.
        if (!watchStopSignals())
            return fail(failed, "cannot watch for signals");
        StatusLine statusLine(engine, options);
        // --seconds stops the loop by the same route as a signal, after the time rounded to
        // milliseconds: 2.5 s gives 2500 ms.
        if (options.seconds > 0.0)
            juce::Timer::callAfterDelay(juce::roundToInt(options.seconds * 1000.0),
                                        [] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        // Blocks until stopDispatchLoop is called from the pipe callback or the timer. The fd
        // callback is then removed before the status line and the engine are destroyed at the end
        // of the block.
        juce::MessageManager::getInstance()->runDispatchLoop();
        juce::LinuxEventLoop::unregisterFdCallback(stopPipe[0]);
    }
    // Deleted only after the engine and the status line, which ran on it, are gone.
    juce::MessageManager::deleteInstance();
    return status;
}
