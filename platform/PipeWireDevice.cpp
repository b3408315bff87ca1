/*
 * Runs one JUCE audio device on a PipeWire stream. `open` builds a stereo 32-bit float stream
 * bound to one node and connects it paused, `start` unpauses it, and `process` on PipeWire's data
 * thread moves each buffer between the interleaved stream and `channelBuffers` around the user
 * callback. A capture device can lead playback devices opened with the trigger flag: after its own
 * callback it runs each one with `pw_stream_trigger_process`. The atomics `userCallback` and
 * `inCallback` let the message thread detach a callback and then wait until the data thread has
 * left it, and `stop` must run before the stream is destroyed, which `close` ensures.
 */
#include "platform/PipeWireDevice.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>

#include <unistd.h>

namespace vrn
{

// Held behind a unique_ptr, so the hook's address stays fixed while the stream has it registered.
struct PipeWireDevice::Listener
{
    spa_hook hook{};
};

PipeWireDevice::PipeWireDevice(std::shared_ptr<PipeWireConnection> c, const juce::String& description,
                               const juce::String& node, bool capture, double fixedRate, int nodeChannels)
    : juce::AudioIODevice(description, "PipeWire"), connection(std::move(c)), nodeName(node), isCapture(capture),
      channelsOfNode(nodeChannels), nodeRate(fixedRate), listener(std::make_unique<Listener>())
{
    // Sized once to maxFrames; process caps every block at maxFrames, so the data thread never has
    // to grow these.
    for (auto& channel : channelBuffers)
        channel.assign(maxFrames, 0.0f);
}

PipeWireDevice::~PipeWireDevice()
{
    // close stops first, so the data thread has left the callback before the stream goes.
    close();
}

juce::StringArray PipeWireDevice::getOutputChannelNames()
{
    return isCapture ? juce::StringArray() : juce::StringArray{"Left", "Right"};
}

juce::StringArray PipeWireDevice::getInputChannelNames()
{
    return isCapture ? juce::StringArray{"Left", "Right"} : juce::StringArray();
}

juce::Array<double> PipeWireDevice::getAvailableSampleRates()
{
    // A node with a fixed rate offers only that rate.
    if (nodeRate > 0.0)
        return {nodeRate};
    return {44100.0, 48000.0, 88200.0, 96000.0};
}

juce::BigInteger PipeWireDevice::getActiveOutputChannels() const
{
    return isCapture ? juce::BigInteger() : activeChannels;
}

juce::BigInteger PipeWireDevice::getActiveInputChannels() const
{
    return isCapture ? activeChannels : juce::BigInteger();
}

int PipeWireDevice::getCurrentBufferSizeSamples()
{
    // Before the first cycle lastFrames is 0, so this reports the block size asked for in open.
    return lastFrames.load() > 0 ? lastFrames.load() : blockSize;
}

juce::String PipeWireDevice::open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                  double sampleRate, int bufferSizeSamples)
{
    // Reopening drops any earlier stream and its callback first.
    close();
    error = {};
    // A node with a fixed rate runs at it, as hardware does; otherwise the server converts to
    // the rate asked for.
    rate = nodeRate > 0.0 ? nodeRate : (sampleRate > 0.0 ? sampleRate : 48000.0);
    // For example, 20000 asked gives 16384 (maxFrames), and 0 asked gives the default of 256.
    blockSize = bufferSizeSamples > 0 ? std::min(bufferSizeSamples, maxFrames) : getDefaultBufferSize();
    activeChannels = isCapture ? inputChannels : outputChannels;
    // Clears every bit from streamChannels up: asking for channels 0 to 3 keeps 0 and 1. When none
    // is left, for instance when only channel 3 was asked for, both stream channels become active.
    activeChannels.setRange(streamChannels, activeChannels.getHighestBit() + 1, false);
    if (activeChannels.isZero())
        activeChannels.setRange(0, streamChannels, true);

    if (!connection->connected())
        return error = "Kein PipeWire-Server erreichbar.";

    auto* loop = connection->threadLoop();
    // The stream is created, hooked and connected under the loop's lock, because its events arrive
    // on the loop thread.
    pw_thread_loop_lock(loop);
    auto* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, isCapture ? "Capture" : "Playback",
                                    PW_KEY_MEDIA_ROLE, "Communication", PW_KEY_APP_NAME, "Varanel Pro",
                                    PW_KEY_TARGET_OBJECT, nodeName.toRawUTF8(), PW_KEY_NODE_DONT_RECONNECT, "true",
                                    nullptr);
    // For example, 256 frames at 48000 gives "256/48000".
    pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%d/%d", blockSize, static_cast<int>(rate));
    pw_properties_setf(props, PW_KEY_NODE_NAME, "varanel-%s", isCapture ? "capture" : "playback");
    // One group for every device of this process: the server then drives them from one clock
    // in one cycle, so the bridges between them see no drift and no phase jitter (a device
    // with a clock of its own follows through the server's adaptive resampling).
    pw_properties_setf(props, PW_KEY_NODE_GROUP, "varanel-%d", static_cast<int>(getpid()));
    stream = pw_stream_new(connection->serverCore(), "Varanel Pro", props);
    if (stream == nullptr)
    {
        pw_thread_loop_unlock(loop);
        return error = "PipeWire-Stream konnte nicht angelegt werden.";
    }
    // One static table for every device; each callback finds its device through the self pointer
    // passed to pw_stream_add_listener.
    static const pw_stream_events events = {
        .version = PW_VERSION_STREAM_EVENTS,
        .state_changed = [](void* self, pw_stream_state old, pw_stream_state state, const char* message) {
            onStateChanged(self, old, state, message);
        },
        .process = onProcess,
    };
    pw_stream_add_listener(stream, &listener->hook, &events, this);

    // The format pod lives on the stack and is built for this call only.
    uint8_t podBuffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(podBuffer, sizeof(podBuffer));
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.channels = streamChannels;
    info.rate = static_cast<uint32_t>(rate);
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    const spa_pod* params[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    // Only a playback stream follows, and only when its rate equals the capture's: followRate
    // 48000 with rate 48000 follows, while a node fixed at 44100 does not.
    follows = !isCapture && followRate > 0.0 && followRate == rate;
    // INACTIVE connects the stream paused, so it runs only once start or its leader activates it.
    // RT_PROCESS calls process on the data thread.
    auto flags = PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS | PW_STREAM_FLAG_INACTIVE;
    if (follows)
        flags |= PW_STREAM_FLAG_TRIGGER;
    const int result = pw_stream_connect(stream, isCapture ? PW_DIRECTION_INPUT : PW_DIRECTION_OUTPUT, PW_ID_ANY,
                                         static_cast<pw_stream_flags>(flags), params, 1);
    pw_thread_loop_unlock(loop);
    if (result < 0)
    {
        // Destroys the stream created above and resets the flags.
        close();
        return error = "PipeWire-Stream konnte nicht verbunden werden.";
    }
    opened = true;
    return {};
}

