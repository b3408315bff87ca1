#include "dsp/ParamJson.h"
#include "dsp/VoiceChain.h"
#include "state/Presets.h"
#include "tests/dsp/ChainTestParams.h"
#include "tests/support/Signals.h"
#include "tools/AudioFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace vrn
{
namespace
{

struct RunResult
{
    int exitCode;
    juce::String output;
};

// Runs varanel-render with the given arguments and collects what it printed.
RunResult render(const juce::StringArray& arguments)
{
    juce::StringArray command{VARANEL_RENDER_PATH};
    command.addArray(arguments);
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {-1, "could not start"};
    const juce::String output = process.readAllProcessOutput();
    process.waitForProcessToFinish(60000);
    return {static_cast<int>(process.getExitCode()), output};
}

class RenderTool : public testing::Test
{
protected:
    juce::TemporaryFile folderName;
    juce::File folder;

    void SetUp() override
    {
        folder = folderName.getFile();
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeStereoWav(const char* name, double rate, size_t length)
    {
        // Left and right carry opposite halves of a tone, so only averaging gives the tone back.
        const auto tone = test::sine(440.0, rate, static_cast<double>(length) / rate, 0.3);
        juce::AudioBuffer<float> buffer(2, static_cast<int>(length));
        for (size_t i = 0; i < length; ++i)
        {
            buffer.setSample(0, static_cast<int>(i), 2.0f * tone[i]);
            buffer.setSample(1, static_cast<int>(i), 0.0f);
        }
        const juce::File file = folder.getChildFile(name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(file.createOutputStream().release(), rate, 2, 32, {}, 0));
        writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
        return file;
    }
};

TEST_F(RenderTool, ProcessesAStereoFileIntoAMonoTwentyFourBitFileOfTheSameLength)
{
    const auto in = writeStereoWav("voice.wav", 44100.0, 44100);
    const auto out = folder.getChildFile("processed.wav");
    const auto result = render({in.getFullPathName(), out.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(result.output.contains("latency:")) << result.output;
    EXPECT_TRUE(result.output.contains("time:")) << result.output;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(out.createInputStream().release(), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 1u);
    EXPECT_EQ(reader->bitsPerSample, 24u);
    EXPECT_EQ(reader->sampleRate, 44100.0);
    EXPECT_EQ(reader->lengthInSamples, 44100);
}

TEST_F(RenderTool, AppliesTheParameterFileAndAveragesChannels)
{
    ChainParams p = test::allStagesOff();
    p.output.gainDb = -6.0206f;  // one half
    const auto params = folder.getChildFile("half.json");
    ASSERT_TRUE(params.replaceWithText(juce::JSON::toString(paramsToJson(p))));
    const auto in = writeStereoWav("voice.wav", 48000.0, 4800);
    const auto out = folder.getChildFile("half.wav");
    const auto result = render({"--params", params.getFullPathName(), in.getFullPathName(), out.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;

    MonoAudio original, processed;
    ASSERT_EQ(readMonoWav(in, original), "");
    ASSERT_EQ(readMonoWav(out, processed), "");
    ASSERT_EQ(processed.samples.size(), original.samples.size());
    for (size_t i = 0; i < original.samples.size(); ++i)
        ASSERT_NEAR(processed.samples[i], 0.5f * original.samples[i], 2e-6f) << i;
    EXPECT_NEAR(test::amplitudeAt(processed.samples, 440.0, 48000.0, 0), 0.15, 1e-3);
}

TEST_F(RenderTool, ResamplesToTheRequestedRateKeepingDurationAndTiming)
{
    ChainParams p = test::allStagesOff();
    const auto params = folder.getChildFile("off.json");
    ASSERT_TRUE(params.replaceWithText(juce::JSON::toString(paramsToJson(p))));
    const auto in = writeStereoWav("voice.wav", 44100.0, 44100);
    const auto out = folder.getChildFile("48k.wav");
    const auto result = render({"--rate", "48000", "--params", params.getFullPathName(), in.getFullPathName(),
                                out.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;

    MonoAudio processed;
    ASSERT_EQ(readMonoWav(out, processed), "");
    EXPECT_EQ(processed.sampleRate, 48000.0);
    EXPECT_EQ(processed.samples.size(), 48000u);
    // The tone keeps its frequency, level and phase: compare with a 440 Hz sine made at 48 kHz.
    const auto reference = test::sine(440.0, 48000.0, 1.0, 0.3);
    double worst = 0.0;
    for (size_t i = 1000; i < 47000; ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(processed.samples[i] - reference[i])));
    EXPECT_LT(worst, 0.01);
}

TEST_F(RenderTool, BadInputEndsWithOneLineAndStatusTwoAndWritesNothing)
{
    const auto wav = writeStereoWav("voice.wav", 48000.0, 480);
    const auto text = folder.getChildFile("notes.wav");
    ASSERT_TRUE(text.replaceWithText("this is not audio"));
    const auto broken = folder.getChildFile("broken.json");
    ASSERT_TRUE(broken.replaceWithText("{\"gate.thresholdDb\": "));
    const auto wrongType = folder.getChildFile("wrong.json");
    ASSERT_TRUE(wrongType.replaceWithText(R"({"comp.ratio": "high"})"));
    const auto out = folder.getChildFile("out.wav");

    const juce::StringArray cases[] = {
        {folder.getChildFile("missing.wav").getFullPathName(), out.getFullPathName()},
        {text.getFullPathName(), out.getFullPathName()},
        {"--params", folder.getChildFile("missing.json").getFullPathName(), wav.getFullPathName(), out.getFullPathName()},
        {"--params", broken.getFullPathName(), wav.getFullPathName(), out.getFullPathName()},
        {"--params", wrongType.getFullPathName(), wav.getFullPathName(), out.getFullPathName()},
        {"--rate", "fast", wav.getFullPathName(), out.getFullPathName()},
        {"--rate", "100", wav.getFullPathName(), out.getFullPathName()},
        {"--loud", wav.getFullPathName(), out.getFullPathName()},
        {wav.getFullPathName()},
    };
    for (const auto& arguments : cases)
    {
        const auto result = render(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.joinIntoString(" ");
        EXPECT_EQ(result.output.trimEnd().indexOfChar('\n'), -1) << result.output;
        EXPECT_TRUE(result.output.startsWith("varanel-render: ")) << result.output;
        EXPECT_FALSE(out.exists()) << arguments.joinIntoString(" ");
    }
}

}  // namespace
}  // namespace vrn

namespace vrn
{
namespace
{

// The tools find user presets in the user's configuration folder (~/.config); the test points
// the home folder of the child processes it starts at its own folder.
class RenderToolPresets : public RenderTool
{
protected:
    void SetUp() override
    {
        RenderTool::SetUp();
        if (const char* old = std::getenv("HOME"))
            previous = old;
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
        presets = folder.getChildFile(".config/Varanel Pro/Presets");
        ASSERT_TRUE(presets.createDirectory());  // creates the parents too
    }
    void TearDown() override
    {
        if (previous)
            setenv("HOME", previous->c_str(), 1);
        else
            unsetenv("HOME");
        RenderTool::TearDown();
    }
    std::optional<std::string> previous;
    juce::File presets;
};

TEST_F(RenderToolPresets, RendersPresetsChosenByNameAndListsThem)
{
    ChainParams quiet = test::allStagesOff();
    quiet.output.gainDb = -6.0206f;
    ASSERT_TRUE(writePresetFile(presets.getChildFile("Leise.vrnpreset"), presetObject("Leise", "halb so laut", quiet)));

    const auto list = render({"--list-presets"});
    ASSERT_EQ(list.exitCode, 0) << list.output;
    for (const char* expected : {"natural-studio", "Gaming Pro", "custom-studio", "Leise"})
        EXPECT_TRUE(list.output.contains(expected)) << list.output;

    const auto in = writeStereoWav("voice.wav", 48000.0, 9600);
    MonoAudio original, processed;
    ASSERT_EQ(readMonoWav(in, original), "");
    const auto out = folder.getChildFile("out.wav");

    // A user preset by its name (any case), and a parameter file read over it.
    ASSERT_EQ(render({"--preset", "leise", in.getFullPathName(), out.getFullPathName()}).exitCode, 0);
    ASSERT_EQ(readMonoWav(out, processed), "");
    EXPECT_NEAR(test::rms(processed.samples), 0.5 * test::rms(original.samples), 1e-4);
    const auto moreQuiet = folder.getChildFile("quarter.json");
    ASSERT_TRUE(moreQuiet.replaceWithText(R"({"output.gainDb": -12.0412})"));
    ASSERT_EQ(render({"--preset", "Leise", "--params", moreQuiet.getFullPathName(), in.getFullPathName(),
                      out.getFullPathName()}).exitCode, 0);
    ASSERT_EQ(readMonoWav(out, processed), "");
    EXPECT_NEAR(test::rms(processed.samples), 0.25 * test::rms(original.samples), 1e-4);

    // A factory preset by its identifier renders as the chain renders that preset.
    const auto result = render({"--preset", "quiet-room", in.getFullPathName(), out.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    ASSERT_EQ(readMonoWav(out, processed), "");
    Preset quietRoom;
    ASSERT_TRUE(findPreset(presets, "quiet-room", quietRoom));
    const auto expected = VoiceChain::renderOffline(quietRoom.params, original.samples, 48000.0);
    ASSERT_EQ(processed.samples.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(processed.samples[i], expected[i], 1e-6f) << i;

    const auto unknown = render({"--preset", "nope", in.getFullPathName(), out.getFullPathName()});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.output.contains("no preset called \"nope\"")) << unknown.output;
}

}  // namespace
}  // namespace vrn
