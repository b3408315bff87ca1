#include "platform/PipeWireDeviceType.h"
#include "tests/live/LiveSupport.h"

#include <gtest/gtest.h>

#include <map>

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

}  // namespace
}  // namespace vrn
