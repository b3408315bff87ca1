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

// The node the server's "default" metadata names under the key, as pw-metadata shows it.
juce::String serversDefault(const char* key)
{
    for (const auto& line : juce::StringArray::fromLines(test::runCommand({"pw-metadata", "-n", "default", "0", key})))
        if (line.contains(juce::String("key:'") + key + "'"))
            return juce::JSON::parse(line.fromFirstOccurrenceOf("value:'", false, false).upToFirstOccurrenceOf("'", false, false))
                .getProperty("name", {})
                .toString();
    return {};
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
    bool aDefaultBeyondTheFirst = false;  // the list's first device alone would prove nothing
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
            const auto server = serversDefault(c.key);
            expected = descriptions.count(server) > 0 ? descriptions.at(server) : server;
            reported = names[index];
            if (reported == expected && index > 0)
                aDefaultBeyondTheFirst = true;
            return reported == expected;
        });
        EXPECT_TRUE(agreed) << "server: " << expected << ", type: " << reported;
    }
    EXPECT_TRUE(aDefaultBeyondTheFirst);
}

}  // namespace
}  // namespace vrn
