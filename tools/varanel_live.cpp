// varanel-live: the live voice chain without a window. Opens the microphone, the virtual cable
// and optionally a monitor device, runs the chain and prints the engine's status once per
// second until Ctrl-C or the given number of seconds.
//
//   varanel-live --input NAME --cable NAME [--monitor NAME] [--preset NAME] [--params FILE.json] [--seconds N]
//   varanel-live --list-presets

#include "engine/AudioEngine.h"
#include "tools/ParamsFile.h"
#include "ui/Translation.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>

namespace
{

constexpr int badInput = 2;
std::atomic<bool> stopRequested{false};

const char* usage = "usage: varanel-live --input NAME --cable NAME [--monitor NAME] [--preset NAME] [--params FILE.json]"
                    " [--seconds N] | --list-presets";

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
    double seconds = 0.0;  // 0: until Ctrl-C
};

juce::String parseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg = juce::CharPointer_UTF8(argv[i]);
        if (arg == "--list-presets")
        {
            options.listPresets = true;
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
        else if (arg == "--seconds")
        {
            options.seconds = value.getDoubleValue();
            if (!value.containsOnly("0123456789.") || options.seconds <= 0.0)
                return "--seconds must be a positive number, not \"" + value + "\"";
        }
        else
            return "unknown option " + arg + " (" + usage + ")";
    }
    if (!options.listPresets && (options.input.isEmpty() || options.cable.isEmpty()))
        return usage;
    return {};
}

juce::String describe(bool running, const juce::String& name, double rate, int block = 0)
{
    if (!running)
        return name.isEmpty() ? "off" : name + " (not running)";
    return name + " " + juce::String(rate, 0) + " Hz" + (block > 0 ? "/" + juce::String(block) : juce::String());
}

}  // namespace

int main(int argc, char** argv)
{
    vrn::setLanguage("en");
    Options options;
    if (const auto error = parseArguments(argc, argv, options); error.isNotEmpty())
        return fail(badInput, error);

    if (options.listPresets)
    {
        std::printf("%s", vrn::presetListing().toRawUTF8());
        return 0;
    }
    vrn::ChainParams params;
    if (const auto error = vrn::loadToolParams(options.preset, options.paramsFile, params); error.isNotEmpty())
        return fail(badInput, error);

    juce::MessageManager::getInstance();
    int status = 0;
    {
        vrn::AudioEngine engine;
        const auto inputs = engine.getInputDeviceNames();
        const auto outputs = engine.getOutputDeviceNames();
        auto unknown = [](const juce::String& what, const juce::String& name, const juce::StringArray& available) {
            return "no " + what + " called \"" + name + "\"; available: "
                   + (available.isEmpty() ? juce::String("none") : "\"" + available.joinIntoString("\", \"") + "\"");
        };
        if (!inputs.contains(options.input))
            return fail(badInput, unknown("input device", options.input, inputs));
        for (const auto* name : {&options.cable, &options.monitor})
            if (name->isNotEmpty() && !outputs.contains(*name))
                return fail(badInput, unknown("output device", *name, outputs));
        if (options.monitor.isNotEmpty() && options.monitor == options.cable)
            return fail(badInput, "the monitor device must not be the cable");

        engine.setParams(params);  // smart controls already applied
        engine.setCableRouting(true);
        engine.setMonitoring(options.monitor.isNotEmpty());
        std::printf("device type: %s\n", engine.getDeviceType().toRawUTF8());
        for (const auto& [role, result] : {std::pair{"input", engine.setInputDevice(options.input)},
                                           std::pair{"cable", engine.setCableDevice(options.cable)},
                                           std::pair{"monitor", engine.setMonitorDevice(options.monitor)}})
            if (result.isNotEmpty())
                std::printf("%s: %s (the watchdog keeps trying)\n", role, vrn::tr(result).toRawUTF8());

        std::signal(SIGINT, [](int) { stopRequested.store(true); });
        std::signal(SIGTERM, [](int) { stopRequested.store(true); });
        const double started = juce::Time::getMillisecondCounterHiRes();
        double nextReport = started + 1000.0;
        while (!stopRequested.load())
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
            const double now = juce::Time::getMillisecondCounterHiRes();
            if (now >= nextReport)
            {
                nextReport += 1000.0;
                const auto s = engine.getStatus();
                std::printf("input: %s | cable: %s | monitor: %s | latency %.1f ms (monitor %.1f) | load %.0f %% | dropouts %d | xruns %d%s%s\n",
                            describe(s.inputRunning, s.inputDeviceName.isNotEmpty() ? s.inputDeviceName : options.input,
                                     s.inputSampleRate, s.inputBufferSize).toRawUTF8(),
                            describe(s.cableRunning, s.cableDeviceName, s.cableSampleRate).toRawUTF8(),
                            describe(s.monitorRunning, s.monitorDeviceName, s.monitorSampleRate).toRawUTF8(),
                            s.latencyMs, s.monitorLatencyMs, 100.0 * s.cpuLoad, s.dropouts, s.xruns,
                            s.inputLost ? " | input lost" : "", s.inputSilent ? " | input silent" : "");
                std::fflush(stdout);
            }
            if (options.seconds > 0.0 && now - started >= options.seconds * 1000.0)
                break;
        }
    }
    juce::MessageManager::deleteInstance();
    return status;
}
