#pragma once

// A private PipeWire stack for the live tests: dbus-daemon, pipewire and wireplumber started in
// a temporary folder with the virtual devices of tests/live/pipewire-test.conf, and stopped by
// their process ids. The test process's environment points at it, so the engine and every
// child process (pw-play, pw-record, pw-link, pw-cli) talk to this server only.

#include <juce_core/juce_core.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace vrn::test
{

// A child process started with posix_spawnp and stopped by its own id.
class Process
{
public:
    Process() = default;
    explicit Process(const std::vector<std::string>& arguments);
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    ~Process();

    bool running() const { return pid > 0; }
    bool finishedWithin(int milliseconds);       // waits for it to end by itself
    void stop(int signal = 2, int graceMs = 3000);  // SIGINT, then SIGKILL after the grace time

private:
    pid_t pid = -1;
};

// Runs a short command to the end and returns what it printed (stdout and stderr).
juce::String runCommand(const juce::StringArray& arguments, int timeoutMs = 10000);

class LiveStack
{
public:
    LiveStack() = default;
    ~LiveStack() { stop(); }

    // Returns an empty text on success, else what went wrong. Without the cable, the server
    // starts with the headphones stand-in alone.
    juce::String start(bool withCable = true);
    void stop();
    // Stops the sound server and its session manager, as a desktop restarts them, and starts
    // both again after the pause (the session bus stays). Nodes made by the tests are gone.
    juce::String restartServer(int pauseMs);

    // The microphone stand-in: a virtual source "Test Mikrofon" that the tests feed.
    // With a rate, the node runs at that rate (as a hardware device would).
    bool createMicrophone(int rate = 0);
    // A plain sink with the given node name and description (removed with removeNode).
    bool createSink(const juce::String& nodeName, const juce::String& description, int rate = 0);
    void removeNode(const juce::String& nodeName);
    bool removeMicrophone();

    // A two-channel sink "test-probe" that hears, on its left, what enters the microphone and,
    // on its right, what comes out of the cable: one recording of it puts both on the server's
    // own time line.
    bool createProbe();
    void removeProbe();

    // Plays a WAV file into the microphone stand-in (an unconnected player linked by pw-link).
    Process playIntoMicrophone(const juce::File& wav);
    // Records a source node into a WAV file until stopped.
    Process record(const juce::String& nodeName, const juce::File& wav);
    // Records what a sink plays (its monitor).
    Process recordSink(const juce::String& nodeName, const juce::File& wav);

    bool nodeExists(const juce::String& nodeName);
    // Sends a node command ("Pause", "Suspend") to a node.
    void sendNodeCommand(const juce::String& nodeName, const juce::String& command);
    juce::File folder() const { return directory; }

private:
    juce::String startServer();
    juce::String nodeId(const juce::String& nodeName);
    bool createNode(const juce::String& properties, const juce::String& nodeName);

    juce::File directory;
    bool cable = true;
    Process dbus, pipewire, wireplumber;
};

}  // namespace vrn::test
