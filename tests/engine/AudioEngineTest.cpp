#include "engine/AudioEngine.h"
#include "tests/support/RealtimeGuard.h"
#include "tests/support/MessageManagerEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <thread>
#include <numeric>

namespace vrn
{
namespace
{

const auto* const environment = testing::AddGlobalTestEnvironment(new test::MessageManagerEnvironment);

// Calls the engine's input callback with the given channels, as a device would.
void feedInput(AudioEngine& engine, std::vector<std::vector<float>>& channels, int n)
{
    std::vector<const float*> in;
    for (auto& c : channels)
        in.push_back(c.data());
    std::vector<float> outBuffer(static_cast<size_t>(n), 1.0f);
    float* out[] = {outBuffer.data()};
    engine.inputCallbackForTests().audioDeviceIOCallbackWithContext(in.data(), static_cast<int>(in.size()), out, 1, n, {});
    for (float v : outBuffer)
        ASSERT_EQ(v, 0.0f);  // the input device's own outputs are always silenced
}

std::vector<float> newestOriginal(AudioEngine& engine)
{
    std::vector<float> out(History::readSize);
    engine.getHistory(false, out.data());
    return out;
}

TEST(AudioEngine, RecognisesCableAndSpeakerNames)
{
    struct Case
    {
        const char* name;
        bool cable, speaker;
    };
    const Case cases[] = {
        {"CABLE Input (VB-Audio Virtual Cable)", true, false},
        {"cable-a input", true, false},
        {"CABLE-B Input", true, false},
        {"Something VB-Audio Virtual Cable", true, false},
        {"CABLE Output (VB-Audio Virtual Cable)", true, false},  // the cable's name matches too
        {"Lautsprecher (Realtek)", false, true},
        {"Speakers / Headphones", false, false},
        {"Kopfhörer", false, false},
        {"Built-in Speaker", false, true},
        {"USB Microphone", false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(AudioEngine::isCableName(juce::String::fromUTF8(c.name)), c.cable) << c.name;
        EXPECT_EQ(AudioEngine::looksLikeSpeaker(juce::String::fromUTF8(c.name)), c.speaker) << c.name;
    }
}

TEST(AudioEngine, WithoutDevicesTheStatusShowsNoLatencyAndTheOpenMessages)
{
    AudioEngine engine;
    EXPECT_FALSE(engine.getDeviceType().isEmpty());
    const auto message = engine.setInputDevice("No Such Microphone 4711");
    EXPECT_FALSE(message.isEmpty());
    const auto status = engine.getStatus();
    EXPECT_EQ(status.inputError, message);
    EXPECT_FALSE(status.inputRunning);
    EXPECT_EQ(status.cpuLoad, 0.0f);
    EXPECT_EQ(status.dropouts, 0);
    // Only the chain's own delay is counted without devices (standard settings, 48 kHz: the
    // network, its frame of buffering and the limiter; the gate keyed by the network has none).
    EXPECT_NEAR(status.latencyMs, 1511.0 * 1000.0 / 48000.0, 0.01);
    EXPECT_EQ(status.cableBufferMs, 0.0f);
}

TEST(AudioEngine, DemoFeedDrivesTheChain)
{
    AudioEngine engine;
    engine.runDemoFeed(1.0);
    const auto status = engine.getStatus();
    EXPECT_TRUE(status.inputRunning);
    EXPECT_EQ(status.inputDeviceName, "USB-Mikrofon (Demo)");
    EXPECT_TRUE(status.cableInstalled);

    std::vector<float> original(History::readSize), processed(History::readSize);
    engine.getHistory(false, original.data());
    engine.getHistory(true, processed.data());
    const auto energy = [](const std::vector<float>& x) { return std::inner_product(x.begin(), x.end(), x.begin(), 0.0); };
    EXPECT_GT(energy(original), 1.0);
    EXPECT_GT(energy(processed), 0.0);
    EXPECT_NE(original, processed);
}

TEST(AudioEngine, InputChannelChoice)
{
    AudioEngine engine;
    engine.runDemoFeed(0.0);  // makes the input active without a device
    std::vector<std::vector<float>> stereo{std::vector<float>(480, 0.2f), std::vector<float>(480, 0.6f)};
    std::vector<std::vector<float>> mono{std::vector<float>(480, 0.3f)};

    struct Case
    {
        int channel;
        std::vector<std::vector<float>>* input;
        float expected;
    };
    const Case cases[] = {{0, &stereo, 0.4f}, {1, &stereo, 0.2f}, {2, &stereo, 0.6f}, {2, &mono, 0.3f}, {0, &mono, 0.3f}};
    for (const auto& c : cases)
    {
        ChainParams p = standardParams();
        p.input.channel = c.channel;
        engine.setParams(p);
        feedInput(engine, *c.input, 480);
        EXPECT_FLOAT_EQ(newestOriginal(engine).back(), c.expected) << "channel " << c.channel;
    }
}

TEST(AudioEngine, ReportsSilentInputAfterTenSeconds)
{
    AudioEngine engine;
    engine.runDemoFeed(0.0);
    std::vector<std::vector<float>> zeros{std::vector<float>(4800, 0.0f)};
    for (int i = 0; i < 99; ++i)
        feedInput(engine, zeros, 4800);
    EXPECT_FALSE(engine.getStatus().inputSilent);  // 9.9 s
    feedInput(engine, zeros, 4800);
    feedInput(engine, zeros, 4800);
    EXPECT_TRUE(engine.getStatus().inputSilent);
    std::vector<std::vector<float>> sound{std::vector<float>(480, 0.01f)};
    feedInput(engine, sound, 480);
    EXPECT_FALSE(engine.getStatus().inputSilent);
}

// Stands in for an output device in the start notification: the engine reads only its name
// and rate there.
class StandInDevice : public juce::AudioIODevice
{
public:
    explicit StandInDevice(const juce::String& deviceName) : juce::AudioIODevice(deviceName, "Stand-in") {}
    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {48000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {256}; }
    int getDefaultBufferSize() override { return 256; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start(juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

// The demo voice runs and the two outputs are configured as "Test Cable" and "Test Phones"
// (no such devices open here; the names are what the outputs are checked against).
void configureOutputs(AudioEngine& engine)
{
    ChainParams plain = standardParams();  // a steady tone passes unchanged
    plain.noise.level = 0;
    plain.gate.enabled = false;
    engine.setParams(plain);
    engine.runDemoFeed(0.1);
    engine.setMonitoring(true);
    engine.setCableDevice("Test Cable");
    engine.setMonitorDevice("Test Phones");
}

// Runs an output callback for n samples after 0.1 s of a tone at the input; the peak it played.
float playedPeak(AudioEngine& engine, juce::AudioIODeviceCallback& output, int n)
{
    std::vector<std::vector<float>> tone{std::vector<float>(480)};
    for (size_t i = 0; i < tone[0].size(); ++i)
        tone[0][i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
    for (int block = 0; block < 10; ++block)
        feedInput(engine, tone, 480);
    std::vector<float> left(static_cast<size_t>(n), 1.0f), right(static_cast<size_t>(n), 1.0f);
    float* out[] = {left.data(), right.data()};
    output.audioDeviceIOCallbackWithContext(nullptr, 0, out, 2, n, {});
    float peak = 0.0f;
    for (size_t i = 0; i < left.size(); ++i)
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    return peak;
}

TEST(AudioEngine, OutputsPlayOnlyOnTheConfiguredDeviceAndBlocksThatFit)
{
    struct Case
    {
        const char* device;
        bool cable;
        int block;
        bool plays;
    };
    const Case cases[] = {
        {"Test Cable", true, 256, true},
        {"Test Phones", false, 256, true},
        {"Lautsprecher (Realtek)", true, 256, false},  // a device the manager chose on its own
        {"Lautsprecher (Realtek)", false, 256, false},
        {"Test Cable", true, 32768, false},  // a block larger than the engine's chunk
        {"Test Phones", false, 32768, false},
    };
    for (const auto& c : cases)
    {
        AudioEngine engine;
        configureOutputs(engine);
        auto& output = c.cable ? engine.cableCallbackForTests() : engine.monitorCallbackForTests();
        StandInDevice device(juce::String::fromUTF8(c.device));
        output.audioDeviceAboutToStart(&device);
        const float peak = playedPeak(engine, output, c.block);
        EXPECT_EQ(peak > 0.001f, c.plays) << c.device << " " << c.block << ": peak " << peak;
    }
}

TEST(AudioEngine, DeviceCallbacksNeitherAllocateNorLock)
{
    if (!test::realtimeCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";
    AudioEngine engine;
    configureOutputs(engine);
    StandInDevice cableDevice("Test Cable"), phonesDevice("Test Phones");
    engine.cableCallbackForTests().audioDeviceAboutToStart(&cableDevice);
    engine.monitorCallbackForTests().audioDeviceAboutToStart(&phonesDevice);

    std::vector<std::vector<float>> stereo{std::vector<float>(AudioEngine::maxChunk * 2 + 100, 0.1f),
                                           std::vector<float>(AudioEngine::maxChunk * 2 + 100, -0.1f)};
    for (size_t i = 0; i < stereo[0].size(); ++i)
        stereo[0][i] = stereo[1][i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
    std::vector<const float*> in{stereo[0].data(), stereo[1].data()};
    std::vector<float> outL(40000), outR(40000);
    float* out[] = {outL.data(), outR.data()};
    ChainParams changed = standardParams();
    changed.comp.thresholdDb = -30.0f;
    std::vector<float> profile(257, 1e-6f);

    // Once plain, once while a capture records and a preview plays on the monitor; the outputs
    // read their bridges, then take the input's block as outputs in the server's cycle do.
    for (const bool follow : {false, true})
    for (const bool recording : {false, true})
    for (const int n : {1, 64, 480, 16384, 32868})
    {
        engine.followInputForTests(follow);
        if (recording && n == 1 && !follow)
        {
            engine.startCapture(1.0);
            engine.previewPlayer().load(std::vector<float>(48000, 0.2f), std::vector<float>(48000, 0.1f), 44100.0);
            engine.previewPlayer().start(true);
        }
        engine.setParams(changed);
        engine.setNoiseProfile(profile.data(), static_cast<int>(profile.size()));
        float played = 0.0f;
        {
            test::RealtimeGuard guard;
            engine.inputCallbackForTests().audioDeviceIOCallbackWithContext(in.data(), 2, out, 2, n, {});
            for (auto* output : {&engine.cableCallbackForTests(), &engine.monitorCallbackForTests()})
            {
                const int block = std::min(n, 16384);
                output->audioDeviceIOCallbackWithContext(nullptr, 0, out, 2, block, {});
                for (int i = 0; i < block; ++i)
                    played = std::max(played, std::fabs(outL[static_cast<size_t>(i)]));
            }
            EXPECT_EQ(guard.counts().allocations, 0) << n << (follow ? " following" : "");
            EXPECT_EQ(guard.counts().frees, 0) << n << (follow ? " following" : "");
            EXPECT_EQ(guard.counts().locks, 0) << n << (follow ? " following" : "");
        }
        if (n >= 480)
        {
            EXPECT_GT(played, 0.0f) << n << ": the outputs' bridge reads ran";
        }
    }
}

TEST(AudioEngine, TheInputCallbackRunsWithoutSubnormalNumbers)
{
    // The network keeps states that sink into subnormal numbers in silence; the callback runs
    // with flush-to-zero, and gives the thread its floating-point state back as it found it.
    AudioEngine engine;
    engine.runDemoFeed(0.5);  // the standard chain, AI noise suppression included
    std::vector<std::vector<float>> silence{std::vector<float>(480, 0.0f)};
    std::feclearexcept(FE_ALL_EXCEPT);
    for (int block = 0; block < 30 * 100; ++block)
        feedInput(engine, silence, 480);
    EXPECT_FALSE(std::fetestexcept(FE_UNDERFLOW));
}

TEST(AudioEngine, TheStatusCanBeReadWhileTheInputCallbackRuns)
{
    // The window reads the status every 41 ms while the microphone's thread processes and picks
    // up new parameters (which change the chain's latency); the thread sanitizer checks this.
    AudioEngine engine;
    engine.runDemoFeed(0.1);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> left(256, 0.1f), right(256, 0.1f), out(256);
        const float* in[] = {left.data(), right.data()};
        float* outs[] = {out.data()};
        while (!done.load())
            engine.inputCallbackForTests().audioDeviceIOCallbackWithContext(in, 2, outs, 1, 256, {});
    });
    float lowest = 1.0e9f, highest = 0.0f;
    for (int i = 0; i < 400; ++i)
    {
        ChainParams p = standardParams();
        p.noise.level = i % 2 == 0 ? 0 : 2;  // the latency changes with the noise suppression
        engine.setParams(p);
        for (int read = 0; read < 20; ++read)
        {
            const float latency = engine.getStatus().processingLatencyMs;
            lowest = std::min(lowest, latency);
            highest = std::max(highest, latency);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    done.store(true);
    audio.join();
    EXPECT_LT(lowest, highest);  // both settings were seen
}

}  // namespace
}  // namespace vrn
