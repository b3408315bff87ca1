#pragma once

// A private D-Bus session bus and the stand-in tray tests/app/sni_host.py (a
// StatusNotifierWatcher with a host, in Python's Gio) for the tray tests: the test drives the
// tray through its stdin and reads what it saw, one JSON object a line, from its stdout.

#include "tests/support/LiveStack.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vrn::test
{

constexpr int trayDeadlineMs = 30000;

// The program's path: as given when it has a slash, else the first in PATH.
inline std::string findProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    for (const auto& folder : juce::StringArray::fromTokens(path != nullptr ? path : "/usr/bin:/bin", ":", ""))
        if (const auto candidate = (folder + "/" + name.c_str()).toStdString(); access(candidate.c_str(), X_OK) == 0)
            return candidate;
    return name;
}

// A child process with its stdin and stdout on pipes, stopped by its own id. It ends with the
// test process even when that crashes, so that no bus daemon outlives a failed test.
class PipedProcess
{
public:
    enum class Errors
    {
        shown,    // on the test's stderr
        dropped,  // to /dev/null
    };

    explicit PipedProcess(const std::vector<std::string>& arguments, Errors errors = Errors::shown)
    {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0)
            return;
        if (pipe2(fromChild, O_CLOEXEC) != 0)
        {
            close(toChild[0]);
            close(toChild[1]);
            return;
        }
        const int null = errors == Errors::dropped ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
        const auto program = findProgram(arguments.front());
        std::vector<char*> argv;
        for (const auto& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);

        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0)
        {
            // Only calls that are safe between fork and exec in a process with threads.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            dup2(toChild[0], STDIN_FILENO);
            dup2(fromChild[1], STDOUT_FILENO);
            if (null >= 0)
                dup2(null, STDERR_FILENO);
            execve(program.c_str(), argv.data(), environ);
            _exit(127);
        }
        if (null >= 0)
            close(null);
        close(toChild[0]);
        close(fromChild[1]);
        input = toChild[1];
        output = fromChild[0];
        fcntl(output, F_SETFL, O_NONBLOCK);
    }
    ~PipedProcess() { stop(); }
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    bool running() const { return pid > 0; }

    void send(const juce::String& line)
    {
        const auto text = (line + "\n").toStdString();
        if (input >= 0)
        {
            EXPECT_EQ(write(input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        }
    }

    // Every complete line the process has written so far.
    const std::vector<juce::String>& lines()
    {
        char buffer[4096];
        ssize_t n = 0;
        while (output >= 0 && (n = read(output, buffer, sizeof(buffer))) > 0)
            partial.append(buffer, static_cast<size_t>(n));
        for (auto end = partial.find('\n'); end != std::string::npos; end = partial.find('\n'))
        {
            received.push_back(juce::String::fromUTF8(partial.data(), static_cast<int>(end)));
            partial.erase(0, end + 1);
        }
        return received;
    }

    // The signal, then SIGKILL when it has not ended after a while.
    void stop(int signal = SIGTERM)
    {
        for (int* fd : {&input, &output})
            if (*fd >= 0)
            {
                close(*fd);
                *fd = -1;
            }
        if (pid <= 0)
            return;
        kill(pid, signal);
        bool ended = false;
        for (int waited = 0; waited < 10000 && !ended; waited += 10)
        {
            ended = waitpid(pid, nullptr, WNOHANG) == pid;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }

private:
    pid_t pid = -1;
    int input = -1, output = -1;
    std::string partial;
    std::vector<juce::String> received;
};

// Sets an environment variable while it lives, then puts back what was there.
class ScopedVariable
{
public:
    ScopedVariable(const char* variableName, const juce::String& value) : name(variableName)
    {
        if (const char* previous = std::getenv(name))
            before = previous;
        setenv(name, value.toRawUTF8(), 1);
    }
    ~ScopedVariable()
    {
        if (before.has_value())
            setenv(name, before->c_str(), 1);
        else
            unsetenv(name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name;
    std::optional<std::string> before;
};

// A private session bus: DBUS_SESSION_BUS_ADDRESS points at it until it stops.
class PrivateSessionBus
{
public:
    // Empty on success, else what went wrong.
    juce::String start()
    {
        // Its only complaint here is about the file limit it may not raise.
        daemon = std::make_unique<PipedProcess>(std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address"},
                                                PipedProcess::Errors::dropped);
        if (!daemon->running())
            return "dbus-daemon did not start";
        if (!waitUntil([this] { return !daemon->lines().empty(); }))
            return "dbus-daemon printed no address";
        address = std::make_unique<ScopedVariable>("DBUS_SESSION_BUS_ADDRESS", daemon->lines().front());
        return {};
    }
    void stop()
    {
        daemon.reset();
        address.reset();
    }

private:
    std::unique_ptr<PipedProcess> daemon;
    std::unique_ptr<ScopedVariable> address;
};

// The stand-in tray (see sni_host.py for what it says and understands).
class TrayHost
{
public:
    explicit TrayHost(bool withHost = true)
        : process(withHost ? std::vector<std::string>{"/usr/bin/python3", VARANEL_SNI_HOST}
                           : std::vector<std::string>{"/usr/bin/python3", VARANEL_SNI_HOST, "--no-host"})
    {
    }

    // Waits until the watcher's name is its own.
    bool ready() { return process.running() && !next("ready").isVoid(); }

    void send(const juce::String& command) { process.send(command); }

    // The first line not taken yet that has the key, or an error; void when none came in time.
    juce::var next(const char* key, int timeoutMs = trayDeadlineMs)
    {
        juce::var found;
        waitUntil(
            [&] {
                const auto& lines = process.lines();
                taken.resize(lines.size(), false);
                for (size_t i = 0; i < lines.size(); ++i)
                {
                    if (taken[i])
                        continue;
                    const auto event = juce::JSON::parse(lines[i]);
                    if (event.hasProperty(key) || event.hasProperty("error"))
                    {
                        taken[i] = true;
                        found = event;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    juce::var ask(const juce::String& command, const char* key)
    {
        send(command);
        return next(key);
    }

    void stop() { process.stop(); }

private:
    PipedProcess process;
    std::vector<bool> taken;
};


// The entry with that label (as the desktop shows it); void when there is none.
inline juce::var entry(const juce::var& node, const juce::String& label)
{
    if (node["props"]["label"].toString() == label)
        return node;
    if (auto* children = node["children"].getArray())
        for (const auto& child : *children)
            if (const auto found = entry(child, label); !found.isVoid())
                return found;
    return {};
}

inline int idOf(const juce::var& layout, const juce::String& label)
{
    const auto found = entry(layout, label);
    return found.isVoid() ? -1 : static_cast<int>(found["id"]);
}


}  // namespace vrn::test
