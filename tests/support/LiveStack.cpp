#include "tests/support/LiveStack.h"

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace vrn::test
{

Process::Process(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        pid = -1;
}

Process::Process(Process&& other) noexcept : pid(other.pid)
{
    other.pid = -1;
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other)
    {
        stop();
        pid = other.pid;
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
    if (pid <= 0)
        return true;
    for (int waited = 0; waited <= milliseconds; waited += 20)
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            pid = -1;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void Process::stop(int signal, int graceMs)
{
    if (pid <= 0)
        return;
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
    return rate > 0 ? " audio.rate=" + juce::String(rate) : juce::String();
}
}  // namespace

juce::String runCommand(const juce::StringArray& arguments, int timeoutMs)
{
    juce::ChildProcess child;
    if (!child.start(arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return "could not start " + arguments[0];
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish(timeoutMs);
    return output;
}

juce::String LiveStack::start(bool withCable)
{
    stop();
    directory = juce::File::createTempFile("varanel-pipewire");
    if (!directory.createDirectory())
        return "cannot create " + directory.getFullPathName();
    const auto run = directory.getChildFile("run");
    const auto conf = directory.getChildFile("conf/pipewire/pipewire.conf.d");
    run.createDirectory();
    run.setExecutePermission(true);
    conf.createDirectory();
    for (const char* name : {"pipewire-test.conf", "pipewire-test-cable.conf"})
    {
        const auto source = juce::File(VARANEL_SOURCE_DIR "/tests/live").getChildFile(name);
        if ((withCable || source.getFileName() == "pipewire-test.conf") && !source.copyFileTo(conf.getChildFile(name)))
            return "cannot copy " + source.getFullPathName();
    }
    cable = withCable;
    ::chmod(run.getFullPathName().toRawUTF8(), 0700);

    const auto bus = "unix:path=" + directory.getChildFile("bus").getFullPathName();
    setenv("XDG_RUNTIME_DIR", run.getFullPathName().toRawUTF8(), 1);
    setenv("XDG_CONFIG_HOME", directory.getChildFile("conf").getFullPathName().toRawUTF8(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.toRawUTF8(), 1);
    unsetenv("PIPEWIRE_RUNTIME_DIR");
    unsetenv("PIPEWIRE_REMOTE");

    dbus = Process({"dbus-daemon", "--session", "--nofork", "--address=" + bus.toStdString()});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return startServer();
}

juce::String LiveStack::startServer()
{
    const auto run = directory.getChildFile("run");
    pipewire = Process({"pipewire"});
    for (int i = 0; i < 100 && !run.getChildFile("pipewire-0").exists(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    wireplumber = Process({"wireplumber"});
    for (int i = 0; i < 100; ++i)
    {
        if ((!cable || nodeExists("cable-input")) && nodeExists("test-headphones"))
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the session manager settle
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "the PipeWire stack did not come up (pipewire " + juce::String(pipewire.running() ? "running" : "not running") + ")";
}

juce::String LiveStack::restartServer(int pauseMs)
{
    wireplumber.stop(SIGTERM);
    pipewire.stop(SIGTERM);
    directory.getChildFile("run/pipewire-0").deleteFile();
    directory.getChildFile("run/pipewire-0.lock").deleteFile();
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    return startServer();
}

void LiveStack::stop()
{
    wireplumber.stop(SIGTERM);
    pipewire.stop(SIGTERM);
    dbus.stop(SIGTERM);
    if (directory.exists())
        directory.deleteRecursively();
}

bool LiveStack::nodeExists(const juce::String& nodeName)
{
    return runCommand({"pw-cli", "ls", "Node"}).contains("node.name = \"" + nodeName + "\"");
}

juce::String LiveStack::nodeId(const juce::String& nodeName)
{
    // "id N, type PipeWire:Interface:Node/3" lines precede each node's properties.
    juce::String id;
    for (const auto& line : juce::StringArray::fromLines(runCommand({"pw-cli", "ls", "Node"})))
    {
        const auto trimmed = line.trim();
        if (trimmed.startsWith("id "))
            id = trimmed.fromFirstOccurrenceOf("id ", false, false).upToFirstOccurrenceOf(",", false, false);
        if (trimmed == "node.name = \"" + nodeName + "\"")
            return id;
    }
    return {};
}

bool LiveStack::createNode(const juce::String& properties, const juce::String& nodeName)
{
    runCommand({"pw-cli", "create-node", "adapter", properties});
    for (int i = 0; i < 50; ++i)
    {
        if (nodeExists(nodeName))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void LiveStack::sendNodeCommand(const juce::String& nodeName, const juce::String& command)
{
    if (const auto id = nodeId(nodeName); id.isNotEmpty())
        runCommand({"pw-cli", "send-command", id, "Spa:Pod:Object:Command:Node:" + command, "{}"});
}

bool LiveStack::createMicrophone(int rate)
{
    return createNode("{ factory.name=support.null-audio-sink node.name=test-microphone node.description=\"Test Mikrofon\" "
                      "media.class=Audio/Source/Virtual audio.position=[FL FR] object.linger=true" + rateProperty(rate) + " }",
                      "test-microphone");
}

bool LiveStack::createSink(const juce::String& nodeName, const juce::String& description, int rate)
{
    return createNode("{ factory.name=support.null-audio-sink node.name=" + nodeName + " node.description=\"" + description
                          + "\" media.class=Audio/Sink audio.position=[FL FR] object.linger=true" + rateProperty(rate) + " }",
                      nodeName);
}

void LiveStack::removeNode(const juce::String& nodeName)
{
    if (const auto id = nodeId(nodeName); id.isNotEmpty())
        runCommand({"pw-cli", "destroy", id});
}

bool LiveStack::createProbe()
{
    if (!createNode("{ factory.name=support.null-audio-sink node.name=test-probe node.description=\"Test Sonde\" "
                    "media.class=Audio/Sink audio.position=[FL FR] object.linger=true }",
                    "test-probe"))
        return false;
    runCommand({"pw-link", "test-microphone:capture_FL", "test-probe:playback_FL"});
    runCommand({"pw-link", "cable-output:capture_FL", "test-probe:playback_FR"});
    return runCommand({"pw-link", "-l"}).contains("test-probe:playback_FR");
}

void LiveStack::removeProbe()
{
    removeNode("test-probe");
}

bool LiveStack::removeMicrophone()
{
    const auto id = nodeId("test-microphone");
    if (id.isEmpty())
        return false;
    runCommand({"pw-cli", "destroy", id});
    return !nodeExists("test-microphone");
}

Process LiveStack::playIntoMicrophone(const juce::File& wav)
{
    Process player({"pw-play", "-P", "{ node.autoconnect = false node.name = varanel-test-player }",
                    wav.getFullPathName().toStdString()});
    for (int i = 0; i < 100; ++i)
    {
        if (runCommand({"pw-link", "-o"}).contains("varanel-test-player:output_FL"))
        {
            runCommand({"pw-link", "varanel-test-player:output_FL", "test-microphone:input_FL"});
            runCommand({"pw-link", "varanel-test-player:output_FR", "test-microphone:input_FR"});
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return player;
}

Process LiveStack::recordSink(const juce::String& nodeName, const juce::File& wav)
{
    return Process({"pw-record", "--target", nodeName.toStdString(), "-P", "{ stream.capture.sink = true }", "--format",
                    "f32", "--channels", "2", wav.getFullPathName().toStdString()});
}

Process LiveStack::record(const juce::String& nodeName, const juce::File& wav)
{
    return Process({"pw-record", "--target", nodeName.toStdString(), "--format", "f32", wav.getFullPathName().toStdString()});
}

}  // namespace vrn::test
