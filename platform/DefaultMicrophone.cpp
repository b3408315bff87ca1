#include "platform/DefaultMicrophone.h"

#include "platform/PipeWireConnection.h"

#include <algorithm>

namespace vrn
{
namespace
{

constexpr int confirmWaitMs = 2500;

std::vector<AudioNode> sourcesInServerOrder(PipeWireConnection& connection)
{
    auto nodes = connection.audioNodes();
    std::erase_if(nodes, [](const AudioNode& n) { return !n.isSource; });
    std::sort(nodes.begin(), nodes.end(), [](const AudioNode& a, const AudioNode& b) { return a.id < b.id; });
    return nodes;
}

juce::String couldNotSet()
{
    return juce::String::fromUTF8("Standardgerät konnte nicht gesetzt werden.");
}

}  // namespace

MicrophoneIdentity readDefaultMicrophone()
{
    PipeWireConnection fresh(false);
    if (!fresh.connected())
        return {};
    MicrophoneIdentity microphone;
    microphone.id = fresh.defaultNodeName(true);
    for (const auto& node : fresh.audioNodes())
        if (node.isSource && node.name == microphone.id)
            microphone.name = node.description;
    return microphone;
}

juce::String setDefaultEndpoint(const juce::String& id)
{
    auto connection = PipeWireConnection::shared();
    connection->roundTrip(PipeWireConnection::firstAnswerMs);
    if (!connection->hasDefaultMetadata())
        return juce::String::fromUTF8("Windows-Audioeinstellungen konnten nicht geöffnet werden.");
    // The session manager ignores a name it does not know without a word: only an existing
    // source is asked for, and the effective default is read back to confirm the change.
    if (!connection->requestDefaultSource(id))
        return couldNotSet();
    // The shared connection's listener usually sees the change at once; a connection of its own
    // has the last word (see above).
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + confirmWaitMs;
    while (juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        connection->roundTrip(PipeWireConnection::firstAnswerMs);
        if (connection->defaultNodeName(true) == id)
            return {};
        juce::Thread::sleep(50);
    }
    return readDefaultMicrophone().id == id ? juce::String() : couldNotSet();
}

juce::String setDefaultMicrophoneByName(const juce::StringArray& patterns)
{
    auto connection = PipeWireConnection::shared();
    if (!connection->connected() || !connection->roundTrip(PipeWireConnection::firstAnswerMs))
        return juce::String::fromUTF8("Windows-Audiogeräte konnten nicht gelesen werden.");
    for (const auto& node : sourcesInServerOrder(*connection))
        for (const auto& pattern : patterns)
            if (node.description.toLowerCase().contains(pattern.toLowerCase()))
                return setDefaultEndpoint(node.name);
    return "Das virtuelle Mikrofon (CABLE Output) wurde nicht gefunden.";
}

}  // namespace vrn
