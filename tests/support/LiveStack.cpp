/*
 * Runs the live tests' private PipeWire stack and answers questions about its graph. Process wraps
 * a child started with posix_spawnp: it polls, reaps and stops that child by its id, and moving a
 * Process hands the child over. runCommand runs short tools under coreutils timeout, and waitUntil
 * polls a condition every 20 ms until a deadline. ServerGraph parses one pw-dump snapshot into
 * nodes, ports and links and looks things up by name. LiveStack::start must come first: it builds
 * the temporary folder, points the test process's environment at it, starts the bus and then the
 * server, and each later node or recorder call waits on fresh ServerGraph snapshots.
 */
#include "tests/support/LiveStack.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

// Each child gets the test process's current environment, including the XDG and bus variables that
// LiveStack::start sets.
extern char** environ;

namespace vrn::test
{

Process::Process(const std::vector<std::string>& arguments)
{
    // argv points into the caller's strings, which outlive the spawn call; exec needs the final
    // nullptr.
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // On a failed spawn pid stays -1, so running() is false and stop, signal and the destructor do
    // nothing.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        pid = -1;
}

// The source is left with pid -1, so its destructor cannot stop the child that now belongs to this
// object.
Process::Process(Process&& other) noexcept : pid(other.pid), status(other.status)
{
    other.pid = -1;
}

void Process::signal(int number) const
{
    if (pid > 0)
        kill(pid, number);
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other)
    {
        // Any child this object already owns is stopped first, so no child is left without an
        // owner.
        stop();
        pid = other.pid;
        status = other.status;
        other.pid = -1;
    }
    return *this;
}

Process::~Process()
{
    stop();
}

