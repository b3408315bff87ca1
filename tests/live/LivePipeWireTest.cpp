#include "platform/PipeWireDeviceType.h"
#include "tests/live/LiveSupport.h"

#include <gtest/gtest.h>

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
    VaranelDeviceManager manager;
    auto* type = pipeWireType(manager);
    ASSERT_NE(type, nullptr);

    struct Case
    {
        const char* key;
        const char* node;
        bool input;
        juce::String description;
    };
    const Case cases[] = {
        {"default.audio.sink", "test-headphones", false, juce::String::fromUTF8("Test Kopfhörer")},
        {"default.audio.sink", "cable-input", false, "CABLE Input"},
        {"default.audio.source", "test-microphone", true, "Test Mikrofon"},
        {"default.audio.source", "cable-output", true, "CABLE Output"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.node);
        // The server's "default" metadata names its default sink and source.
        test::runCommand({"pw-metadata", "-n", "default", "0", c.key, juce::String("{ \"name\": \"") + c.node + "\" }"});
        int index = -1;
        for (int i = 0; i < 50; ++i)
        {
            type->scanForDevices();
            index = type->getDefaultDeviceIndex(c.input);
            if (type->getDeviceNames(c.input)[index] == c.description)
                break;
            pump(0.05);
        }
        EXPECT_EQ(type->getDeviceNames(c.input)[index], c.description);
    }
}

}  // namespace
}  // namespace vrn