void PipeWireDevice::close()
{
    // Stopping first guarantees no callback is running when the stream is destroyed.
    stop();
    if (stream != nullptr)
    {
        auto* loop = connection->threadLoop();
        pw_thread_loop_lock(loop);
        // The hook is removed under the lock, so no further state or process event reaches this
        // device.
        spa_hook_remove(&listener->hook);
        pw_stream_destroy(stream);
        pw_thread_loop_unlock(loop);
        stream = nullptr;
    }
    opened = false;
    follows = false;
    // Reset so that a reopened device is not reported as gone before its first state event.
    disconnected.store(false);
}

void PipeWireDevice::start(juce::AudioIODeviceCallback* callback)
{
    if (!opened || callback == nullptr)
        return;
    // The earlier callback is stopped first. The new one is prepared before it is stored, so
    // process never calls it unprepared.
    stop();
    callback->audioDeviceAboutToStart(this);
    userCallback.store(callback);
    // A follower runs when its leader streams (see lead).
    if (!follows)
        setActive(true);
}

void PipeWireDevice::stop()
{
    // A follower leaves its leader first, and a leader lets its followers go before anything is
    // paused: a stream being paused must not be run.
    if (auto* myLeader = leader.load())
        myLeader->letGo(this);
    if (isCapture)
        dropFollowers();
    // Once the exchange has run, process sees null and calls no callback. The one taken out gets
    // audioDeviceStopped exactly once, below.
    auto* previous = userCallback.exchange(nullptr);
    if (stream != nullptr)
        setActive(false);
    // The data thread may be inside the callback right now: wait until it has left.
    while (inCallback.load())
        juce::Thread::yield();
    if (previous != nullptr)
        previous->audioDeviceStopped();
}

