#include "platform/PipeWireDeviceType.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <atomic>
#include <list>
#include <mutex>
#include <vector>

namespace vrn
{

// ---------------------------------------------------------------------------------------------
// The connection to the server: a thread loop, a core and the registry's list of audio nodes.

struct AudioNode
{
    uint32_t id;
    juce::String name;         // node.name, which streams target
    juce::String description;  // node.description, which the user sees
    bool isSource;
    double rate = 0.0;         // the node's own audio.rate when it has a fixed one
};

class PipeWireConnection
{
public:
    PipeWireConnection()
    {
        static std::once_flag initialised;
        std::call_once(initialised, [] { pw_init(nullptr, nullptr); });

        loop = pw_thread_loop_new("Varanel PipeWire", nullptr);
        if (loop == nullptr)
            return;
        context = pw_context_new(pw_thread_loop_get_loop(loop), nullptr, 0);
        if (context == nullptr)
            return;
        if (pw_thread_loop_start(loop) < 0)
            return;

        pw_thread_loop_lock(loop);
        core = pw_context_connect(context, nullptr, 0);
        if (core != nullptr)
        {
            static const pw_core_events coreEvents = {
                .version = PW_VERSION_CORE_EVENTS,
                .done = [](void* self, uint32_t id, int seq) {
                    auto* c = static_cast<PipeWireConnection*>(self);
                    if (id == PW_ID_CORE && seq == c->pendingSync)
                    {
                        c->syncDone = true;
                        pw_thread_loop_signal(c->loop, false);
                    }
                },
            };
            pw_core_add_listener(core, &coreListener, &coreEvents, this);

            registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
            static const pw_registry_events registryEvents = {
                .version = PW_VERSION_REGISTRY_EVENTS,
                .global = [](void* self, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict* props) {
                    static_cast<PipeWireConnection*>(self)->added(id, type, props);
                },
                .global_remove = [](void* self, uint32_t id) { static_cast<PipeWireConnection*>(self)->removed(id); },
            };
            pw_registry_add_listener(registry, &registryListener, &registryEvents, this);
        }
        pw_thread_loop_unlock(loop);
        roundTrip();
    }

