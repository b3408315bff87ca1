#pragma once

// The desktop's default microphone, which programs without a device choice record: read from
// the sound server's "default" metadata and set through the session manager. The identifier of
// a microphone is its node.name, its name the node.description the user sees.
//
// Every reading asks the server through a connection of its own: a connection that watched the
// metadata while it changed has been seen to miss the change (PipeWire 0.3.65), a new one reads
// the value in force.
//
// Threads: all four wait for the server (the setters up to about two seconds for the session
// manager to confirm the change), so they run on a worker thread, never on the message thread.

#include <juce_core/juce_core.h>

namespace vrn
{

struct MicrophoneIdentity
{
    juce::String id, name;  // both empty when the server names no default source (or cannot be reached)
};
MicrophoneIdentity readDefaultMicrophone();
inline juce::String getDefaultMicrophoneId() { return readDefaultMicrophone().id; }
inline juce::String getDefaultMicrophoneName() { return readDefaultMicrophone().name; }

// Makes the source with this identifier the default microphone and waits until the server
// reports it as the default. Returns "" on success, else the German message for the user.
juce::String setDefaultEndpoint(const juce::String& id);

// The first source, in the server's order, whose name contains one of the patterns (ignoring
// case) becomes the default microphone; the endpoint order decides, not the pattern order.
juce::String setDefaultMicrophoneByName(const juce::StringArray& patterns);

}  // namespace vrn