bool PipeWireDevice::isPlaying()
{
    // A stream that is only paused or suspended still counts as playing.
    return !disconnected.load() && userCallback.load() != nullptr && !lostServer();
}

void PipeWireDevice::setActive(bool active)
{
    auto* loop = connection->threadLoop();
    pw_thread_loop_lock(loop);
    pw_stream_set_active(stream, active);
    pw_thread_loop_unlock(loop);
}

int PipeWireDevice::serverDelaySamples()
{
    if (stream == nullptr)
        return 0;
    pw_time time{};
    if (pw_stream_get_time_n(stream, &time, sizeof(time)) < 0 || time.rate.denom == 0)
        return 0;
    // delay is counted in the graph's rate; buffered (the converter's own) in the stream's.
    const double seconds = static_cast<double>(time.delay) * time.rate.num / time.rate.denom;
    // The delay is counted in ticks of the graph's rate. With a delay of 256 at 1/48000 and a
    // stream rate of 44100, that is 0.00533 s, which rounds to 235 samples, plus the converter's
    // buffered samples.
    return std::max(0, static_cast<int>(std::lround(seconds * rate)) + static_cast<int>(time.buffered));
}

double PipeWireDevice::graphRate()
{
    pw_time time{};
    if (stream == nullptr || pw_stream_get_time_n(stream, &time, sizeof(time)) < 0 || time.rate.num == 0)
        return 0.0;
    // rate is the graph's tick as a fraction of a second, so 1/48000 gives 48000 Hz.
    return static_cast<double>(time.rate.denom) / time.rate.num;
}

void PipeWireDevice::lead(int slot, PipeWireDevice* follower)
{
    if (slot < 0 || slot >= maxFollowers || !isCapture)
        return;
    auto* loop = connection->threadLoop();
    pw_thread_loop_lock(loop);
    // Swapped under the lock. The new follower runs only if the leader has a callback and already
    // streams; otherwise onStateChanged activates it later.
    auto* previous = followers[static_cast<size_t>(slot)].exchange(follower);
    if (follower != nullptr)
    {
        follower->leader.store(this);
        if (follower->stream != nullptr)
            pw_stream_set_active(follower->stream, userCallback.load() != nullptr && streaming.load());
    }
    pw_thread_loop_unlock(loop);
    // Nothing was replaced, or the same follower was set again: there is nothing to release.
    if (previous == nullptr || previous == follower)
        return;
    // The data thread may be running the one let go right now: wait until it has left, then
    // pause it (never while its leader may still run it).
    while (inCallback.load())
        juce::Thread::yield();
    // The leader's callback has left and can no longer pick this one from the slot, so it is safe
    // to pause it.
    previous->leader.store(nullptr);
    if (previous->stream != nullptr)
        previous->setActive(false);
}

void PipeWireDevice::dropFollowers()
{
    // Every slot is emptied before the wait, so no callback that starts after this point runs a
    // follower.
    std::array<PipeWireDevice*, maxFollowers> dropped{};
    for (size_t i = 0; i < followers.size(); ++i)
        dropped[i] = followers[i].exchange(nullptr);
    while (inCallback.load())
        juce::Thread::yield();
    auto* loop = connection->threadLoop();
    pw_thread_loop_lock(loop);
    // The lock may already be held here when this is called from onStateChanged on the loop
    // thread.
    for (auto* follower : dropped)
        if (follower != nullptr)
        {
            follower->leader.store(nullptr);
            if (follower->stream != nullptr)
                pw_stream_set_active(follower->stream, false);
        }
    pw_thread_loop_unlock(loop);
}

void PipeWireDevice::letGo(PipeWireDevice* follower)
{
    // Releases each slot that holds this follower, through lead's wait and pause.
    for (int slot = 0; slot < maxFollowers; ++slot)
        if (followers[static_cast<size_t>(slot)].load() == follower)
            lead(slot, nullptr);
}

void PipeWireDevice::setFollowersActive(bool active)
{
    // The caller holds the loop's lock: onStateChanged runs on the loop thread.
    for (auto& slot : followers)
        if (auto* follower = slot.load(); follower != nullptr && follower->stream != nullptr)
            pw_stream_set_active(follower->stream, active);
}

