/*
 * Holds one client connection to the PipeWire server, running on a thread loop of its own.
 * Registry events on the loop thread fill the lists of audio nodes, ports and node names, and bind
 * the "default" metadata, whose properties set the default sink and source names. The public
 * methods read or change that state only under the loop lock. roundTrip waits until the server
 * answers a sync, so every event sent before it has arrived, and shared() hands out one
 * process-wide connection, replacing it when its server is gone.
 */
#include "platform/PipeWireConnection.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace vrn
{

// One bound node: the info callback receives this record as its data and reaches the connection
// and the node id through owner and id.
struct PipeWireConnection::NodeWatch
{
    PipeWireConnection* owner = nullptr;
    uint32_t id = 0;
    pw_proxy* proxy = nullptr;
    spa_hook listener{};
};

// PipeWire keeps the hooks by address, so they live in a separate heap block whose address stays
// fixed.
struct PipeWireConnection::Hooks
{
    spa_hook core{}, registry{}, metadata{};
};

namespace
{

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// "default.audio.sink" and "default.audio.source" hold JSON such as {"name":"alsa_output.x"}.
juce::String nodeNameFromJson(const char* value)
{
    // A null value, as when the key is deleted, gives an empty name; so does text that is not JSON
    // or has no "name".
    if (value == nullptr)
        return {};
    return juce::JSON::parse(juce::String::fromUTF8(value)).getProperty("name", {}).toString();
}

}  // namespace

PipeWireConnection::PipeWireConnection(bool realtime) : hooks(std::make_unique<Hooks>())
{
    static std::once_flag initialised;
    // pw_init runs once per process, however many connections are made.
    std::call_once(initialised, [] { pw_init(nullptr, nullptr); });

    loop = pw_thread_loop_new("Varanel PipeWire", nullptr);
    if (loop == nullptr)
        return;
    // The real-time client configuration: the data thread that runs the device callbacks gets
    // real-time priority (directly where allowed, else through RealtimeKit), as the server's own.
    context = pw_context_new(pw_thread_loop_get_loop(loop),
                             pw_properties_new(PW_KEY_CONFIG_NAME, realtime ? "client-rt.conf" : "client.conf", nullptr), 0);
    if (context == nullptr || pw_thread_loop_start(loop) < 0)
        return;

    // Holding the loop lock keeps the loop thread's callbacks from running until every listener is
    // in place.
    pw_thread_loop_lock(loop);
    core = pw_context_connect(context, nullptr, 0);
    if (core != nullptr)
    {
        static const pw_core_events coreEvents = {
            .version = PW_VERSION_CORE_EVENTS,
            .done = [](void* self, uint32_t id, int seq) {
                auto* c = static_cast<PipeWireConnection*>(self);
                // Only the answer to the newest sync counts; a late done from an earlier,
                // timed-out round trip is ignored.
                if (id == PW_ID_CORE && seq == c->pendingSync)
                {
                    c->syncDone = true;
                    pw_thread_loop_signal(c->loop, false);
                }
            },
            .error = [](void* self, uint32_t id, int, int res, const char*) {
                // The connection itself broke: the server stopped, restarted or crashed.
                if (id == PW_ID_CORE && res == -EPIPE)
                    static_cast<PipeWireConnection*>(self)->serverGone();
            },
        };
        pw_core_add_listener(core, &hooks->core, &coreEvents, this);

        // The registry reports every existing global and each later addition through global, and
        // each removal through global_remove.
        registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
        static const pw_registry_events registryEvents = {
            .version = PW_VERSION_REGISTRY_EVENTS,
            .global = [](void* self, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict* props) {
                static_cast<PipeWireConnection*>(self)->added(id, type, props);
            },
            .global_remove = [](void* self, uint32_t id) { static_cast<PipeWireConnection*>(self)->removed(id); },
        };
        pw_registry_add_listener(registry, &hooks->registry, &registryEvents, this);
    }
    // The round trips below take the lock themselves. The first answer means every existing global
    // has arrived and the nodes are bound; the second lets their info and the metadata's
    // properties follow. A silent server skips the second, so the wait is at most twice
    // firstAnswerMs.
    pw_thread_loop_unlock(loop);

    // The node list and the nodes' details.
    if (roundTrip(firstAnswerMs))
        roundTrip(firstAnswerMs);
}

PipeWireConnection::~PipeWireConnection()
{
    // The loop thread stops first, so no callback runs while the hooks and proxies below are taken
    // down, from the objects to the core, the context and the loop.
    if (loop != nullptr)
        pw_thread_loop_stop(loop);
    for (auto& watch : watches)
    {
        spa_hook_remove(&watch.listener);
        pw_proxy_destroy(watch.proxy);
    }
    if (metadata != nullptr)
    {
        spa_hook_remove(&hooks->metadata);
        pw_proxy_destroy(metadata);
    }
    // Only the proxies end here; the objects were created lingering and stay on the server.
    for (auto* proxy : created)
        pw_proxy_destroy(proxy);
    if (registry != nullptr)
    {
        spa_hook_remove(&hooks->registry);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
    }
    if (core != nullptr)
    {
        spa_hook_remove(&hooks->core);
        pw_core_disconnect(core);
    }
    if (context != nullptr)
        pw_context_destroy(context);
    if (loop != nullptr)
        pw_thread_loop_destroy(loop);
}

namespace
{
// One attempt to connect at a time (it may wait for the server); the pointer itself under a lock
// of its own, so that current() never waits behind an attempt.
std::mutex attemptMutex, pointerMutex;
// A weak pointer, so the shared connection ends with its last user and the next shared() call
// makes a new one.
std::weak_ptr<PipeWireConnection> sharedConnection;
}  // namespace

std::shared_ptr<PipeWireConnection> PipeWireConnection::current()
{
    const std::lock_guard lock(pointerMutex);
    // current() never connects; it gives nullptr when no connection is alive.
    return sharedConnection.lock();
}

std::shared_ptr<PipeWireConnection> PipeWireConnection::shared()
{
    static double lastAttempt = -1.0e9;
    const std::lock_guard attempt(attemptMutex);
    auto connection = current();
    // A dead connection is handed back for one second after the last attempt: a failure at 0 ms is
    // returned again at 400 ms, and a new attempt is made at 1200 ms.
    if (connection != nullptr && (connection->connected() || nowMs() - lastAttempt < 1000.0))
        return connection;
    lastAttempt = nowMs();
    auto fresh = std::make_shared<PipeWireConnection>();
    // The first connection is kept even when it failed, so current() has one to give; later, a new
    // one that failed is dropped.
    if (connection == nullptr || fresh->connected())
    {
        const std::lock_guard lock(pointerMutex);
        sharedConnection = fresh;
        return fresh;
    }
    return connection;  // the server still does not answer: keep the old one, try again later
}

void PipeWireConnection::serverGone()
{
    lost.store(true);
    // Setting lost ends roundTrip's wait at once instead of at its deadline.
    pw_thread_loop_signal(loop, false);  // wakes a waiting round trip
}

bool PipeWireConnection::roundTrip(int timeoutMs)
{
    if (!connected())
        return false;
    pw_thread_loop_lock(loop);
    syncDone = false;
    // pw_core_sync returns the sequence number that the done event will carry, and the done
    // callback compares that number with pendingSync.
    pendingSync = pw_core_sync(core, PW_ID_CORE, pendingSync);
    timespec deadline{};
    // The deadline is absolute, so waking for any other reason does not lengthen the wait.
    pw_thread_loop_get_time(loop, &deadline, static_cast<int64_t>(timeoutMs) * SPA_NSEC_PER_MSEC);
    while (!syncDone && !lost.load())
        if (pw_thread_loop_timed_wait_full(loop, &deadline) != 0)
            break;  // timed out
    const bool answered = syncDone;
    pw_thread_loop_unlock(loop);
    return answered;
}

std::vector<AudioNode> PipeWireConnection::audioNodes(bool* complete)
{
    if (loop == nullptr)
        return {};
    pw_thread_loop_lock(loop);
    // Copied under the lock, because the loop thread changes the list whenever the server adds or
    // removes a node.
    auto copy = nodes;
    pw_thread_loop_unlock(loop);
    if (complete != nullptr)
        *complete = std::all_of(copy.begin(), copy.end(), [](const AudioNode& n) { return n.hasInfo; });
    return copy;
}

juce::String PipeWireConnection::defaultNodeName(bool source)
{
    if (loop == nullptr)
        return {};
    pw_thread_loop_lock(loop);
    // Empty until the metadata has reported the key, and empty again after the metadata is
    // removed.
    auto name = source ? defaultSource : defaultSink;
    pw_thread_loop_unlock(loop);
    return name;
}

bool PipeWireConnection::requestDefaultSource(const juce::String& nodeName)
{
    if (!connected() || nodeName.isEmpty())
        return false;
    // The value is JSON: written by the JSON writer, so that a name with quotes or backslashes
    // stays one name.
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty("name", nodeName);
    const auto value = juce::JSON::toString(juce::var(object.release()), juce::JSON::FormatOptions{}.withSpacing(juce::JSON::Spacing::none));

    pw_thread_loop_lock(loop);
    // The check uses the list as of the last events received; a roundTrip before this call brings
    // it up to date.
    const bool exists = std::any_of(nodes.begin(), nodes.end(), [&](const AudioNode& n) { return n.isSource && n.name == nodeName; });
    int result = -1;
    // This writes the configured default. The session manager then writes the effective
    // "default.audio.source", which reaches defaultChanged.
    if (exists && metadata != nullptr)
        result = pw_metadata_set_property(reinterpret_cast<pw_metadata*>(metadata), PW_ID_CORE,
                                          "default.configured.audio.source", "Spa:String:JSON", value.toRawUTF8());
    pw_thread_loop_unlock(loop);
    // True means the request was sent, not that the default has changed.
    return result >= 0;
}

bool PipeWireConnection::hasDefaultMetadata()
{
    if (!connected())
        return false;
    pw_thread_loop_lock(loop);
    const bool there = metadata != nullptr;
    pw_thread_loop_unlock(loop);
    return there;
}

int PipeWireConnection::destroyNodes(const juce::StringArray& nodeNames)
{
    if (!connected())
        return 0;
    int count = 0;
    pw_thread_loop_lock(loop);
    // allNodeNames holds every named node, not only audio ones; each node with a matching name is
    // destroyed, and the count is of requests sent.
    for (const auto& [id, name] : allNodeNames)
        if (nodeNames.contains(name))
        {
            pw_registry_destroy(registry, id);
            ++count;
        }
    pw_thread_loop_unlock(loop);
    return count;
}

bool PipeWireConnection::createLingeringObject(const char* factory, const char* type, uint32_t version,
                                              const juce::StringPairArray& properties)
{
    if (!connected())
        return false;
    pw_thread_loop_lock(loop);
    // object.linger keeps the object on the server after this connection ends.
    auto* props = pw_properties_new(PW_KEY_OBJECT_LINGER, "true", nullptr);
    for (int i = 0; i < properties.size(); ++i)
        pw_properties_set(props, properties.getAllKeys()[i].toRawUTF8(), properties.getAllValues()[i].toRawUTF8());
    auto* proxy = static_cast<pw_proxy*>(pw_core_create_object(core, factory, type, version, &props->dict, 0));
    pw_properties_free(props);
    if (proxy != nullptr)
        created.push_back(proxy);
    pw_thread_loop_unlock(loop);
    // True only when the proxy exists and the server answered the sync that followed its creation.
    return proxy != nullptr && roundTrip(firstAnswerMs);
}

uint32_t PipeWireConnection::portId(const juce::String& nodeName, const juce::String& portName)
{
    if (loop == nullptr)
        return 0;
    uint32_t id = 0;
    pw_thread_loop_lock(loop);
    // Returns 0 when no port matches; when several do, the last one found wins.
    for (const auto& [nodeId, name] : allNodeNames)
        if (name == nodeName)
            for (const auto& port : ports)
                if (port.nodeId == nodeId && port.name == portName)
                    id = port.id;
    pw_thread_loop_unlock(loop);
    return id;
}

// ---------------------------------------------------------------------------------------------
// Registry and metadata events (this connection's loop thread)

void PipeWireConnection::added(uint32_t id, const char* type, const spa_dict* props)
{
    // An object without properties is skipped, whatever its type.
    if (props == nullptr)
        return;
    if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0)
    {
        const char* name = spa_dict_lookup(props, "metadata.name");
        // Only the first metadata object named "default" is bound.
        if (metadata != nullptr || name == nullptr || std::strcmp(name, "default") != 0)
            return;
        metadata = static_cast<pw_proxy*>(pw_registry_bind(registry, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
        if (metadata == nullptr)
            return;
        metadataId = id;
        static const pw_metadata_events metadataEvents = {
            .version = PW_VERSION_METADATA_EVENTS,
            .property = [](void* self, uint32_t subject, const char* key, const char*, const char* value) {
                // Properties on the core subject are the global defaults; properties of single
                // objects are ignored.
                if (subject == PW_ID_CORE)
                    static_cast<PipeWireConnection*>(self)->defaultChanged(key, value);
                return 0;
            },
        };
        pw_metadata_add_listener(reinterpret_cast<pw_metadata*>(metadata), &hooks->metadata, &metadataEvents, this);
        return;
    }

    if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0)
    {
        const char* node = spa_dict_lookup(props, PW_KEY_NODE_ID);
        const char* port = spa_dict_lookup(props, PW_KEY_PORT_NAME);
        // The owning node's id arrives as text and is parsed here; a port missing either property
        // is not listed.
        if (node != nullptr && port != nullptr)
            ports.push_back({id, static_cast<uint32_t>(juce::String(node).getLargeIntValue()), juce::String::fromUTF8(port)});
        return;
    }
    if (std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0)
        return;
    // Recorded before the media-class filter, so destroyNodes and portId see every named node.
    if (const char* anyName = spa_dict_lookup(props, PW_KEY_NODE_NAME))
        allNodeNames.emplace_back(id, juce::String::fromUTF8(anyName));
    const char* mediaClass = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
    const char* name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
    if (mediaClass == nullptr || name == nullptr)
        return;
    const juce::String cls(mediaClass);
    // Virtual sources count as microphones; of the sinks, only "Audio/Sink" is listed.
    const bool source = cls == "Audio/Source" || cls == "Audio/Source/Virtual";
    const bool sink = cls == "Audio/Sink";
    if (!source && !sink)
        return;
    const char* description = spa_dict_lookup(props, PW_KEY_NODE_DESCRIPTION);
    AudioNode node;
    node.id = id;
    node.name = juce::String::fromUTF8(name);
    node.description = juce::String::fromUTF8(description != nullptr ? description : name);
    node.isSource = source;
    nodes.push_back(node);

    // The node's full properties (with a fixed audio.rate, if any) come with its info.
    auto* proxy = static_cast<pw_proxy*>(pw_registry_bind(registry, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
    if (proxy == nullptr)
        return;
    // Each bound node gets a watch holding its proxy and hook, so removed() and the destructor can
    // take both down.
    auto& watch = watches.emplace_back();
    watch.owner = this;
    watch.id = id;
    watch.proxy = proxy;
    static const pw_node_events nodeEvents = {
        .version = PW_VERSION_NODE_EVENTS,
        .info = [](void* self, const pw_node_info* info) {
            auto* w = static_cast<NodeWatch*>(self);
            w->owner->nodeInfo(w->id, info->props);
        },
    };
    pw_node_add_listener(reinterpret_cast<pw_node*>(proxy), &watch.listener, &nodeEvents, &watch);
}

void PipeWireConnection::nodeInfo(uint32_t id, const spa_dict* props)
{
    const char* rate = props != nullptr ? spa_dict_lookup(props, "audio.rate") : nullptr;
    const char* channels = props != nullptr ? spa_dict_lookup(props, "audio.channels") : nullptr;
    for (auto& node : nodes)
        if (node.id == id)
        {
            // hasInfo is set even when neither property is present; a missing property leaves the
            // earlier value.
            node.hasInfo = true;
            if (rate != nullptr)
                node.rate = juce::String(rate).getDoubleValue();
            if (channels != nullptr)
                node.channels = juce::String(channels).getIntValue();
        }
}

void PipeWireConnection::removed(uint32_t id)
{
    // The removed id may belong to a node, port or metadata object, so every list is filtered by
    // it; a node's ports leave with their own removal events.
    std::erase_if(nodes, [id](const AudioNode& n) { return n.id == id; });
    std::erase_if(ports, [id](const Port& p) { return p.id == id; });
    std::erase_if(allNodeNames, [id](const auto& n) { return n.first == id; });
    for (auto it = watches.begin(); it != watches.end(); ++it)
        if (it->id == id)
        {
            spa_hook_remove(&it->listener);
            pw_proxy_destroy(it->proxy);
            watches.erase(it);
            break;
        }
    if (metadata != nullptr && id == metadataId)
    {
        spa_hook_remove(&hooks->metadata);
        pw_proxy_destroy(metadata);
        metadata = nullptr;
        // Without the metadata the defaults are unknown, so the old names are cleared.
        defaultSink.clear();
        defaultSource.clear();
    }
}

void PipeWireConnection::defaultChanged(const char* key, const char* value)
{
    // A null key means every property on the subject was removed.
    if (key == nullptr)  // everything cleared
    {
        defaultSink.clear();
        defaultSource.clear();
    }
    else if (std::strcmp(key, "default.audio.sink") == 0)
        defaultSink = nodeNameFromJson(value);
    else if (std::strcmp(key, "default.audio.source") == 0)
        defaultSource = nodeNameFromJson(value);
}

}  // namespace vrn
