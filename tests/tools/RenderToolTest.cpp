/*
 * Runs the varanel-render program as a child process on WAV and parameter files in a temporary
 * folder, then checks its exit status, what it prints and the file it writes. Exact results are
 * checked against VoiceChain::renderOffline on the same input averaged to mono. Error cases check
 * that status 2 comes with a single line starting "varanel-render: " and that the folder is left
 * unchanged. RenderToolPresets points HOME at the test folder so that the child finds user presets
 * there.
 */
#include "dsp/ParamJson.h"
#include "dsp/SmartControls.h"
#include "dsp/VoiceChain.h"
#include "state/Presets.h"
#include "tests/dsp/ChainTestParams.h"
#include "tests/support/Signals.h"
#include "tests/support/TempFolder.h"
#include "tools/AudioFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace vrn
{
namespace
{

// Exit code -1 with "could not start" when the process could not be launched.
struct RunResult
{
    int exitCode;
    juce::String output;
};

// Runs varanel-render with the given arguments and collects what it printed.
RunResult render(const juce::StringArray& arguments)
{
    // The arguments follow the program path unchanged.
    juce::StringArray command{VARANEL_RENDER_PATH};
    command.addArray(arguments);
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {-1, "could not start"};
    // Reads stdout and stderr together, then waits at most 60 s for the exit code.
    const juce::String output = process.readAllProcessOutput();
    process.waitForProcessToFinish(60000);
    return {static_cast<int>(process.getExitCode()), output};
}

class RenderTool : public testing::Test
{
protected:
    // Gives a unique path that does not exist yet; SetUp makes a folder there and TearDown deletes
    // it with everything in it.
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
            // The right channel is silent and the left carries twice the tone, so averaging the
            // two gives back the 440 Hz tone at 0.3 amplitude; a length of 0 writes a WAV with no
            // samples.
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

    juce::File writeParams(const char* name, const ChainParams& p)
    {
        const auto file = folder.getChildFile(name);
        // The file holds paramsToJson of p, the form the tool reads with --params.
        EXPECT_TRUE(file.replaceWithText(juce::JSON::toString(paramsToJson(p))));
        return file;
    }

    juce::MemoryBlock bytes(const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData(data);
        return data;
    }
};

TEST_F(RenderTool, ProcessesAStereoFileIntoAMonoTwentyFourBitFileOfTheSameLength)
{
    // One second at 44.1 kHz, with no --params and no --rate.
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
    // The same length as the input, so the tool's latency neither lengthens nor shifts the file.
    EXPECT_EQ(reader->lengthInSamples, 44100);
}

// The renderer works piece by piece; the file it writes is byte for byte the one a render of
// the whole recording at once gives, with every stage on (also the network, at 48 kHz), for a
// length that is a multiple of neither the chain's blocks nor the reader's.
TEST_F(RenderTool, RendersPieceByPieceExactlyAsTheWholeRecordingAtOnce)
{
    // standardParams turns on every stage.
    const auto params = standardParams();
    const auto paramsFile = writeParams("standard.json", params);
    // 100003 samples.
    const auto in = writeStereoWav("voice.wav", 48000.0, 100003);
    const auto out = folder.getChildFile("streamed.wav");
    const auto result = render({"--params", paramsFile.getFullPathName(), in.getFullPathName(), out.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;

    MonoAudio original;
    // The expected output starts from the input as the tool sees it, averaged to mono.
    ASSERT_EQ(readMonoWav(in, original), "");
    const MonoAudio whole{VoiceChain::renderOffline(params, original.samples, 48000.0), 48000.0, {}};
    const auto expected = folder.getChildFile("whole.wav");
    // Written with writeMonoWav24, so the header and the 24-bit rounding must match as well.
    ASSERT_EQ(writeMonoWav24(expected, whole), "");
    EXPECT_TRUE(bytes(out) == bytes(expected));
}

TEST_F(RenderTool, AppliesTheParameterFileAndAveragesChannels)
{
    ChainParams p = test::allStagesOff();
    // -6.0206 dB is a factor of 0.5.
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
    // Half of the tone's 0.3.
    EXPECT_NEAR(test::amplitudeAt(processed.samples, 440.0, 48000.0, 0), 0.15, 1e-3);
}

TEST_F(RenderTool, ResamplesToTheRequestedRateKeepingDurationAndTiming)
{
    ChainParams p = test::allStagesOff();
    const auto params = folder.getChildFile("off.json");
    ASSERT_TRUE(params.replaceWithText(juce::JSON::toString(paramsToJson(p))));
    // 44100 samples at 44.1 kHz is 1 s, which must come out as 48000 samples at 48 kHz.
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
    // The first and last 1000 samples are left out, where the resampler's edges differ from an
    // endless sine.
    for (size_t i = 1000; i < 47000; ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(processed.samples[i] - reference[i])));
    EXPECT_LT(worst, 0.01);
}

TEST_F(RenderTool, BadInputEndsWithOneEnglishLineAndStatusTwoAndWritesNothing)
{
    const auto wav = writeStereoWav("voice.wav", 48000.0, 480);
    // A WAV with a header and no samples.
    const auto empty = writeStereoWav("empty.wav", 48000.0, 0);
    const auto text = folder.getChildFile("notes.wav");
    ASSERT_TRUE(text.replaceWithText("this is not audio"));
    const auto broken = folder.getChildFile("broken.json");
    // JSON cut off after a key.
    ASSERT_TRUE(broken.replaceWithText("{\"gate.thresholdDb\": "));
    const auto wrongType = folder.getChildFile("wrong.json");
    // A string where a number is wanted.
    ASSERT_TRUE(wrongType.replaceWithText(R"({"comp.ratio": "high"})"));
    const auto array = folder.getChildFile("array.json");
    ASSERT_TRUE(array.replaceWithText("[1, 2]"));
    const auto out = folder.getChildFile("out.wav");

    struct Case
    {
        juce::StringArray arguments;
        const char* says;
    };
    const Case cases[] = {
        {{folder.getChildFile("missing.wav").getFullPathName(), out.getFullPathName()}, "file not found"},
        {{text.getFullPathName(), out.getFullPathName()}, "not a WAV file"},
        {{empty.getFullPathName(), out.getFullPathName()}, "the recording is empty"},
        {{"--params", folder.getChildFile("missing.json").getFullPathName(), wav.getFullPathName(),
          out.getFullPathName()},
         "file not found"},
        {{"--params", broken.getFullPathName(), wav.getFullPathName(), out.getFullPathName()},
         "The parameters are not valid JSON: "},
        {{"--params", wrongType.getFullPathName(), wav.getFullPathName(), out.getFullPathName()},
         "The parameter \"comp.ratio\" is not a number."},
        {{"--params", array.getFullPathName(), wav.getFullPathName(), out.getFullPathName()},
         "The parameters are not a JSON object."},
        {{"--rate", "fast", wav.getFullPathName(), out.getFullPathName()}, "--rate must be"},
        {{"--rate", "100", wav.getFullPathName(), out.getFullPathName()}, "--rate must be"},
        {{"--loud", wav.getFullPathName(), out.getFullPathName()}, "unknown option"},
        {{wav.getFullPathName()}, "usage:"},
    };
    // Once without an output file, once with an earlier render in its place.
    for (const bool earlier : {false, true})
    {
        // The second pass puts a file at the output path first. The listing is taken after that
        // and must stay the same, so a failed run neither removes that file nor leaves a new file
        // beside it.
        if (earlier)
        {
            ASSERT_TRUE(out.replaceWithText("an earlier render"));
        }
        const auto filesBefore = test::fileNames(folder);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.arguments.joinIntoString(" "));
            const auto result = render(c.arguments);
            EXPECT_EQ(result.exitCode, 2);
            // Once trailing whitespace is cut, no newline may remain, so the output is exactly one
            // line.
            EXPECT_EQ(result.output.trimEnd().indexOfChar('\n'), -1) << result.output;
            EXPECT_TRUE(result.output.startsWith("varanel-render: ")) << result.output;
            EXPECT_TRUE(result.output.contains(c.says)) << result.output;
            EXPECT_EQ(test::fileNames(folder), filesBefore);
            if (earlier)
            {
                EXPECT_EQ(out.loadFileAsString(), "an earlier render");
            }
        }
    }
}

TEST_F(RenderTool, NeverWritesOverItsInputWhateverPathNamesIt)
{
    const auto in = writeStereoWav("voice.wav", 48000.0, 4800);
    const auto original = bytes(in);
    ASSERT_TRUE(folder.getChildFile("sub").createDirectory());
    const auto path = [&](const char* name) { return folder.getChildFile(name).getFullPathName().toStdString(); };
    // A symbolic link and a hard link add two more names for the input, besides the paths through
    // .. and .; the text of each of these paths differs from the input's path.
    ASSERT_EQ(symlink(path("voice.wav").c_str(), path("link.wav").c_str()), 0);
    ASSERT_EQ(link(path("voice.wav").c_str(), path("hard.wav").c_str()), 0);
    const auto filesBefore = test::fileNames(folder);

    const juce::String outputs[] = {
        in.getFullPathName(),
        folder.getFullPathName() + "/sub/../voice.wav",
        folder.getFullPathName() + "/./voice.wav",
        folder.getChildFile("link.wav").getFullPathName(),
        folder.getChildFile("hard.wav").getFullPathName(),
    };
    for (const auto& output : outputs)
    {
        SCOPED_TRACE(output);
        const auto result = render({in.getFullPathName(), output});
        // Status 2, as for other bad input, and the input's bytes and the folder listing must be
        // unchanged.
        EXPECT_EQ(result.exitCode, 2) << result.output;
        EXPECT_TRUE(result.output.startsWith("varanel-render: ")) << result.output;
        EXPECT_EQ(result.output.trimEnd().indexOfChar('\n'), -1) << result.output;
        EXPECT_EQ(bytes(in), original);
        EXPECT_EQ(test::fileNames(folder), filesBefore);
    }
}

TEST_F(RenderTool, AnOutputThatCannotBeReplacedFailsAndLeavesNoTemporaryBehind)
{
    const auto in = writeStereoWav("voice.wav", 48000.0, 4800);
    const auto out = folder.getChildFile("taken.wav");  // a folder with a file in it
    // A folder with a file in it cannot be replaced by a file.
    ASSERT_TRUE(out.getChildFile("inside.txt").create());
    const auto filesBefore = test::fileNames(folder);
    const auto result = render({in.getFullPathName(), out.getFullPathName()});
    // Status 1 here, where bad arguments give 2. The listing must match, so no temporary file is
    // left behind, and the folder's content must survive.
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_EQ(test::fileNames(folder), filesBefore);
    EXPECT_TRUE(out.getChildFile("inside.txt").existsAsFile());
}

TEST_F(RenderTool, AFileCutShortIsRenderedAsFarAsItGoesAndSaysSo)
{
    const auto params = writeParams("off.json", test::allStagesOff());
    const auto whole = writeStereoWav("whole.wav", 48000.0, 48000);
    MonoAudio original;
    ASSERT_EQ(readMonoWav(whole, original), "");
    const auto full = bytes(whole);
    const size_t frameBytes = 2 * 4;  // two 32-bit channels
    // This works because the data chunk comes last: every byte before the 48000 frames is header.
    const size_t header = full.getSize() - 48000 * frameBytes;  // the data chunk comes last

    // Cut in the middle of a frame, halfway through the data: 24000 whole frames remain.
    const auto cut = folder.getChildFile("cut.wav");
    // Ends 3 bytes into frame 24000, and that incomplete frame is dropped.
    ASSERT_TRUE(cut.replaceWithData(full.getData(), header + 24000 * frameBytes + 3));
    const auto out = folder.getChildFile("out.wav");
    const auto result = render({"--params", params.getFullPathName(), cut.getFullPathName(), out.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(result.output.contains("file is cut short: 0.50 of 1.00 s")) << result.output;
    EXPECT_TRUE(result.output.contains("(0.50 s at 48000 Hz)")) << result.output;
    MonoAudio processed;
    ASSERT_EQ(readMonoWav(out, processed), "");
    ASSERT_EQ(processed.samples.size(), 24000u);
    for (size_t i = 0; i < processed.samples.size(); ++i)
        ASSERT_NEAR(processed.samples[i], original.samples[i], 2e-6f) << i;

    // Nothing but the header: nothing to render.
    ASSERT_TRUE(cut.replaceWithData(full.getData(), header + frameBytes - 1));
    const auto none = render({cut.getFullPathName(), out.getFullPathName()});
    EXPECT_EQ(none.exitCode, 2) << none.output;
    EXPECT_TRUE(none.output.contains("no audio data")) << none.output;
}

TEST_F(RenderTool, SmartControlsChangeTheFileExactlyAsTheLiveChainHearsThem)
{
    const auto in = writeStereoWav("voice.wav", 48000.0, 9600);
    MonoAudio original;
    ASSERT_EQ(readMonoWav(in, original), "");

    ChainParams neutral = test::allStagesOff();
    ChainParams moved = neutral;
    moved.macros.output = 20.0f;   // 6 dB quieter
    moved.macros.noise = 100.0f;   // noise suppression from off to "Ausgeglichen"
    moved.macros.warmth = 80.0f;
    const auto out = folder.getChildFile("out.wav");
    MonoAudio plain, shaped;
    // The neutral render comes first, as the level reference.
    ASSERT_EQ(render({"--params", writeParams("neutral.json", neutral).getFullPathName(), in.getFullPathName(),
                      out.getFullPathName()}).exitCode, 0);
    ASSERT_EQ(readMonoWav(out, plain), "");
    const auto result = render({"--params", writeParams("moved.json", moved).getFullPathName(), in.getFullPathName(),
                                out.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    ASSERT_EQ(readMonoWav(out, shaped), "");

    // 0.6 lies a little above the 0.5 that 6 dB less would give.
    EXPECT_LT(test::rms(shaped.samples), 0.6 * test::rms(plain.samples));
    // The expected output is the chain rendering the parameters with the macros applied, so the
    // tool must apply the macros the same way.
    const auto live = VoiceChain::renderOffline(applyMacros(moved, macroPositions(moved)), original.samples, 48000.0);
    ASSERT_EQ(shaped.samples.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i)
        ASSERT_NEAR(shaped.samples[i], live[i], 1e-6f) << i;
    EXPECT_TRUE(result.output.contains("noise suppression: AI, level 2 (Ausgeglichen)")) << result.output;
}

TEST_F(RenderTool, TheSummaryNamesTheNoiseEngineThatRanAndItsLevel)
{
    struct Case
    {
        double rate;
        const char* params;
        const char* line;
    };
    // A trailing newline in an expected line means nothing may follow it on that line; the 44.1
    // kHz case checks the text that names the fallback.
    const Case cases[] = {
        {48000.0, "{}", "noise suppression: AI, level 2 (Ausgeglichen)\n"},
        {44100.0, "{}", "noise suppression: classic, level 2 (Ausgeglichen) instead of AI, which runs only at 48 kHz"},
        {48000.0, R"({"noise.engine": 0, "noise.level": 1})", "noise suppression: classic, level 1 (Leicht)\n"},
        {48000.0, R"({"macros.noise": 100})", "noise suppression: AI, level 3 (Stark)\n"},
        {48000.0, R"({"noise.level": 0})", "noise suppression: off\n"},
    };
    const auto params = folder.getChildFile("p.json");
    const auto out = folder.getChildFile("out.wav");
    int number = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.params);
        ASSERT_TRUE(params.replaceWithText(c.params));
        // Each case gets a fresh file name and its own rate.
        const auto in = writeStereoWav(("voice" + juce::String(++number) + ".wav").toRawUTF8(), c.rate, 4800);
        const auto result = render({"--params", params.getFullPathName(), in.getFullPathName(), out.getFullPathName()});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_TRUE(result.output.contains(c.line)) << result.output;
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
    // Child processes inherit the environment, so setting HOME here moves where the tool looks for
    // user presets.
    void SetUp() override
    {
        RenderTool::SetUp();
        if (const char* old = std::getenv("HOME"))
            previous = old;
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
        presets = folder.getChildFile(".config/Varanel Pro/Presets");
        // TearDown restores the old HOME from previous, or unsets HOME when it was not set.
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
    // Empty when HOME was not set.
    std::optional<std::string> previous;
    juce::File presets;
};

TEST_F(RenderToolPresets, RendersPresetsChosenByNameAndListsThem)
{
    ChainParams quiet = test::allStagesOff();
    quiet.output.gainDb = -6.0206f;
    // The user preset halves the level.
    ASSERT_TRUE(writePresetFile(presets.getChildFile("Leise.vrnpreset"), presetObject("Leise", "halb so laut", quiet)));

    // The listing must show each of the names and identifiers checked below, the user preset, and
    // a description text.
    const auto list = render({"--list-presets"});
    ASSERT_EQ(list.exitCode, 0) << list.output;
    for (const char* expected :
         {"natural-studio", "Gaming Pro", "custom-studio", "Leise", "Clear, balanced and natural."})
        EXPECT_TRUE(list.output.contains(expected)) << list.output;

    const auto in = writeStereoWav("voice.wav", 48000.0, 9600);
    MonoAudio original, processed;
    ASSERT_EQ(readMonoWav(in, original), "");
    const auto out = folder.getChildFile("out.wav");

    // A user preset by its name (any case), and a parameter file read over it.
    ASSERT_EQ(render({"--preset", "leise", in.getFullPathName(), out.getFullPathName()}).exitCode, 0);
    ASSERT_EQ(readMonoWav(out, processed), "");
    // The lowercase "leise" found "Leise" and halved the RMS.
    EXPECT_NEAR(test::rms(processed.samples), 0.5 * test::rms(original.samples), 1e-4);
    const auto moreQuiet = folder.getChildFile("quarter.json");
    // -12.0412 dB is a quarter; given with --params after --preset, it replaces the preset's gain.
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
    // findPreset with the user folder also resolves "quiet-room", so the expected output uses the
    // preset the tool should have chosen.
    ASSERT_TRUE(findPreset(presets, "quiet-room", quietRoom));
    const auto expected = VoiceChain::renderOffline(quietRoom.params, original.samples, 48000.0);
    ASSERT_EQ(processed.samples.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(processed.samples[i], expected[i], 1e-6f) << i;

    // An unknown name ends with status 2 and names the preset.
    const auto unknown = render({"--preset", "nope", in.getFullPathName(), out.getFullPathName()});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.output.contains("no preset called \"nope\"")) << unknown.output;
}

}  // namespace
}  // namespace vrn
