#include "platform/PipeWireDevice.h"
#include "platform/PipeWireDeviceType.h"
#include "tests/live/LiveSupport.h"
#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <thread>

namespace vrn
{
namespace
{

using LivePipeWire = LiveStackTest;

// The PipeWire type of a device manager, as the engine uses it.
juce::AudioIODeviceType* pipeWireType(juce::AudioDeviceManager& manager)
{
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == PipeWireDeviceType::typeName)
            return type;
    return nullptr;
}

TEST_F(LivePipeWire, TheDefaultDevicesAreTheServersOwn)
{
    struct Case
    {
        const char* key;
        const char* node;
        bool input;
    };
    const Case cases[] = {
        {"default.audio.sink", "test-headphones", false},
        {"default.audio.sink", "cable-input", false},
        {"default.audio.source", "test-microphone", true},
        {"default.audio.source", "cable-output", true},
    };
    const std::map<juce::String, juce::String> descriptions{{"test-headphones", juce::String::fromUTF8("Test Kopfhörer")},
                                                            {"cable-input", "CABLE Input"},
                                                            {"test-microphone", "Test Mikrofon"},
                                                            {"cable-output", "CABLE Output"}};
    bool severalListed = false;  // a default heading a list of one would prove nothing
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.node);
        // The server's "default" metadata names its default sink and source. Each case reads
        // them with a connection of its own: on this server (PipeWire 0.3.65, WirePlumber
        // 0.4.13) a connection that watched the metadata while another program changed it
        // stopped receiving its changes in about one run in ten, whatever the timing; a new
        // connection always reads the values in force. The session manager may choose again
        // meanwhile: the type must report whatever the server says.
        test::runCommand({"pw-metadata", "-n", "default", "0", c.key, juce::String("{ \"name\": \"") + c.node + "\" }"});
        juce::String expected, reported;
        const bool agreed = test::waitUntil([&] {
            VaranelDeviceManager manager;
            auto* type = pipeWireType(manager);
            if (type == nullptr)
                return false;
            type->scanForDevices();
            const auto names = type->getDeviceNames(c.input);
            const int index = type->getDefaultDeviceIndex(c.input);
            const auto server = serversDefaultNode(c.key);
            expected = descriptions.count(server) > 0 ? descriptions.at(server) : server;
            reported = names[index];
            // The default heads the list, as the system's own lists have it.
            if (reported == expected && index == 0 && names.size() > 1)
                severalListed = true;
            return reported == expected && index == 0;
        });
        EXPECT_TRUE(agreed) << "server: " << expected << ", type: " << reported;
    }
    EXPECT_TRUE(severalListed);
}


// A playback device that follows a capture runs right after the capture's callback, on the
// same real-time thread and in the same cycle, with a block of the same length; from the
// capture's callback to the end of the follower's (the hand-over through the server's trigger
// included) nothing allocates or locks.
TEST_F(LivePipeWire, AFollowerRunsInItsCapturesCycleWithoutAllocatingOrLocking)
{
    if (!test::realtimeCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";
    VaranelDeviceManager inputManager, outputManager;
    auto* inputType = dynamic_cast<PipeWireDeviceType*>(pipeWireType(inputManager));
    auto* outputType = dynamic_cast<PipeWireDeviceType*>(pipeWireType(outputManager));
    ASSERT_NE(inputType, nullptr);
    ASSERT_NE(outputType, nullptr);
    inputType->scanForDevices();
    outputType->scanForDevices();
    outputType->setPlaybackFollowsCaptureAt(48000.0);
    std::unique_ptr<juce::AudioIODevice> captureDevice(inputType->createDevice({}, "Test Mikrofon"));
    std::unique_ptr<juce::AudioIODevice> playbackDevice(outputType->createDevice("CABLE Input", {}));
    auto* capture = dynamic_cast<PipeWireDevice*>(captureDevice.get());
    auto* playback = dynamic_cast<PipeWireDevice*>(playbackDevice.get());
    ASSERT_NE(capture, nullptr);
    ASSERT_NE(playback, nullptr);
    ASSERT_EQ(capture->open(3, 0, 48000.0, 480), "");
    ASSERT_EQ(playback->open(0, 3, 48000.0, 480), "");
    ASSERT_TRUE(playback->followsCapture());

    struct Shared
    {
        std::optional<test::RealtimeGuard> guard;  // lives from a capture's callback to its follower's
        std::atomic<int> captured{0}, followed{0}, sameThreadAndLength{0};
        std::atomic<long> allocations{0}, locks{0};
        std::thread::id captureThread;
        int captureFrames = -1;
    } shared;

    struct CaptureCallback : juce::AudioIODeviceCallback
    {
        explicit CaptureCallback(Shared& s) : shared(s) {}
        void audioDeviceIOCallbackWithContext(const float* const*, int, float* const*, int, int n,
                                              const juce::AudioIODeviceCallbackContext&) override
        {
            shared.captureThread = std::this_thread::get_id();
            shared.captureFrames = n;
            if (shared.captured.fetch_add(1) >= 20 && !shared.guard.has_value())
                shared.guard.emplace();
        }
        void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
        Shared& shared;
    } captureCallback(shared);

    struct PlaybackCallback : juce::AudioIODeviceCallback
    {
        explicit PlaybackCallback(Shared& s) : shared(s) {}
        void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* out, int numOut, int n,
                                              const juce::AudioIODeviceCallbackContext&) override
        {
            for (int c = 0; c < numOut; ++c)
                std::fill(out[c], out[c] + n, 0.0f);
            if (std::this_thread::get_id() == shared.captureThread && n == shared.captureFrames)
                shared.sameThreadAndLength.fetch_add(1);
            shared.captureFrames = -1;  // each capture block is followed once
            if (shared.guard.has_value())
            {
                shared.allocations.fetch_add(shared.guard->counts().allocations);
                shared.locks.fetch_add(shared.guard->counts().locks);
                shared.guard.reset();
            }
            shared.followed.fetch_add(1);
        }
        void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
        Shared& shared;
    } playbackCallback(shared);

    playback->start(&playbackCallback);
    capture->start(&captureCallback);
    capture->lead(0, playback);
    EXPECT_TRUE(test::waitUntil([&] { return shared.followed.load() > 150; }, 20000));
    capture->stop();  // lets the follower go first
    playback->stop();
    std::printf("captured %d blocks, followed %d, %d of them on the capture's thread with its length\n",
                shared.captured.load(), shared.followed.load(), shared.sameThreadAndLength.load());
    EXPECT_GE(shared.sameThreadAndLength.load(), shared.followed.load() - 2);
    EXPECT_EQ(shared.allocations.load(), 0);
    EXPECT_EQ(shared.locks.load(), 0);
}

}  // namespace
}  // namespace vrn
