#include "platform/RunningProcesses.h"

#include <cerrno>
#include <cstdlib>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vrn
{
namespace
{

// The last part of a path, split at "/" and at "\" (a Windows path in a command line).
juce::String baseName(const juce::String& path)
{
    const int slash = std::max(path.lastIndexOfChar('/'), path.lastIndexOfChar('\\'));
    return path.substring(slash + 1);
}

}  // namespace

juce::String programNameForm(const juce::String& text)
{
    juce::String out;
    out.preallocateBytes(text.getNumBytesAsUTF8());
    for (auto c : text)
        out += (c >= 'A' && c <= 'Z') ? static_cast<juce::juce_wchar>(c - 'A' + 'a') : c;
    return out;
}

namespace
{

// Reads at most limit bytes of a small file at a path relative to a folder descriptor.
std::string readSmall(int folder, const char* name, size_t limit)
{
    std::string text;
    const int fd = openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    text.resize(limit);
    const ssize_t got = read(fd, text.data(), limit);
    close(fd);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

// The real user id in /proc/PID/status ("Uid:" real, effective, saved, file system); -1 unknown.
long realUser(int folder)
{
    const auto status = readSmall(folder, "status", 4096);
    const auto at = status.find("\nUid:");
    if (at == std::string::npos)
        return -1;
    return std::strtol(status.c_str() + at + 5, nullptr, 10);
}

}  // namespace

juce::String processName(const juce::String& firstArgument, const juce::String& executable, const juce::String& comm)
{
    // A compatibility layer runs the Windows program in its own loader; the command line names
    // the program. Only a ".exe" is trusted there: other programs rewrite their command line.
    if (const auto first = baseName(firstArgument); first.endsWithIgnoreCase(".exe") && first.length() > 4)
        return programNameForm(first);
    if (executable.isNotEmpty())
    {
        auto name = baseName(executable);
        if (name.endsWith(" (deleted)"))
            name = name.dropLastCharacters(10);
        return programNameForm(name);
    }
    return programNameForm(comm.trimEnd());
}

juce::StringArray getRunningProcesses(const juce::File& procFolder, ProcessScan scan)
{
    juce::StringArray names;
    DIR* proc = opendir(procFolder.getFullPathName().toRawUTF8());
    if (proc == nullptr)
        return names;
    const uid_t me = getuid();
    const pid_t self = getpid();
    while (const dirent* entry = readdir(proc))
    {
        const char* pidText = entry->d_name;
        if (*pidText < '1' || *pidText > '9')
            continue;
        if (scan.withoutSelf && std::atoi(pidText) == self)
            continue;
        const int folder = openat(dirfd(proc), pidText, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            continue;  // ended meanwhile
        // The owner from the process's own record: the folder of a process that may not be
        // examined (not dumpable) belongs to root whoever runs it.
        if (scan.currentUserOnly && realUser(folder) != static_cast<long>(me))
        {
            close(folder);
            continue;
        }

        // argv[0] is the command line up to its first NUL.
        const auto commandLine = readSmall(folder, "cmdline", 4096);
        const auto firstArgument = juce::String::fromUTF8(commandLine.c_str());
        char target[PATH_MAX];
        const ssize_t length = readlinkat(folder, "exe", target, sizeof(target) - 1);
        const auto executable = length > 0 ? juce::String::fromUTF8(target, static_cast<int>(length)) : juce::String();
        juce::String comm;
        if (commandLine.empty() && executable.isEmpty())
        {
            close(folder);
            continue;  // a kernel thread (or a process that has just ended)
        }
        if (executable.isEmpty())
            comm = juce::String::fromUTF8(readSmall(folder, "comm", 64).c_str());
        close(folder);

        if (const auto name = processName(firstArgument, executable, comm); name.isNotEmpty())
            names.add(name);
    }
    closedir(proc);
    names.sort(false);
    names.removeDuplicates(false);
    return names;
}

juce::StringArray getRunningProcesses(ProcessScan scan)
{
    return getRunningProcesses(juce::File("/proc"), scan);
}

}  // namespace vrn
