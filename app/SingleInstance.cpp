/*
 * start picks the role: it checks that the folder is private, then tries a non-blocking flock. The
 * lock holder binds a listening socket in becomeFirst; any other process sends its command line in
 * handOver. The first instance then calls listen. acceptConnection registers each client, and
 * readFrom gathers its bytes in pending until the sender closes, then hands the text to the
 * receiver. The destructor unregisters and closes every descriptor, removes the socket file and
 * releases the lock.
 */
#include "app/SingleInstance.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vrn
{
namespace
{

// Cap on one command line: handOver cuts what it sends to this, and readFrom drops chunks that
// would go past it.
constexpr size_t maxMessageBytes = 64 * 1024;

// A folder only this user can enter: a real folder (not a link), owned by us, mode 0700.
bool isPrivateFolder(const juce::File& folder)
{
    struct stat info {};
    if (::lstat(folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    // lstat does not follow a link. Any group or other bit fails the mask, so 0755 fails and 0700
    // passes.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 0077) == 0;
}

bool makeAddress(const juce::File& socketFile, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const auto path = socketFile.getFullPathName().toStdString();
    // The path needs room for its terminating zero, which the zeroed address provides, so a length
    // equal to the size is refused.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    return true;
}

}  // namespace

SingleInstance::SingleInstance(juce::File lockFolder) : folder(std::move(lockFolder)) {}

SingleInstance::~SingleInstance()
{
    for (const auto& [client, data] : pending)
    {
        juce::LinuxEventLoop::unregisterFdCallback(client);
        ::close(client);
    }
    if (listenDescriptor >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback(listenDescriptor);
        ::close(listenDescriptor);
        // Only the lock holder has a listening descriptor, so only it removes the socket file.
        folder.getChildFile("varanel-pro.socket").deleteFile();
    }
    if (lockDescriptor >= 0)
        ::close(lockDescriptor);  // releases the lock
}

juce::File SingleInstance::defaultFolder()
{
    const auto runtime = juce::String::fromUTF8(std::getenv("XDG_RUNTIME_DIR"));
    if (runtime.isNotEmpty() && juce::File::isAbsolutePath(runtime) && isPrivateFolder(juce::File(runtime)))
        return juce::File(runtime);
    // For example, uid 1000 gives /tmp/varanel-pro-1000, which start creates and then checks.
    return juce::File("/tmp").getChildFile("varanel-pro-" + juce::String(static_cast<int>(::getuid())));
}

SingleInstance::Outcome SingleInstance::start(const juce::String& commandLine)
{
    if (!folder.isDirectory())
        ::mkdir(folder.getFullPathName().toRawUTF8(), 0700);
    if (!isPrivateFolder(folder))
    {
        errorText = "the folder " + folder.getFullPathName() + " is not private to this user";
        return Outcome::failed;
    }
    const auto lockPath = folder.getChildFile("varanel-pro.lock").getFullPathName();
    // O_NOFOLLOW refuses a link put in place of the lock file.
    lockDescriptor = ::open(lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockDescriptor < 0)
    {
        errorText = "cannot open " + lockPath + ": " + juce::String(std::strerror(errno));
        return Outcome::failed;
    }
    // LOCK_NB fails at once when another process holds the lock, instead of waiting.
    if (::flock(lockDescriptor, LOCK_EX | LOCK_NB) == 0)
        return becomeFirst() ? Outcome::first : Outcome::failed;

    ::close(lockDescriptor);
    lockDescriptor = -1;
    return handOver(commandLine) ? Outcome::handedOver : Outcome::failed;
}

bool SingleInstance::becomeFirst()
{
    const auto socketFile = folder.getChildFile("varanel-pro.socket");
    sockaddr_un address;
    if (!makeAddress(socketFile, address))
    {
        errorText = "the path " + socketFile.getFullPathName() + " is too long for a socket";
        return false;
    }
    ::unlink(address.sun_path);  // left by a process that ended without removing it
    listenDescriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // chmod 0600 after bind limits connections to this user.
    if (listenDescriptor < 0 || ::bind(listenDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::chmod(address.sun_path, 0600) != 0 || ::listen(listenDescriptor, 8) != 0)
    {
        errorText = "cannot listen on " + socketFile.getFullPathName() + ": " + juce::String(std::strerror(errno));
        if (listenDescriptor >= 0)
            ::close(listenDescriptor);
        listenDescriptor = -1;
        return false;
    }
    return true;
}

bool SingleInstance::handOver(const juce::String& commandLine)
{
    sockaddr_un address;
    if (!makeAddress(folder.getChildFile("varanel-pro.socket"), address))
        return false;
    // The running one may have taken the lock a moment ago and not be listening yet.
    for (int attempt = 0; attempt < 30; ++attempt)
    {
        // A new socket for each attempt, because a socket whose connect failed is not reused.
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0)
            break;
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        {
            const auto* data = commandLine.toRawUTF8();
            size_t left = std::min(std::strlen(data), maxMessageBytes);
            bool sent = true;
            while (left > 0 && sent)
            {
                const auto written = ::send(client, data, left, MSG_NOSIGNAL);
                // Only EINTR is retried within an attempt. A zero or any other error ends it, and
                // the next attempt sends the whole line again.
                sent = written > 0 || (written < 0 && errno == EINTR);
                if (written > 0)
                {
                    data += written;
                    left -= static_cast<size_t>(written);
                }
            }
            ::close(client);
            if (sent)
                return true;
        }
        else
        {
            ::close(client);
        }
        // 30 attempts of 100 ms give about three seconds before giving up.
        juce::Thread::sleep(100);
    }
    errorText = "Varanel Pro is already running but does not answer";
    return false;
}

void SingleInstance::listen(std::function<void(const juce::String&)> receiver)
{
    onCommandLine = std::move(receiver);
    // Without a listening socket the receiver is stored but never called.
    if (listenDescriptor >= 0)
        juce::LinuxEventLoop::registerFdCallback(listenDescriptor, [this](int) { acceptConnection(); });
}

void SingleInstance::acceptConnection()
{
    for (;;)
    {
        // Accepts until the non-blocking call fails, so every waiting connection is taken in one
        // wake.
        const int client = ::accept4(listenDescriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            return;
        // Creates an empty buffer for this client.
        pending[client];
        juce::LinuxEventLoop::registerFdCallback(client, [this](int fd) { readFrom(fd); });
    }
}

void SingleInstance::readFrom(int client)
{
    const auto entry = pending.find(client);
    if (entry == pending.end())
        return;
    auto& data = entry->second;
    char buffer[4096];
    for (;;)
    {
        const auto got = ::recv(client, buffer, sizeof(buffer), 0);
        if (got > 0)
        {
            // A chunk that would pass the cap is dropped, but reading goes on so that the
            // connection is still drained.
            if (data.getSize() + static_cast<size_t>(got) <= maxMessageBytes)
                data.append(buffer, static_cast<size_t>(got));
            continue;
        }
        // Nothing more to read for now: the buffer stays in pending, and the callback fires again
        // when more arrives.
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;  // more to come
        break;       // end of the message, or the sender went away
    }
    // The sender closing its end marks the end of the message. Any other error also delivers what
    // arrived so far.
    const auto text = juce::String::fromUTF8(static_cast<const char*>(data.getData()), static_cast<int>(data.getSize()));
    juce::LinuxEventLoop::unregisterFdCallback(client);
    ::close(client);
    // Cleanup is done before the receiver runs, so the receiver finds no trace of this connection.
    pending.erase(client);
    if (onCommandLine)
        onCommandLine(text);
}

}  // namespace vrn
