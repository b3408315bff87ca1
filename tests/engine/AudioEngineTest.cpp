#include "engine/AudioEngine.h"
#include "tests/support/RealtimeGuard.h"
#include "tests/support/MessageManagerEnvironment.h"

#include <gtest/gtest.h>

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
    // Only the chain's own delay is counted without devices (standard settings, 48 kHz).
    EXPECT_NEAR(status.latencyMs, 1991.0 * 1000.0 / 48000.0, 0.01);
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

TEST(AudioEngine, OutputsStaySilentUnlessTheirDeviceIsTheConfiguredOne)
{
    AudioEngine engine;
    engine.runDemoFeed(0.5);
    engine.setMonitoring(true);
    for (const int n : {256, 32768})
        for (auto* callback : {&engine.cableCallbackForTests(), &engine.monitorCallbackForTests()})
        {
            std::vector<float> left(static_cast<size_t>(n), 1.0f), right(static_cast<size_t>(n), 1.0f);
            float* out[] = {left.data(), right.data()};
            callback->audioDeviceIOCallbackWithContext(nullptr, 0, out, 2, n, {});
            for (size_t i = 0; i < left.size(); ++i)
                ASSERT_TRUE(left[i] == 0.0f && right[i] == 0.0f) << n;
        }
}

TEST(AudioEngine, DeviceCallbacksNeitherAllocateNorLock)
{
    if (!test::realtimeCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";
    AudioEngine engine;
    engine.runDemoFeed(0.1);
    engine.setMonitoring(true);

    std::vector<std::vector<float>> stereo{std::vector<float>(AudioEngine::maxChunk * 2 + 100, 0.1f),
                                           std::vector<float>(AudioEngine::maxChunk * 2 + 100, -0.1f)};
    std::vector<const float*> in{stereo[0].data(), stereo[1].data()};
    std::vector<float> outL(40000), outR(40000);
    float* out[] = {outL.data(), outR.data()};
    ChainParams changed = standardParams();
    changed.comp.thresholdDb = -30.0f;
    std::vector<float> profile(257, 1e-6f);

    for (const int n : {1, 64, 480, 16384, 32868})
    {
        engine.setParams(changed);
        engine.setNoiseProfile(profile.data(), static_cast<int>(profile.size()));
        test::RealtimeGuard guard;
        engine.inputCallbackForTests().audioDeviceIOCallbackWithContext(in.data(), 2, out, 2, n, {});
        engine.cableCallbackForTests().audioDeviceIOCallbackWithContext(nullptr, 0, out, 2, std::min(n, 32768), {});
        engine.monitorCallbackForTests().audioDeviceIOCallbackWithContext(nullptr, 0, out, 2, std::min(n, 32768), {});
        EXPECT_EQ(guard.counts().allocations, 0) << n;
        EXPECT_EQ(guard.counts().frees, 0) << n;
        EXPECT_EQ(guard.counts().locks, 0) << n;
    }
}

}  // namespace
}  // namespace vrn
