// varanel-render: runs the voice chain over a WAV file, as the live program would.
//
//   varanel-render [--preset NAME] [--params FILE.json] [--rate HZ] IN.wav OUT.wav
//   varanel-render --list-presets
//
// Bad input ends with a one-line message on stderr and exit status 2, and writes nothing. The
// output never replaces the input; it is written beside its target and put in place at the end.

#include "dsp/VoiceChain.h"
#include "tools/AudioFile.h"
#include "tools/StreamRender.h"
#include "tools/ParamsFile.h"
#include "translation/Translation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace
{

// Renders a WAV file through the voice chain from the command line. The arguments are parsed into
// Options, the parameters are loaded from a preset or a JSON file, and the file is passed to
// renderFile with a progress callback. Errors end with a one-line message, exit status 2 for bad
// input and 1 for a failed write. On success it prints a summary built from the render report: the
// rates, the active stages, the noise engine that really ran, the levels, the latency and the
// speed against real time.
constexpr int badInput = 2;
constexpr int writeFailed = 1;

struct Options
{
    std::optional<juce::String> preset;
    std::optional<juce::File> paramsFile;
    std::optional<double> rate;
    bool listPresets = false;
    juce::File input, output;
};

int fail(int status, const juce::String& message)
{
    std::fprintf(stderr, "varanel-render: %s\n", message.toRawUTF8());
    return status;
}

const char* usage = "usage: varanel-render [--preset NAME] [--params FILE.json] [--rate HZ] IN.wav OUT.wav"
                    " | --list-presets";

// Returns an error text, or empty when the arguments are complete.
juce::String parseArguments(int argc, char** argv, Options& options)
{
    // An option takes its value from the next argument. Anything not starting with "--" is a file
    // name, and exactly two are needed, input then output. --list-presets alone needs no file
    // names, but once any file name is given both are required.
    juce::StringArray positional;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg = juce::CharPointer_UTF8(argv[i]);
        if (arg == "--list-presets")
        {
            options.listPresets = true;
        }
        else if (arg == "--params" || arg == "--rate" || arg == "--preset")
        {
            if (i + 1 >= argc)
                return arg + " needs a value";
            const juce::String value = juce::CharPointer_UTF8(argv[++i]);
            if (arg == "--preset")
            {
                options.preset = value;
            }
            else if (arg == "--params")
            {
                options.paramsFile = juce::File::getCurrentWorkingDirectory().getChildFile(value);
            }
            else
            {
                // Only digits and points pass, so "44.1k" or "-48000" is refused. The limits 8000
                // and 384000 are themselves allowed.
                const double rate = value.getDoubleValue();
                if (!value.containsOnly("0123456789.") || rate < 8000.0 || rate > 384000.0)
                    return "--rate must be a sample rate between 8000 and 384000 Hz, not \"" + value + "\"";
                options.rate = rate;
            }
        }
        else if (arg.startsWith("--"))
        {
            return "unknown option " + arg + " (" + usage + ")";
        }
        else
        {
            positional.add(arg);
        }
    }
    if (options.listPresets && positional.isEmpty())
        return {};
    if (positional.size() != 2)
        return usage;
    // Relative names are resolved against the working directory, so every message shows a full
    // path.
    options.input = juce::File::getCurrentWorkingDirectory().getChildFile(positional[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile(positional[1]);
    return {};
}

// Lists the stages that are on, in this fixed order, each with its main setting; a high-pass at 80
// gives "high-pass 80 Hz". Noise suppression counts as on for any level above 0 rather than
// through an enabled flag.
juce::String activeStages(const vrn::ChainParams& p)
{
    juce::StringArray on;
    if (p.highPass.enabled)
        on.add("high-pass " + juce::String(p.highPass.freq, 0) + " Hz");
    if (p.hum.enabled)
        on.add("hum " + juce::String(p.hum.baseFreq, 0) + " Hz x" + juce::String(p.hum.harmonics));
    if (p.noise.level > 0)
        on.add("noise suppression");
    if (p.gate.enabled)
        on.add("gate");
    if (p.leveler.enabled)
        on.add("leveller");
    if (p.eq.enabled)
        on.add("equaliser");
    if (p.deEsser.enabled)
        on.add("de-esser");
    if (p.comp.enabled)
        on.add("compressor");
    if (p.enhancer.enabled)
        on.add("enhancer");
    if (p.limiter.enabled)
        on.add("limiter " + juce::String(p.limiter.ceilingDb, 1) + " dBFS");
    return on.joinIntoString(", ");
}

// The noise engine that really runs at this rate and its level, with the level's name as the
// program shows it: "AI, level 2 (Ausgeglichen)".
juce::String noiseSummary(const vrn::ChainParams& p, double rate)
{
    // The level is clamped to 0 … 3 first, so the name table is always indexed in range. Level 0
    // means off whatever engine is set.
    static const char* const levelNames[] = {"Aus", "Leicht", "Ausgeglichen", "Stark"};
    const int level = juce::jlimit(0, 3, p.noise.level);
    if (level == 0)
        return "off";
    // A probe suppressor is prepared at the output rate to find out which engine really runs. When
    // engine 1 was asked for but the probe reports no AI, the text says why.
    vrn::NoiseSuppressor probe;
    probe.prepare(rate);
    probe.setEngine(p.noise.engine);
    juce::String text = juce::String(probe.aiRuns() ? "AI" : "classic") + ", level " + juce::String(level) + " ("
                        + levelNames[level] + ")";
    if (p.noise.engine == 1 && !probe.aiRuns())
        text << " instead of AI, which runs only at 48 kHz (--rate 48000)";
    return text;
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

    if (vrn::isSameFile(options.input, options.output))
        return fail(badInput,
                    options.output.getFullPathName() + ": is the input file; choose another name for the output");

    // Progress on a terminal only: a file or a pipe gets the summary alone.
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    int shownPercent = -1;
    // Called by renderFile now and then. It prints only on a terminal and only when the whole
    // percent changes: 0.424 and 0.428 both give 42, so only one line is printed.
    auto progress = [&](double done) {
        const int percent = static_cast<int>(done * 100.0);
        if (!terminal || percent == shownPercent)
            return;
        shownPercent = percent;
        std::fprintf(stderr, "\rrendering: %3d %%", percent);
        std::fflush(stderr);
    };

    // Times the whole render, reading and writing included, for the real-time factor.
    const auto started = std::chrono::steady_clock::now();
    vrn::RenderReport report;
    const auto error = vrn::renderFile(options.input, options.output, params, options.rate, report, progress);
    // Overwrites the progress line with spaces and returns the cursor, so the summary starts on a
    // clean line. Skipped when nothing was shown.
    if (terminal && shownPercent >= 0)
        std::fprintf(stderr, "\r%20s\r", "");
    // Bad input is reported against the input path and a failed write against the output path,
    // each with its own exit status.
    if (error.kind == vrn::RenderError::Kind::BadInput)
        return fail(badInput, options.input.getFullPathName() + ": " + error.message);
    if (error.kind == vrn::RenderError::Kind::WriteFailed)
        return fail(writeFailed, options.output.getFullPathName() + ": " + error.message);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A warning still ends in success; whatever could be read was rendered.
    if (report.warning.isNotEmpty())
        std::fprintf(stderr, "varanel-render: warning: %s: %s; rendered what is there\n",
                     options.input.getFullPathName().toRawUTF8(), report.warning.toRawUTF8());

    // The output rate comes from the report and can differ from the input rate when --rate was
    // given.
    const double rate = report.outputRate;
    const int latency = report.latencySamples;
    std::printf("input:    %s (%.2f s at %.0f Hz)\n", options.input.getFullPathName().toRawUTF8(), report.seconds,
                report.inputRate);
    std::printf("output:   %s (mono, 24 bit, %.0f Hz)\n", options.output.getFullPathName().toRawUTF8(), rate);
    std::printf("stages:   %s\n", activeStages(params).toRawUTF8());
    std::printf("noise suppression: %s\n", noiseSummary(params, rate).toRawUTF8());
    std::printf("levels:   input peak %.1f dBFS, RMS %.1f dBFS; output peak %.1f dBFS, RMS %.1f dBFS\n",
                report.input.peakDb, report.input.rmsDb, report.output.peakDb, report.output.rmsDb);
    // Converts samples to milliseconds: 480 samples at 48000 Hz gives 10.00 ms.
    std::printf("latency:  %d samples (%.2f ms), compensated in the file\n", latency, 1000.0 * latency / rate);
    // The real-time factor is the recording's length over the wall time; a wall time of zero
    // prints 0 instead of dividing.
    std::printf("time:     %.3f s (%.0f x real time)\n", seconds, seconds > 0.0 ? report.seconds / seconds : 0.0);
    return 0;
}