    ~PipeWireConnection()
    {
        if (loop != nullptr)
            pw_thread_loop_stop(loop);
        for (auto& watch : watches)
        {
            spa_hook_remove(&watch.listener);
            pw_proxy_destroy(watch.proxy);
        }
        if (registry != nullptr)
        {
            spa_hook_remove(&registryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
        }
        if (core != nullptr)
        {
            spa_hook_remove(&coreListener);
            pw_core_disconnect(core);
        }
        if (context != nullptr)
            pw_context_destroy(context);
        if (loop != nullptr)
            pw_thread_loop_destroy(loop);
    }

    bool connected() const { return core != nullptr; }
    pw_thread_loop* threadLoop() const { return loop; }
    pw_core* serverCore() const { return core; }

    // Waits until the server has answered everything sent so far (at most 2 s).
    void roundTrip()
    {
        if (core == nullptr)
            return;
        pw_thread_loop_lock(loop);
        syncDone = false;
        pendingSync = pw_core_sync(core, PW_ID_CORE, pendingSync);
        const auto deadline = juce::Time::getMillisecondCounter() + 2000;
        while (!syncDone && juce::Time::getMillisecondCounter() < deadline)
            pw_thread_loop_timed_wait(loop, 1);
        pw_thread_loop_unlock(loop);
    }

    std::vector<AudioNode> audioNodes()
    {
        if (loop == nullptr)
            return {};
        pw_thread_loop_lock(loop);
        auto copy = nodes;
        pw_thread_loop_unlock(loop);
        return copy;
    }

private:
    void added(uint32_t id, const char* type, const spa_dict* props)
    {
        if (props == nullptr || std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0)
            return;
        const char* mediaClass = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
        const char* name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
        if (mediaClass == nullptr || name == nullptr)
            return;
        const juce::String cls(mediaClass);
        const bool source = cls == "Audio/Source" || cls == "Audio/Source/Virtual";
        const bool sink = cls == "Audio/Sink";
        if (!source && !sink)
            return;
        const char* description = spa_dict_lookup(props, PW_KEY_NODE_DESCRIPTION);
        nodes.push_back({id, juce::CharPointer_UTF8(name),
                         juce::CharPointer_UTF8(description != nullptr ? description : name), source});

        // The node's full properties (with a fixed audio.rate, if any) come with its info.
        auto* proxy = static_cast<pw_proxy*>(pw_registry_bind(registry, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
        if (proxy == nullptr)
            return;
        auto& watch = watches.emplace_back();
        watch.owner = this;
        watch.id = id;
        watch.proxy = proxy;
        static const pw_node_events nodeEvents = {
            .version = PW_VERSION_NODE_EVENTS,
            .info = [](void* self, const pw_node_info* info) {
                auto* w = static_cast<NodeWatch*>(self);
                const char* rate = info->props != nullptr ? spa_dict_lookup(info->props, "audio.rate") : nullptr;
                if (rate != nullptr)
                    for (auto& node : w->owner->nodes)
                        if (node.id == w->id)
                            node.rate = juce::String(rate).getDoubleValue();
            },
        };
        pw_node_add_listener(reinterpret_cast<pw_node*>(proxy), &watch.listener, &nodeEvents, &watch);
    }

    void removed(uint32_t id)
    {
        std::erase_if(nodes, [id](const AudioNode& n) { return n.id == id; });
        for (auto it = watches.begin(); it != watches.end(); ++it)
            if (it->id == id)
            {
                spa_hook_remove(&it->listener);
                pw_proxy_destroy(it->proxy);
                watches.erase(it);
                break;
            }
    }

    struct NodeWatch
    {
        PipeWireConnection* owner = nullptr;
        uint32_t id = 0;
        pw_proxy* proxy = nullptr;
        spa_hook listener{};
    };
    std::list<NodeWatch> watches;  // stable addresses for the listeners

    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    spa_hook coreListener{}, registryListener{};
    int pendingSync = 0;
    bool syncDone = false;
    std::vector<AudioNode> nodes;  // guarded by the thread loop's lock
};

// ---------------------------------------------------------------------------------------------
// One device: a capture or a playback stream bound to one node.

namespace
{

constexpr int maxFrames = 16384;
constexpr int streamChannels = 2;

class PipeWireDevice : public juce::AudioIODevice
{
public:
    PipeWireDevice(std::shared_ptr<PipeWireConnection> c, const juce::String& description, const juce::String& node,
                   bool capture, double fixedRate)
        : juce::AudioIODevice(description, PipeWireDeviceType::typeName), connection(std::move(c)), nodeName(node),
          isCapture(capture), nodeRate(fixedRate)
    {
        for (auto& channel : channelBuffers)
            channel.assign(maxFrames, 0.0f);
    }

    ~PipeWireDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return isCapture ? juce::StringArray() : juce::StringArray{"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return isCapture ? juce::StringArray{"Left", "Right"} : juce::StringArray(); }
    juce::Array<double> getAvailableSampleRates() override
    {
        if (nodeRate > 0.0)
            return {nodeRate};
        return {44100.0, 48000.0, 88200.0, 96000.0};
    }
    juce::Array<int> getAvailableBufferSizes() override { return {64, 128, 256, 480, 512, 1024, 2048}; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                      int bufferSizeSamples) override
    {
        close();
        error = {};
        // A node with a fixed rate runs at it, as hardware does; otherwise the server converts to
        // the rate asked for.
        rate = nodeRate > 0.0 ? nodeRate : (sampleRate > 0.0 ? sampleRate : 48000.0);
        blockSize = bufferSizeSamples > 0 ? std::min(bufferSizeSamples, maxFrames) : getDefaultBufferSize();
        activeChannels = isCapture ? inputChannels : outputChannels;
        activeChannels.setRange(streamChannels, activeChannels.getHighestBit() + 1, false);
        if (activeChannels.isZero())
            activeChannels.setRange(0, streamChannels, true);

        if (!connection->connected())
            return error = "Kein PipeWire-Server erreichbar.";

        auto* loop = connection->threadLoop();
        pw_thread_loop_lock(loop);
        auto* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, isCapture ? "Capture" : "Playback",
                                        PW_KEY_MEDIA_ROLE, "Communication", PW_KEY_APP_NAME, "Varanel Pro",
                                        PW_KEY_TARGET_OBJECT, nodeName.toRawUTF8(), PW_KEY_NODE_DONT_RECONNECT, "true",
                                        nullptr);
        pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%d/%d", blockSize, static_cast<int>(rate));
        pw_properties_setf(props, PW_KEY_NODE_NAME, "varanel-%s", isCapture ? "capture" : "playback");
        stream = pw_stream_new(connection->serverCore(), "Varanel Pro", props);
        if (stream == nullptr)
        {
            pw_thread_loop_unlock(loop);
            return error = "PipeWire-Stream konnte nicht angelegt werden.";
        }
        static const pw_stream_events events = {
            .version = PW_VERSION_STREAM_EVENTS,
            .state_changed = [](void* self, pw_stream_state, pw_stream_state state, const char* message) {
                static_cast<PipeWireDevice*>(self)->stateChanged(state, message);
            },
            .process = [](void* self) { static_cast<PipeWireDevice*>(self)->process(); },
        };
        pw_stream_add_listener(stream, &streamListener, &events, this);

        uint8_t podBuffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(podBuffer, sizeof(podBuffer));
        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_F32;
        info.channels = streamChannels;
        info.rate = static_cast<uint32_t>(rate);
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
        const spa_pod* params[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        const int result = pw_stream_connect(
            stream, isCapture ? PW_DIRECTION_INPUT : PW_DIRECTION_OUTPUT, PW_ID_ANY,
            static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS
                                         | PW_STREAM_FLAG_INACTIVE),
            params, 1);
        pw_thread_loop_unlock(loop);
        if (result < 0)
        {
            close();
            return error = "PipeWire-Stream konnte nicht verbunden werden.";
        }
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        if (stream != nullptr)
        {
            auto* loop = connection->threadLoop();
            pw_thread_loop_lock(loop);
            spa_hook_remove(&streamListener);
            pw_stream_destroy(stream);
            pw_thread_loop_unlock(loop);
            stream = nullptr;
        }
        opened = false;
        disconnected.store(false);
    }

    bool isOpen() override { return opened; }

    void start(juce::AudioIODeviceCallback* callback) override
    {
        if (!opened || callback == nullptr)
            return;
        stop();
        callback->audioDeviceAboutToStart(this);
        userCallback.store(callback);
        setActive(true);
    }

    void stop() override
    {
        auto* previous = userCallback.exchange(nullptr);
        if (stream != nullptr)
            setActive(false);
        // The data thread may be inside the callback right now: wait until it has left.
        while (inCallback.load())
            juce::Thread::yield();
        if (previous != nullptr)
            previous->audioDeviceStopped();
    }

    // Started and still connected. A paused or suspended stream counts as playing: it has
    // stalled, and the engine's watchdog reopens it; one whose node went away has stopped.
    bool isPlaying() override { return !disconnected.load() && userCallback.load() != nullptr; }
    juce::String getLastError() override { return error; }
    int getCurrentBufferSizeSamples() override { return lastFrames.load() > 0 ? lastFrames.load() : blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return isCapture ? juce::BigInteger() : activeChannels; }
    juce::BigInteger getActiveInputChannels() const override { return isCapture ? activeChannels : juce::BigInteger(); }
    int getOutputLatencyInSamples() override { return isCapture ? 0 : streamDelay(); }
    int getInputLatencyInSamples() override { return isCapture ? streamDelay() : 0; }
    int getXRunCount() const noexcept override { return xruns.load(); }

private:
    void setActive(bool active)
    {
        auto* loop = connection->threadLoop();
        pw_thread_loop_lock(loop);
        pw_stream_set_active(stream, active);
        pw_thread_loop_unlock(loop);
    }

    // The server's delay for this stream, in samples of the device's rate.
    int streamDelay()
    {
        if (stream == nullptr)
            return 0;
        pw_time time{};
        if (pw_stream_get_time_n(stream, &time, sizeof(time)) < 0 || time.rate.denom == 0)
            return 0;
        const double seconds = static_cast<double>(time.delay) * time.rate.num / time.rate.denom;
        return std::max(0, static_cast<int>(seconds * rate));
    }

    void stateChanged(pw_stream_state state, const char*)
    {
        disconnected.store(state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED);
    }

    // PipeWire's data thread.
    void process()
    {
        inCallback.store(true);
        auto* callback = userCallback.load();
        pw_buffer* buffer = pw_stream_dequeue_buffer(stream);
        if (buffer == nullptr)
        {
            xruns.fetch_add(1);
            inCallback.store(false);
            return;
        }
        spa_data& data = buffer->buffer->datas[0];
        auto* samples = static_cast<float*>(data.data);
        constexpr uint32_t stride = sizeof(float) * streamChannels;
        if (samples == nullptr)
        {
            pw_stream_queue_buffer(stream, buffer);
            inCallback.store(false);
            return;
        }

        float* channels[streamChannels] = {channelBuffers[0].data(), channelBuffers[1].data()};
        if (isCapture)
        {
            const uint32_t offset = std::min(data.chunk->offset, data.maxsize);
            const auto frames = static_cast<int>(std::min<uint32_t>(std::min(data.chunk->size, data.maxsize - offset) / stride, maxFrames));
            const float* interleaved = reinterpret_cast<const float*>(static_cast<const uint8_t*>(data.data) + offset);
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < streamChannels; ++c)
                    channels[c][i] = interleaved[i * streamChannels + c];
            lastFrames.store(frames);
            if (callback != nullptr && frames > 0)
                callback->audioDeviceIOCallbackWithContext(channels, streamChannels, nullptr, 0, frames, {});
        }
        else
        {
            auto frames = static_cast<int>(std::min<uint32_t>(data.maxsize / stride, maxFrames));
            if (buffer->requested > 0)
                frames = std::min(frames, static_cast<int>(buffer->requested));
            lastFrames.store(frames);
            if (callback != nullptr)
                callback->audioDeviceIOCallbackWithContext(nullptr, 0, channels, streamChannels, frames, {});
            else
                for (auto* c : channels)
                    std::fill(c, c + frames, 0.0f);
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < streamChannels; ++c)
                    samples[i * streamChannels + c] = channels[c][i];
            data.chunk->offset = 0;
            data.chunk->stride = stride;
            data.chunk->size = static_cast<uint32_t>(frames) * stride;
        }
        pw_stream_queue_buffer(stream, buffer);
        inCallback.store(false);
    }

    std::shared_ptr<PipeWireConnection> connection;
    juce::String nodeName;
    bool isCapture;
    double nodeRate;
    pw_stream* stream = nullptr;
    spa_hook streamListener{};
    bool opened = false;
    juce::String error;
    double rate = 48000.0;
    int blockSize = 256;
    juce::BigInteger activeChannels;
    std::array<std::vector<float>, streamChannels> channelBuffers;
    std::atomic<juce::AudioIODeviceCallback*> userCallback{nullptr};
    std::atomic<bool> inCallback{false};
    std::atomic<bool> disconnected{false};
    std::atomic<int> lastFrames{0};
    std::atomic<int> xruns{0};
};

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace
{
// One connection to the server for the whole process: the engine's three device managers
// each have a PipeWire type, and they share its thread loop and node list.
std::shared_ptr<PipeWireConnection> sharedConnection()
{
    static std::mutex mutex;
    static std::weak_ptr<PipeWireConnection> existing;
    const std::lock_guard lock(mutex);
    auto connection = existing.lock();
    if (connection == nullptr || !connection->connected())
    {
        connection = std::make_shared<PipeWireConnection>();
        existing = connection;
    }
    return connection;
}
}  // namespace

PipeWireDeviceType::PipeWireDeviceType() : juce::AudioIODeviceType(typeName), connection(sharedConnection()) {}

PipeWireDeviceType::~PipeWireDeviceType() = default;

bool PipeWireDeviceType::isConnected() const
{
    return connection->connected();
}

void PipeWireDeviceType::scanForDevices()
{
    connection->roundTrip();  // the nodes
    connection->roundTrip();  // their details
    inputNames.clear();
    outputNames.clear();
    for (const auto& node : connection->audioNodes())
        (node.isSource ? inputNames : outputNames).addIfNotAlreadyThere(node.description);
}

juce::StringArray PipeWireDeviceType::getDeviceNames(bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int PipeWireDeviceType::getDefaultDeviceIndex(bool) const
{
    return 0;
}

int PipeWireDeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const
{
    return device == nullptr ? -1 : (asInput ? inputNames : outputNames).indexOf(device->getName());
}

juce::AudioIODevice* PipeWireDeviceType::createDevice(const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    // One direction per device: the engine opens inputs and outputs on separate managers.
    const bool capture = inputDeviceName.isNotEmpty();
    const juce::String& wanted = capture ? inputDeviceName : outputDeviceName;
    if (wanted.isEmpty())
        return nullptr;
    for (const auto& node : connection->audioNodes())
        if (node.isSource == capture && node.description == wanted)
            return new PipeWireDevice(connection, node.description, node.name, capture, node.rate);
    return nullptr;
}

void VaranelDeviceManager::createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    auto pipeWire = std::make_unique<PipeWireDeviceType>();
    if (pipeWire->isConnected())
        types.add(pipeWire.release());
    juce::AudioDeviceManager::createAudioDeviceTypes(types);
}

}  // namespace vrn