bool Process::finishedWithin(int milliseconds)
{
    // A process that never started, or was already reaped, counts as finished.
    if (pid <= 0)
        return true;
    // Polls every 20 ms, so 10000 ms gives at most 501 polls, about 10 s.
    for (int waited = 0; waited <= milliseconds; waited += 20)
    {
        int waitStatus = 0;
        if (waitpid(pid, &waitStatus, WNOHANG) == pid)
        {
            // Clearing pid after reaping keeps later calls from signalling an id that the system
            // may reuse.
            pid = -1;
            // A child ended by a signal gets status -1.
            status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool Process::hasExited() const
{
    if (pid <= 0)
        return true;
    // With WNOHANG, waitid also returns 0 when no child is waitable and leaves si_pid zero, so the
    // si_pid check tells the two cases apart.
    siginfo_t info{};
    // WNOWAIT: looks without reaping it, so that stop and finishedWithin still can.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

void Process::stop(int signal, int graceMs)
{
    if (pid <= 0)
        return;
    // The signal comes first, then the grace time, then SIGKILL with 2 s more to reap. pid is
    // cleared in every case, so a second stop does nothing.
    kill(pid, signal);
    if (!finishedWithin(graceMs))
    {
        kill(pid, SIGKILL);
        finishedWithin(2000);
    }
    pid = -1;
}

namespace
{
juce::String rateProperty(int rate)
{
    // For example, 44100 gives " audio.rate=44100". Zero or a negative rate adds no rate property
    // to the node.
    return rate > 0 ? " audio.rate=" + juce::String(rate) : juce::String();
}

// Polls the server's graph until the condition holds on it.
bool waitForGraph(const std::function<bool(const ServerGraph&)>& condition, int timeoutMs = 30000)
{
    return waitUntil([&] { return condition(ServerGraph::read()); }, timeoutMs);
}
}  // namespace

juce::String runCommand(const juce::StringArray& arguments, int timeoutMs)
{
    // timeout takes seconds with one decimal, so 60000 ms becomes "60.0". It sends SIGKILL 5 s
    // after its first signal if the tool is still running.
    juce::StringArray command{"timeout", "--kill-after=5", juce::String(timeoutMs / 1000.0, 1)};
    command.addArray(arguments);
    juce::ChildProcess child;
    if (!child.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return "could not start " + arguments[0];
    // Reads until the child closes its output, so the wait that follows is normally short.
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish(10000);
    return output;
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        // The condition is checked before the deadline, so it runs at least once even with a zero
        // timeout.
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        // On the message thread the dispatch loop runs for the 20 ms instead of sleeping.
        if (messages != nullptr && messages->isThisTheMessageThread())
            messages->runDispatchLoopUntil(20);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// ---------------------------------------------------------------------------------------------

ServerGraph ServerGraph::read()
{
    ServerGraph graph;
    // If pw-dump fails, its output is not a JSON array, the graph stays empty, and every lookup
    // reports the object as absent.
    const auto dump = juce::JSON::parse(runCommand({"pw-dump"}));
    if (const auto* objects = dump.getArray())
        for (const auto& object : *objects)
        {
            // Fields that are missing fall back to -1 or an empty text, which matches no real
            // object.
            const int id = object.getProperty("id", -1);
            const auto type = object.getProperty("type", {}).toString();
            const auto info = object.getProperty("info", {});
            const auto props = info.getProperty("props", {});
            if (type == "PipeWire:Interface:Node")
                graph.nodes.push_back({id, props.getProperty("node.name", {}).toString(), info.getProperty("state", {}).toString()});
            else if (type == "PipeWire:Interface:Port")
                graph.ports.push_back({id, static_cast<int>(props.getProperty("node.id", -1)),
                                       props.getProperty("port.name", {}).toString(), info.getProperty("direction", {}).toString()});
            else if (type == "PipeWire:Interface:Link")
                graph.links.push_back({static_cast<int>(info.getProperty("output-port-id", -1)),
                                       static_cast<int>(info.getProperty("input-port-id", -1)),
                                       info.getProperty("state", {}).toString()});
        }
    return graph;
}

const ServerGraph::Node* ServerGraph::node(const juce::String& nodeName) const
{
    // When several nodes share a name, the first one in pw-dump's order wins.
    for (const auto& n : nodes)
        if (n.name == nodeName)
            return &n;
    return nullptr;
}

const ServerGraph::Port* ServerGraph::port(const juce::String& nodeAndPort) const
{
    // The text is split at its last colon: "cable-output:capture_FL" gives node "cable-output" and
    // port "capture_FL".
    const auto* n = node(nodeAndPort.upToLastOccurrenceOf(":", false, false));
    const auto name = nodeAndPort.fromLastOccurrenceOf(":", false, false);
    if (n != nullptr)
        for (const auto& p : ports)
            if (p.node == n->id && p.name == name)
                return &p;
    return nullptr;
}

juce::String ServerGraph::nodeId(const juce::String& nodeName) const
{
    const auto* n = node(nodeName);
    return n != nullptr ? juce::String(n->id) : juce::String();
}

juce::String ServerGraph::nodeState(const juce::String& nodeName) const
{
    const auto* n = node(nodeName);
    return n != nullptr ? n->state : juce::String();
}

bool ServerGraph::hasPorts(const juce::String& nodeName, const juce::String& direction) const
{
    const auto* n = node(nodeName);
    return n != nullptr && std::any_of(ports.begin(), ports.end(), [&](const Port& p) { return p.node == n->id && p.direction == direction; });
}

bool ServerGraph::portLinked(int portId) const
{
    // A link counts in either direction, but only in state "active".
    return std::any_of(links.begin(), links.end(), [&](const Link& l) { return (l.from == portId || l.to == portId) && l.state == "active"; });
}

bool ServerGraph::portsLinked(const juce::String& nodeName, const juce::String& direction) const
{
    const auto* n = node(nodeName);
    if (n == nullptr)
        return false;
    // count makes a node with no matching non-monitor port answer false rather than true.
    int count = 0;
    for (const auto& p : ports)
        if (p.node == n->id && p.direction == direction && !p.name.startsWith("monitor_"))
        {
            if (!portLinked(p.id))
                return false;
            ++count;
        }
    return count > 0;
}

bool ServerGraph::linked(const juce::String& from, const juce::String& to) const
{
    const auto* out = port(from);
    const auto* in = port(to);
    return out != nullptr && in != nullptr
           && std::any_of(links.begin(), links.end(), [&](const Link& l) { return l.from == out->id && l.to == in->id && l.state == "active"; });
}

// ---------------------------------------------------------------------------------------------

juce::String LiveStack::start(bool withCable)
{
    // A second start tears down the previous stack and folder first.
    stop();
    // createTempFile only chooses an unused name; createDirectory then makes it a folder.
    directory = juce::File::createTempFile("varanel-pipewire");
    if (!directory.createDirectory())
        return "cannot create " + directory.getFullPathName();
    const auto run = directory.getChildFile("run");
    const auto conf = directory.getChildFile("conf/pipewire/pipewire.conf.d");
    run.createDirectory();
    run.setExecutePermission(true);
    conf.createDirectory();
    // The base configuration is always copied; the cable configuration only when withCable is
    // true.
    for (const char* name : {"pipewire-test.conf", "pipewire-test-cable.conf"})
    {
        const auto source = juce::File(VARANEL_SOURCE_DIR "/tests/live").getChildFile(name);
        if ((withCable || source.getFileName() == "pipewire-test.conf") && !source.copyFileTo(conf.getChildFile(name)))
            return "cannot copy " + source.getFullPathName();
    }
    // startServer reads this flag to decide whether to wait for the cable nodes.
    cable = withCable;
    ::chmod(run.getFullPathName().toRawUTF8(), 0700);

    // The bus socket lives in the temporary folder, so stop's recursive delete removes it too.
    const auto bus = "unix:path=" + directory.getChildFile("bus").getFullPathName();
    setenv("XDG_RUNTIME_DIR", run.getFullPathName().toRawUTF8(), 1);
    setenv("XDG_CONFIG_HOME", directory.getChildFile("conf").getFullPathName().toRawUTF8(), 1);
    // The session manager keeps the default devices it was told in XDG_STATE_HOME: never the
    // developer's own.
    setenv("XDG_STATE_HOME", directory.getChildFile("state").getFullPathName().toRawUTF8(), 1);
    setenv("XDG_DATA_HOME", directory.getChildFile("data").getFullPathName().toRawUTF8(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.toRawUTF8(), 1);
    // Cleared so that neither variable can send clients to a server other than the one under the
    // new XDG_RUNTIME_DIR.
    unsetenv("PIPEWIRE_RUNTIME_DIR");
    unsetenv("PIPEWIRE_REMOTE");

    dbus = Process({"dbus-daemon", "--session", "--nofork", "--address=" + bus.toStdString()});
    // WirePlumber gives up without a session bus: wait until the bus answers.
    const bool busAnswers = waitUntil([this] {
        // The wait also ends when the daemon has exited; the check after it turns that case into
        // an error.
        return dbus.hasExited()
               || runCommand({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"})
                      .contains("method return");
    });
    if (!busAnswers || dbus.hasExited())
        return "the session bus did not come up";
    return startServer();
}

juce::String LiveStack::startServer()
{
    const auto run = directory.getChildFile("run");
    // The server counts as up once its socket pipewire-0 appears in the run folder.
    pipewire = Process({"pipewire"});
    if (!waitUntil([&] { return pipewire.hasExited() || run.getChildFile("pipewire-0").exists(); }) || pipewire.hasExited())
        return "the sound server did not come up";
    wireplumber = Process({"wireplumber"});
    // The server's own devices, and the session manager's choice of default devices, which
    // says that its policy (linking streams to their targets) runs.
    const bool ready = waitUntil([this] {
        if (wireplumber.hasExited())
            return true;
        const auto graph = ServerGraph::read();
        // The headphones node is always needed, and both cable nodes only when the cable was
        // configured.
        return (!cable || (graph.hasNode("cable-input") && graph.hasNode("cable-output"))) && graph.hasNode("test-headphones")
               && runCommand({"pw-metadata", "-n", "default"}).contains("default.audio.sink");
    });
    if (!ready || wireplumber.hasExited())
        return "the PipeWire stack did not come up (pipewire " + juce::String(pipewire.hasExited() ? "exited" : "running")
               + ", wireplumber " + juce::String(wireplumber.hasExited() ? "exited" : "running") + ")";
    return {};
}

void LiveStack::stopServer()
{
    // The bus and the folder stay. Deleting the socket and its lock keeps startServer from taking
    // a stale socket for a new server.
    wireplumber.stop(SIGTERM);
    pipewire.stop(SIGTERM);
    directory.getChildFile("run/pipewire-0").deleteFile();
    directory.getChildFile("run/pipewire-0.lock").deleteFile();
}

void LiveStack::stop()
{
    // The session manager stops first, then the server, then the bus it relies on, and only then
    // is the folder deleted.
    wireplumber.stop(SIGTERM);
    pipewire.stop(SIGTERM);
    dbus.stop(SIGTERM);
    if (directory.exists())
        directory.deleteRecursively();
}

bool LiveStack::nodeExists(const juce::String& nodeName)
{
    return ServerGraph::read().hasNode(nodeName);
}

bool LiveStack::createNode(const juce::String& properties, const juce::String& nodeName)
{
    // pw-cli's output is ignored; success is judged only from the graph.
    runCommand({"pw-cli", "create-node", "adapter", properties});
    // Usable once it has its ports on both sides (playback and monitor, or input and capture).
    return waitForGraph([&](const ServerGraph& graph) {
        return graph.hasPorts(nodeName, "input") && graph.hasPorts(nodeName, "output");
    });
}

void LiveStack::sendNodeCommand(const juce::String& nodeName, const juce::String& command)
{
    // Nothing is sent when the node is absent.
    if (const auto id = ServerGraph::read().nodeId(nodeName); id.isNotEmpty())
        runCommand({"pw-cli", "send-command", id, "Spa:Pod:Object:Command:Node:" + command, "{}"});
}

bool LiveStack::createMicrophone(int rate)
{
    // object.linger=true keeps the node after pw-cli disconnects.
    return createNode("{ factory.name=support.null-audio-sink node.name=test-microphone node.description=\"Test Mikrofon\" "
                      "media.class=Audio/Source/Virtual audio.position=[FL FR] object.linger=true" + rateProperty(rate) + " }",
                      "test-microphone");
}

bool LiveStack::createSource(const juce::String& nodeName, const juce::String& description)
{
    return createNode("{ factory.name=support.null-audio-sink node.name=" + nodeName + " node.description=\"" + description
                          + "\" media.class=Audio/Source/Virtual audio.position=[FL FR] object.linger=true }",
                      nodeName);
}

bool LiveStack::createSink(const juce::String& nodeName, const juce::String& description, int rate)
{
    return createNode("{ factory.name=support.null-audio-sink node.name=" + nodeName + " node.description=\"" + description
                          + "\" media.class=Audio/Sink audio.position=[FL FR] object.linger=true" + rateProperty(rate) + " }",
                      nodeName);
}

bool LiveStack::removeNode(const juce::String& nodeName)
{
    // false at once when the node does not exist, without waiting.
    const auto id = ServerGraph::read().nodeId(nodeName);
    if (id.isEmpty())
        return false;
    runCommand({"pw-cli", "destroy", id});
    return waitForGraph([&](const ServerGraph& graph) { return !graph.hasNode(nodeName); });
}

bool LiveStack::createProbe(const juce::String& probeName, const juce::String& rightPort)
{
    if (!createNode("{ factory.name=support.null-audio-sink node.name=" + probeName + " node.description=\"Test Sonde\" "
                    "media.class=Audio/Sink audio.position=[FL FR] object.linger=true }",
                    probeName))
        return false;
    // The left channel takes the microphone's capture_FL and the right channel takes rightPort, so
    // one recording holds both.
    const juce::String left = probeName + ":playback_FL", right = probeName + ":playback_FR";
    runCommand({"pw-link", "test-microphone:capture_FL", left});
    runCommand({"pw-link", rightPort, right});
    return waitForGraph([&](const ServerGraph& graph) {
        return graph.linked("test-microphone:capture_FL", left) && graph.linked(rightPort, right);
    });
}

void LiveStack::removeProbe(const juce::String& probeName)
{
    removeNode(probeName);
}

bool LiveStack::removeMicrophone()
{
    return removeNode("test-microphone");
}

Process LiveStack::playIntoMicrophone(const juce::File& wav)
{
    // node.autoconnect=false keeps the session manager from linking the player, so only the
    // pw-link calls below connect it.
    Process player({"pw-play", "-P", "{ node.autoconnect = false node.name = varanel-test-player }",
                    wav.getFullPathName().toStdString()});
    // The player's ports appear once its stream is connected; it plays nothing before it is
    // linked, as nothing drives it.
    if (!waitForGraph([&](const ServerGraph& graph) { return player.hasExited() || graph.hasPorts("varanel-test-player", "output"); })
        || player.hasExited())
    {
        // The empty Process returned has pid -1, so callers see running() as false.
        player.stop();
        return {};
    }
    runCommand({"pw-link", "varanel-test-player:output_FL", "test-microphone:input_FL"});
    runCommand({"pw-link", "varanel-test-player:output_FR", "test-microphone:input_FR"});
    // Linked and carrying audio (or already played to its end).
    if (!waitForGraph([&](const ServerGraph& graph) {
            return player.hasExited()
                   || (graph.linked("varanel-test-player:output_FL", "test-microphone:input_FL")
                       && graph.linked("varanel-test-player:output_FR", "test-microphone:input_FR"));
        }))
    {
        player.stop();
        return {};
    }
    return player;
}

Process LiveStack::startRecorder(const juce::String& target, const juce::String& properties, const juce::File& wav)
{
    // The session manager links it to its target; it records from the first graph cycle that
    // runs it. Now and then WirePlumber drops a link it was making ("item deactivated before
    // format set") and the recorder waits unlinked for ever: a new recorder gets a new link.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        // Each attempt gets a new node name, so the graph wait cannot match an earlier recorder's
        // node.
        const auto name = "varanel-test-recorder-" + juce::String(++recorders);
        // Each attempt starts without the previous attempt's file.
        wav.deleteFile();
        Process recorder({"pw-record", "--target", target.toStdString(), "-P",
                          ("{ node.name = " + name + " " + properties + " }").toStdString(), "--format", "f32", "--rate",
                          std::to_string(recordRate), "--channels", std::to_string(recordChannels),
                          wav.getFullPathName().toStdString()});
        // Up to 15 s per attempt and three attempts, so at most about 45 s before giving up.
        if (waitForGraph([&](const ServerGraph& graph) {
                return recorder.hasExited() || (graph.nodeState(name) == "running" && graph.portsLinked(name, "input"));
            }, 15000)
            && !recorder.hasExited())
            return recorder;
        recorder.stop();
    }
    return {};
}

Process LiveStack::record(const juce::String& nodeName, const juce::File& wav)
{
    return startRecorder(nodeName, {}, wav);
}

Process LiveStack::recordSink(const juce::String& nodeName, const juce::File& wav)
{
    return startRecorder(nodeName, "stream.capture.sink = true", wav);
}

bool LiveStack::waitForRecorded(const juce::File& wav, double seconds)
{
    // For example, 2 s gives 96000 frames × 2 channels × 4 bytes = 768000 bytes beyond the size at
    // the time of the call.
    const auto bytes = static_cast<juce::int64>(seconds * recordRate) * recordChannels * static_cast<juce::int64>(sizeof(float));
    const auto from = wav.getSize();
    // The deadline grows with the length: 2 s allows 30000 + 20000 = 50000 ms.
    return waitUntil([&] { return wav.getSize() >= from + bytes; }, 30000 + static_cast<int>(seconds * 10000.0));
}

juce::File writeStereoWav(const juce::File& file, const std::vector<float>& mono)
{
    // Both channels carry the same mono signal.
    juce::AudioBuffer<float> buffer(2, static_cast<int>(mono.size()));
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom(c, 0, mono.data(), static_cast<int>(mono.size()));
    file.deleteFile();  // an output stream would append to an existing file
    juce::WavAudioFormat wav;
    // The writer takes over the released stream; the unique_ptr deletes the writer when the
    // function returns, which closes the file.
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(file.createOutputStream().release(), 48000.0, 2, 32, {}, 0));
    writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
    return file;
}

}  // namespace vrn::test
