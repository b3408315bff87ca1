// render_bench: varanel-render on long files, as a podcast editor would use it. Writes test
// recordings (a voice-like tone with noise) of 10 and 60 minutes at 48 kHz and 10 minutes at
// 44.1 kHz, renders each with the standard settings and prints the time, the speed against
// real time and the peak memory of the renderer (the kernel's maximum resident size), and the
// cost of converting 44.1 kHz to 48 kHz against rendering at 48 kHz. Given the path of another
// varanel-render (an older build), runs the same cases with it for a side-by-side comparison.
//
//   build/release/bench/render_bench [OTHER_VARANEL_RENDER]

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// A tone gliding between 120 and 240 Hz with its harmonics, in bursts, over a little noise.
juce::File writeRecording(const juce::File& folder, double rate, double minutes)
{
    const auto file = folder.getChildFile(juce::String(minutes, 0) + "min-" + juce::String(rate, 0) + ".wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(file.createOutputStream().release(), rate, 1, 16, {}, 0));
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> noise(-0.003f, 0.003f);
    std::vector<float> block(48000);
    double phase = 0.0;
    const auto total = static_cast<juce::int64>(minutes * 60.0 * rate);
    for (juce::int64 done = 0; done < total;)
    {
        const int n = static_cast<int>(std::min<juce::int64>(static_cast<juce::int64>(block.size()), total - done));
        for (int i = 0; i < n; ++i)
        {
            const double t = static_cast<double>(done + i) / rate;
            const double pitch = 180.0 + 60.0 * std::sin(2.0 * juce::MathConstants<double>::pi * 0.3 * t);
            phase += 2.0 * juce::MathConstants<double>::pi * pitch / rate;
            const bool speaking = std::fmod(t, 3.0) < 2.2;
            const double voice = 0.2 * std::sin(phase) + 0.08 * std::sin(2.0 * phase) + 0.04 * std::sin(3.0 * phase);
            block[static_cast<size_t>(i)] = static_cast<float>(speaking ? voice : 0.0) + noise(random);
        }
        const float* channels[] = {block.data()};
        writer->writeFromFloatArrays(channels, 1, n);
        done += n;
    }
    return file;
}

struct Run
{
    bool ok = false;
    double seconds = 0.0;
    double peakMiB = 0.0;
};

// Runs the renderer as its own process and reads its peak memory from the kernel.
Run render(const juce::String& program, const juce::StringArray& arguments)
{
    std::vector<std::string> words{program.toStdString()};
    for (const auto& a : arguments)
        words.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    std::fflush(stdout);  // the child would print what is still buffered once more
    const double start = juce::Time::getMillisecondCounterHiRes();
    const pid_t child = fork();
    if (child == 0)
    {
        if (freopen("/dev/null", "w", stdout) == nullptr)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return {};
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0,
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

}  // namespace

int main(int argc, char** argv)
{
    const juce::String ours = VARANEL_RENDER_PATH;
    const juce::String other = argc > 1 ? juce::String(argv[1]) : juce::String();
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    folder.createDirectory();

    std::printf("writing the test recordings ...\n");
    std::fflush(stdout);
    const auto ten48 = writeRecording(folder, 48000.0, 10.0);
    const auto sixty48 = writeRecording(folder, 48000.0, 60.0);
    const auto ten44 = writeRecording(folder, 44100.0, 10.0);
    const auto out = folder.getChildFile("out.wav");

    struct Case
    {
        const char* name;
        juce::File input;
        double minutes;
        bool to48k;
    };
    const Case cases[] = {{"10 min, 48 kHz", ten48, 10.0, false},
                          {"60 min, 48 kHz", sixty48, 60.0, false},
                          {"10 min, 44.1 kHz --rate 48000", ten44, 10.0, true}};

    for (const auto& program : {ours, other})
    {
        if (program.isEmpty())
            continue;
        std::printf("\n%s\n%-32s %10s %12s %12s\n", program.toRawUTF8(), "recording (standard settings)", "time s",
                    "x real time", "peak MiB");
        double at48 = 0.0, converted = 0.0;
        for (const auto& c : cases)
        {
            juce::StringArray arguments{"--preset", "Natural Studio"};
            if (c.to48k)
                arguments.addArray(juce::StringArray{"--rate", "48000"});
            arguments.addArray(juce::StringArray{c.input.getFullPathName(), out.getFullPathName()});
            const auto run = render(program, arguments);
            if (!run.ok)
            {
                std::printf("%-32s failed\n", c.name);
                continue;
            }
            std::printf("%-32s %10.2f %12.1f %12.1f\n", c.name, run.seconds, c.minutes * 60.0 / run.seconds, run.peakMiB);
            if (c.minutes == 10.0)
                (c.to48k ? converted : at48) = run.seconds;
        }
        if (at48 > 0.0 && converted > 0.0)
            std::printf("44.1 kHz converted to 48 kHz / rendered at 48 kHz: %.2f x the time\n", converted / at48);
    }
    folder.deleteRecursively();
    return 0;
}
