#pragma once

// The virtual cable on PipeWire: a sink "CABLE Input" that Varanel Pro plays into, whose audio
// comes out of a source "CABLE Output" that other programs record as their microphone.
//
// It lasts in two ways: a configuration drop-in in the user's PipeWire folder makes the server
// build it at every start (a loopback, as the server's own modules make one), and for the
// server that runs now the same two ends are made by the server's own factories, so they stay
// when this process ends and need no restart.
//
// Threads: a worker thread (these wait for the server's answers, up to a few seconds).

#include <juce_core/juce_core.h>

namespace vrn
{

class PipeWireConnection;

namespace cable
{

inline constexpr const char* inputNodeName = "varanel-cable-input";
inline constexpr const char* outputNodeName = "varanel-cable-output";
inline constexpr const char* inputDescription = "CABLE Input";
inline constexpr const char* outputDescription = "CABLE Output";

// $XDG_CONFIG_HOME/pipewire/pipewire.conf.d/varanel-cable.conf (~/.config/… by default).
juce::File dropInFile();
juce::String dropInText();

struct Result
{
    bool existedAlready = false;  // both ends were there before
    juce::String error;           // German; empty on success
};

// When the running server has no cable: writes the drop-in, makes the cable for the running
// server and waits until both ends appear. A cable that is there already is left as it is.
Result create(PipeWireConnection& connection);

// Whether both ends of the cable are there, by their descriptions (whoever made them).
bool exists(PipeWireConnection& connection);
// Whether the cable is this program's: its drop-in exists or its ends carry our node names.
bool isOurs(PipeWireConnection& connection);

// Removes this program's cable: the drop-in, and the two ends from the running server (waits
// until they are gone). A cable that another set-up made is left alone. German message on
// failure, empty on success.
juce::String remove(PipeWireConnection& connection);

}  // namespace cable
}  // namespace vrn
