#pragma once

// One connection to the PipeWire sound server: a thread loop, a core, the registry's list of
// audio nodes and the server's default sink and source (its "default" metadata). The
// connection notices when the server goes away (a restart or a crash); `shared` then hands out
// a new one as soon as the server answers again.
//
// Threads: the public operations run on any thread except PipeWire's own loop threads; the
// registry and metadata events arrive on this connection's loop thread.

#include <juce_core/juce_core.h>

#include <atomic>
#include <list>
#include <memory>
#include <vector>

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct pw_registry;
struct pw_proxy;
struct spa_dict;

namespace vrn
{

struct AudioNode
{
    uint32_t id = 0;
    juce::String name;         // node.name, which streams target
    juce::String description;  // node.description, which the user sees
    bool isSource = false;
    double rate = 0.0;         // the node's own audio.rate when it has a fixed one
    int channels = 0;          // its audio.channels when it names them
    bool hasInfo = false;      // its full properties have arrived
};

class PipeWireConnection
{
public:
    // Connects and waits up to firstAnswerMs for the server's first answer (the node list). A
    // connection for the devices asks for real-time priority for its streams; one that only
    // reads the server's state (realtime false) does not.
    explicit PipeWireConnection(bool realtime = true);
    ~PipeWireConnection();

    PipeWireConnection(const PipeWireConnection&) = delete;
    PipeWireConnection& operator=(const PipeWireConnection&) = delete;

    // The process's connection: the existing one while the server answers; after the server
    // went away, a new one once it answers again (tried at most once a second).
    static std::shared_ptr<PipeWireConnection> shared();
    // The process's connection as it is, without trying to connect (null when there was none):
    // for readers that must not wait.
    static std::shared_ptr<PipeWireConnection> current();

    // Connected and the server has not gone away since.
    bool connected() const { return core != nullptr && !lost.load(); }
    pw_thread_loop* threadLoop() const { return loop; }
    pw_core* serverCore() const { return core; }

    // Waits until the server has answered everything sent so far, at most timeoutMs; false
    // when it did not answer in time or is gone.
    bool roundTrip(int timeoutMs);

    // A copy of the audio nodes; true in complete when every node's properties have arrived.
    std::vector<AudioNode> audioNodes(bool* complete = nullptr);

    // node.name of the server's default source or sink; empty when the server names none.
    // Kept current by a listener on the server's "default" metadata: no round trip.
    juce::String defaultNodeName(bool source);

    // Asks the session manager to make the source with this node.name the default microphone
    // ("default.configured.audio.source" in the "default" metadata; the session manager then
    // sets the effective default and remembers the choice). Returns at once; false when the
    // server has no such source or no "default" metadata.
    bool requestDefaultSource(const juce::String& nodeName);
    // The server has the "default" metadata (a session manager runs).
    bool hasDefaultMetadata();

    // Asks the server to destroy the nodes with these node.names; returns how many it was asked
    // to destroy.
    int destroyNodes(const juce::StringArray& nodeNames);

    // Asks the server to make an object with one of its factories ("adapter" for a node,
    // "link-factory" for a link) that stays when this process ends (object.linger). Waits for
    // the server's answer; false when it refused or did not answer.
    bool createLingeringObject(const char* factory, const char* type, uint32_t version,
                               const juce::StringPairArray& properties);

    // The global id of a node's port, by the node's node.name and the port's port.name; 0
    // while the server has not announced it.
    uint32_t portId(const juce::String& nodeName, const juce::String& portName);

    static constexpr int firstAnswerMs = 1000;

private:
    struct NodeWatch;
    struct Hooks;

    void added(uint32_t id, const char* type, const spa_dict* props);
    void removed(uint32_t id);
    void nodeInfo(uint32_t id, const spa_dict* props);
    void defaultChanged(const char* key, const char* value);
    void serverGone();

    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    pw_proxy* metadata = nullptr;
    uint32_t metadataId = 0;
    std::unique_ptr<Hooks> hooks;
    std::list<NodeWatch> watches;  // stable addresses for their listeners
    std::atomic<bool> lost{false};

    // Guarded by the thread loop's lock.
    int pendingSync = 0;
    bool syncDone = false;
    std::vector<AudioNode> nodes;
    struct Port
    {
        uint32_t id = 0, nodeId = 0;
        juce::String name;
    };
    std::vector<Port> ports;
    std::vector<std::pair<uint32_t, juce::String>> allNodeNames;  // every node, for the ports
    std::vector<pw_proxy*> created;
    juce::String defaultSource, defaultSink;
};

}  // namespace vrn