void PipeWireDevice::runFromCapture()
{
    // Only a stream that is negotiated and running may be run: one still connecting or being
    // paused has no buffers to run with.
    if (follows && streaming.load() && !disconnected.load())
        pw_stream_trigger_process(stream);
}

void PipeWireDevice::onStateChanged(void* self, int, int state, const char*)
{
    // The thread loop's thread, its lock held.
    auto* device = static_cast<PipeWireDevice*>(self);
    // Only ERROR and UNCONNECTED count as gone; a paused stream is still connected.
    const bool gone = state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED;
    device->disconnected.store(gone);
    // Set before the followers change, so runFromCapture sees the new state.
    device->streaming.store(state == PW_STREAM_STATE_STREAMING);
    // Followers run only while their leader streams: one left waiting would hold up the cycle.
    if (gone)
        device->dropFollowers();
    else
        device->setFollowersActive(state == PW_STREAM_STATE_STREAMING);
}

void PipeWireDevice::onProcess(void* self)
{
    static_cast<PipeWireDevice*>(self)->process();
}

void PipeWireDevice::captured(juce::AudioIODeviceCallback* callback, int frames)
{
    float* channels[streamChannels] = {channelBuffers[0].data(), channelBuffers[1].data()};
    // A leader calls its callback even with 0 frames, so that each cycle runs the followers
    // exactly once.
    const bool leading = std::any_of(followers.begin(), followers.end(), [](const auto& f) { return f.load() != nullptr; });
    if (callback != nullptr && (frames > 0 || leading))
        callback->audioDeviceIOCallbackWithContext(channels, streamChannels, nullptr, 0, frames, {});
    for (auto& slot : followers)
        if (auto* follower = slot.load())
            follower->runFromCapture();
}

void PipeWireDevice::process()
{
    // Set before the callback is loaded, so stop's wait on inCallback covers any callback read in
    // this cycle.
    inCallback.store(true);
    auto* callback = userCallback.load();
    pw_buffer* buffer = pw_stream_dequeue_buffer(stream);
    if (buffer == nullptr)
    {
        // A cycle with no buffer counts as an xrun, but a capture still calls its callback so its
        // followers run.
        xruns.fetch_add(1);
        if (isCapture)
            captured(callback, 0);
        inCallback.store(false);
        return;
    }
    spa_data& data = buffer->buffer->datas[0];
    auto* samples = static_cast<float*>(data.data);
    constexpr uint32_t stride = sizeof(float) * streamChannels;
    if (samples == nullptr)
    {
        // A buffer without mapped memory goes back unread, and the capture still gets its empty
        // cycle.
        pw_stream_queue_buffer(stream, buffer);
        if (isCapture)
            captured(callback, 0);
        inCallback.store(false);
        return;
    }

    float* channels[streamChannels] = {channelBuffers[0].data(), channelBuffers[1].data()};
    if (isCapture)
    {
        // The offset is clamped to maxsize and the frame count to the bytes after it. For example,
        // a chunk of 2048 bytes with a stride of 8 gives 256 frames.
        const uint32_t offset = std::min(data.chunk->offset, data.maxsize);
        const auto frames = static_cast<int>(std::min<uint32_t>(std::min(data.chunk->size, data.maxsize - offset) / stride, maxFrames));
        const float* interleaved = reinterpret_cast<const float*>(static_cast<const uint8_t*>(data.data) + offset);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < streamChannels; ++c)
                channels[c][i] = interleaved[i * streamChannels + c];
        lastFrames.store(frames);
        // The samples are already copied, so the buffer goes back before the callback runs.
        pw_stream_queue_buffer(stream, buffer);
        captured(callback, frames);
        inCallback.store(false);
        return;
    }
    else
    {
        // For example, a maxsize of 32768 bytes fits 4096 frames; if the server requests 256, only
        // 256 are written.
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
        // Tells the server how many bytes of the buffer hold samples.
        data.chunk->offset = 0;
        data.chunk->stride = stride;
        data.chunk->size = static_cast<uint32_t>(frames) * stride;
    }
    pw_stream_queue_buffer(stream, buffer);
    inCallback.store(false);
}

}  // namespace vrn
