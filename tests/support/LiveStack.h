#pragma once

// A private PipeWire stack for the live tests: dbus-daemon, pipewire and wireplumber started in
// a temporary folder with the virtual devices of tests/live/pipewire-test.conf, and stopped by
// their process ids. The test process's environment points at it, so the engine and every
// child process (pw-play, pw-record, pw-link, pw-cli, pw-dump) talk to this server only.
//
// Every step waits for the state it needs on the server (a node with its ports, a link that
// carries audio, a recorder that runs), never for a fixed time: on a loaded machine the server
// and the session manager can take long, and a step returns as soon as the state is there.

#include <juce_core/juce_core.h>

#include <functional>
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
    bool hasExited() const;                        // ended by itself (or never started)
    bool finishedWithin(int milliseconds);        // waits for it to end by itself
    void stop(int signal = 2, int graceMs = 10000);  // SIGINT, then SIGKILL after the grace time
    void signal(int number) const;                    // sends it and goes on
    pid_t id() const { return pid; }
    // After finishedWithin returned true: the exit code, or -1 when a signal ended it.
    int exitCode() const { return status; }

private:
    pid_t pid = -1;
    int status = -1;
};

// Runs a short command to the end and returns what it printed (stdout and stderr). A command
// still running after timeoutMs is killed (a hung tool must not hang the tests).
juce::String runCommand(const juce::StringArray& arguments, int timeoutMs = 60000);

// Waits until the condition holds, at most timeoutMs; true when it holds. The deadline is
// generous, the wait ends as soon as the condition holds. On the JUCE message thread the
// message loop runs meanwhile, so that the engine's timers and device notifications carry on.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000);

// Writes a mono signal at 48 kHz as a two-channel 32-bit WAV file (what the players send into the
// microphone stand-in) and returns the file.
juce::File writeStereoWav(const juce::File& file, const std::vector<float>& mono);

// The server's objects at one moment, as pw-dump shows them: nodes with their states, their
// ports, and the links between ports.
class ServerGraph
{
public:
    static ServerGraph read();

    bool hasNode(const juce::String& nodeName) const { return node(nodeName) != nullptr; }
    juce::String nodeId(const juce::String& nodeName) const;
    // "running", "idle", "suspended", ...; empty when there is no such node.
    juce::String nodeState(const juce::String& nodeName) const;
    // The node has ports in that direction ("input" or "output").
    bool hasPorts(const juce::String& nodeName, const juce::String& direction) const;
    // Every port of the node in that direction, monitor ports aside, has a link in state
    // "active" (one that carries audio); false when it has no such port.
    bool portsLinked(const juce::String& nodeName, const juce::String& direction) const;
    // An active link from one port to another ("node:port").
    bool linked(const juce::String& from, const juce::String& to) const;

private:
    struct Node
    {
        int id;
        juce::String name, state;
    };
    struct Port
    {
        int id, node;
        juce::String name, direction;
    };
    struct Link
    {
        int from, to;
        juce::String state;
    };
    const Node* node(const juce::String& nodeName) const;
    const Port* port(const juce::String& nodeAndPort) const;
    bool portLinked(int portId) const;

    std::vector<Node> nodes;
    std::vector<Port> ports;
    std::vector<Link> links;
};

class LiveStack
{
public:
    // What the recorders write: 32-bit float, two channels at 48 kHz.
    static constexpr int recordRate = 48000;
    static constexpr int recordChannels = 2;

    LiveStack() = default;
    ~LiveStack() { stop(); }

    // Returns an empty text on success, else what went wrong. Without the cable, the server
    // starts with the headphones stand-in alone.
    juce::String start(bool withCable = true);
    void stop();
    // Stops the sound server and its session manager, as a desktop does before it restarts
    // them (the session bus stays). Nodes made by the tests are gone.
    void stopServer();
    // Starts both again; returns once the server has its devices and the session manager has
    // chosen its defaults. Returns an empty text on success, else what went wrong.
    juce::String startServer();

    // The microphone stand-in: a virtual source "Test Mikrofon" that the tests feed.
    // With a rate, the node runs at that rate (as a hardware device would).
    bool createMicrophone(int rate = 0);
    // A second microphone: a virtual source with the given node name and description.
    bool createSource(const juce::String& nodeName, const juce::String& description);
    // A plain sink with the given node name and description (removed with removeNode).
    bool createSink(const juce::String& nodeName, const juce::String& description, int rate = 0);
    // Removes a node; true once the server no longer has it.
    bool removeNode(const juce::String& nodeName);
    bool removeMicrophone();

    // A two-channel sink (node name probeName) that hears, on its left, what enters the
    // microphone and, on its right, the given output port (by default what comes out of the
    // cable): one recording of it puts both on the server's own time line.
    bool createProbe(const juce::String& probeName = "test-probe", const juce::String& rightPort = "cable-output:capture_FL");
    void removeProbe(const juce::String& probeName = "test-probe");

    // Plays a WAV file into the microphone stand-in (an unconnected player linked by pw-link).
    // Returns once both channels are linked into the microphone (or the player has already
    // ended); the player is not running when it could not be linked.
    Process playIntoMicrophone(const juce::File& wav);
    // Records a source node into a WAV file until stopped. Returns once the recorder's stream
    // is linked and running, so that it records everything from then on; the recorder is not
    // running when it did not get there.
    Process record(const juce::String& nodeName, const juce::File& wav);
    // Records what a sink plays (its monitor), likewise.
    Process recordSink(const juce::String& nodeName, const juce::File& wav);
    // Waits until a running recorder has written the given length of audio more than it had
    // when called: a length on the server's clock, not on the wall clock.
    static bool waitForRecorded(const juce::File& wav, double seconds);

    bool nodeExists(const juce::String& nodeName);
    // Sends a node command ("Pause", "Suspend") to a node.
    void sendNodeCommand(const juce::String& nodeName, const juce::String& command);
    juce::File folder() const { return directory; }

private:
    bool createNode(const juce::String& properties, const juce::String& nodeName);
    Process startRecorder(const juce::String& target, const juce::String& properties, const juce::File& wav);

    juce::File directory;
    bool cable = true;
    Process dbus, pipewire, wireplumber;
    int recorders = 0;
};

}  // namespace vrn::test
