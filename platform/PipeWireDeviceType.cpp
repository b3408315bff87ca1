#include "platform/PipeWireDeviceType.h"

#include "platform/PipeWireConnection.h"
#include "platform/PipeWireDevice.h"

#include <alsa/asoundlib.h>

#include <cstdarg>

namespace vrn
{

PipeWireDeviceType::PipeWireDeviceType() : juce::AudioIODeviceType(typeName), connection(PipeWireConnection::shared()) {}

PipeWireDeviceType::~PipeWireDeviceType() = default;

bool PipeWireDeviceType::isConnected() const
{
    return connection->connected();
}

void PipeWireDeviceType::scanForDevices()
{
    if (!connection->connected())
        connection = PipeWireConnection::shared();  // a new connection once the server is back

    // The registry keeps the node list current on its own; one round trip makes sure it holds
    // every node the server had when the scan began (a second one brings new nodes' details).
    bool complete = false;
    if (connection->roundTrip(scanWaitMs))
        if (connection->audioNodes(&complete); !complete)
            connection->roundTrip(scanWaitMs);

    refreshFromCache();
}

void PipeWireDeviceType::refreshFromCache()
{
    // The server's default source and sink head their lists, as the system's own device lists
    // have them: a program that takes the first device takes the user's choice.
    inputNames.clear();
    outputNames.clear();
    const auto defaultSource = connection->defaultNodeName(true);
    const auto defaultSink = connection->defaultNodeName(false);
    for (const auto& node : connection->audioNodes())
    {
        auto& names = node.isSource ? inputNames : outputNames;
        if (names.contains(node.description))
            continue;
        if (node.name == (node.isSource ? defaultSource : defaultSink))
            names.insert(0, node.description);
        else
            names.add(node.description);
    }
}

juce::StringArray PipeWireDeviceType::getDeviceNames(bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int PipeWireDeviceType::getDefaultDeviceIndex(bool) const
{
    return 0;  // the default heads the list
}

int PipeWireDeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const
{
    return device == nullptr ? -1 : (asInput ? inputNames : outputNames).indexOf(device->getName());
}

juce::AudioIODevice* PipeWireDeviceType::createDevice(const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    // One direction per device: the engine opens inputs and outputs on separate managers.
    const bool capture = inputDeviceName.isNotEmpty();
    const juce::String& wanted = capture ? inputDeviceName : outputDeviceName;
    if (wanted.isEmpty())
        return nullptr;
    for (const auto& node : connection->audioNodes())
        if (node.isSource == capture && node.description == wanted)
        {
            auto* device = new PipeWireDevice(connection, node.description, node.name, capture, node.rate, node.channels);
            if (!capture)
                device->followCaptureAt(followRate);
            return device;
        }
    return nullptr;
}

namespace
{
void alsaMessageToLog(const char* file, int line, const char* function, int error, const char* format, ...)
{
    juce::ignoreUnused(file, line, function, error);
    if (juce::Logger::getCurrentLogger() == nullptr)
        return;
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    juce::Logger::writeToLog("ALSA: " + juce::String::fromUTF8(text));
}
}  // namespace

AlsaMessagesToLog::AlsaMessagesToLog()
{
    // Again for every manager: the framework's ALSA type puts the library's own handler back
    // when it is destroyed.
    snd_lib_error_set_handler(alsaMessageToLog);
}

void VaranelDeviceManager::createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    auto pipeWire = std::make_unique<PipeWireDeviceType>();
    if (pipeWire->isConnected())
        types.add(pipeWire.release());
    juce::AudioDeviceManager::createAudioDeviceTypes(types);
}

}  // namespace vrn
