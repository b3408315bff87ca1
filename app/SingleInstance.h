#pragma once

// One running program per user. The first start holds a lock on a file in the user's private
// runtime folder and listens on a Unix socket beside it; a later start finds the lock taken,
// sends its command line through the socket and ends. The kernel drops the lock of a crashed
// process, so the next start takes over (and replaces the socket it left behind).
// Message thread only.

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

namespace vrn
{

class SingleInstance
{
public:
    enum class Outcome
    {
        first,       // this process runs the program
        handedOver,  // another one runs and has our command line
        failed,      // no private folder, or the running one cannot be reached: see error()
    };

    // folder: where the lock and the socket live; by default $XDG_RUNTIME_DIR (or a private
    // folder of our own in the temporary folder when it is not set or not ours alone).
    explicit SingleInstance(juce::File folder = defaultFolder());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Outcome start(const juce::String& commandLine);
    const juce::String& error() const { return errorText; }

    // For the first instance: each command line a later start sends arrives here, on the message
    // thread.
    void listen(std::function<void(const juce::String&)> receiver);

    static juce::File defaultFolder();

private:
    bool becomeFirst();
    bool handOver(const juce::String& commandLine);
    void acceptConnection();
    void readFrom(int client);

    juce::File folder;
    juce::String errorText;
    int lockDescriptor = -1;
    int listenDescriptor = -1;
    std::function<void(const juce::String&)> onCommandLine;
    std::map<int, juce::MemoryBlock> pending;  // connections still sending
};

}  // namespace vrn
