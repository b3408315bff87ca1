/*
 * Starts programs with posix_spawnp rather than a shell, with the standard streams on /dev/null,
 * higher descriptors closed and a session of their own. A detached thread reaps each child, and
 * the helpers check PATH before starting anything.
 */
#include "platform/DesktopLaunch.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vrn
{

bool launchDetached(const juce::StringArray& arguments)
{
    // A program that is not found fails here, before anything is spawned.
    if (arguments.isEmpty() || !isProgramInstalled(arguments[0]))
        return false;

    // storage owns the bytes that argv points into, so it must outlive the spawn; argv ends with
    // nullptr, as exec-style arrays require.
    std::vector<std::string> storage;
    for (const auto& argument : arguments)
        storage.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 0 opens read-only, and 1 and 2 write-only.
    for (int fd = 0; fd < 3; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // Nothing of this program's (sockets, the lock, the sound server's connection) goes with it.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // POSIX_SPAWN_SETSID gives the child a new session with no controlling terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    pid_t pid = -1;
    // posix_spawnp returns the error number itself instead of setting errno.
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;

    // The child is reaped when it ends, however long it runs (a settings window stays open).
    std::thread([pid] {
        int status = 0;
        // The wait is retried only when a signal interrupts it; pid is captured by value because
        // the thread outlives this call.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    return true;
}

bool openWithDesktop(const juce::String& pathOrUrl)
{
    return pathOrUrl.isNotEmpty() && launchDetached({"xdg-open", pathOrUrl});
}

bool isProgramInstalled(const juce::String& name)
{
    if (name.isEmpty())
        return false;
    // A name with a slash is a path and is checked as it stands, without searching PATH.
    if (name.containsChar('/'))
        return access(name.toRawUTF8(), X_OK) == 0;
    // An unset PATH falls back to this list, and empty entries are skipped.
    const auto path = juce::SystemStats::getEnvironmentVariable("PATH", "/usr/local/bin:/usr/bin:/bin");
    for (const auto& folder : juce::StringArray::fromTokens(path, ":", {}))
        if (folder.isNotEmpty() && access(juce::File(folder).getChildFile(name).getFullPathName().toRawUTF8(), X_OK) == 0)
            return true;
    return false;
}

bool soundSettingsInstalled()
{
    return isProgramInstalled("pavucontrol");
}

bool openSoundSettings()
{
    // pavucontrol's fourth tab lists the input devices, where the microphones are.
    return soundSettingsInstalled() && launchDetached({"pavucontrol", "--tab=4"});
}

}  // namespace vrn
