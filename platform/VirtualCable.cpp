/*
 * Makes and removes the PipeWire virtual cable in two ways at once: a drop-in configuration file
 * that the server reads when it starts, and, for the running server, two null-audio-sink nodes and
 * one link per channel made through the connection. hasBothEnds finds a cable by its node
 * descriptions, so a cable from any set-up counts, while isOurs and remove go by the drop-in and
 * the node names. Each public call first refreshes the connection's view with a round trip before
 * it reads audioNodes, and create and remove then poll with waitFor until the server's
 * announcements show the result.
 */
#include "platform/VirtualCable.h"

#include "platform/PipeWireConnection.h"

#include <pipewire/pipewire.h>

#include <algorithm>

namespace vrn::cable
{
namespace
{

// The input end must be a non-source node and the output end a source node; a node with the right
// description but the other direction does not count. The flags are gathered over the whole list,
// so node order does not matter.
bool hasBothEnds(PipeWireConnection& connection)
{
    bool input = false, output = false;
    for (const auto& node : connection.audioNodes())
    {
        input = input || (!node.isSource && node.description == inputDescription);
        output = output || (node.isSource && node.description == outputDescription);
    }
    return input && output;
}

// Waits for a condition the server's announcements make true, at most timeoutMs in all (also
// when the server is slow to answer).
template <typename Condition>
bool waitFor(PipeWireConnection& connection, Condition condition, int timeoutMs = 3000)
{
    const double deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        const double left = deadline - juce::Time::getMillisecondCounterHiRes();
        // Each round trip is bounded by the time left, clamped to 1..firstAnswerMs: with 10 ms
        // left it waits 10 ms, and with the deadline already passed it still gets 1 ms instead of
        // zero or a negative value.
        connection.roundTrip(static_cast<int>(std::clamp(left, 1.0, static_cast<double>(PipeWireConnection::firstAnswerMs))));
        if (condition())
            return true;
        // The deadline is checked only after the condition, so a last round trip that makes it
        // true still succeeds; the 50 ms pause lets the whole wait overrun timeoutMs by about one
        // pause.
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;
        juce::Thread::sleep(50);
    }
}

// The media class alone decides sink or source; create relies on the stereo FL/FR layout giving
// port names that end in _FL and _FR.
juce::StringPairArray nodeProperties(const char* name, const char* description, const char* mediaClass)
{
    juce::StringPairArray p;
    p.set(PW_KEY_FACTORY_NAME, "support.null-audio-sink");
    p.set(PW_KEY_NODE_NAME, name);
    p.set(PW_KEY_NODE_DESCRIPTION, description);
    p.set(PW_KEY_MEDIA_CLASS, mediaClass);
    p.set("audio.position", "[ FL FR ]");
    return p;
}

// Writes a small text file through a temporary beside it.
bool writeFile(const juce::File& target, const juce::String& text)
{
    // The target is replaced only after the whole text has been written to the hidden temporary,
    // so a failed write leaves an existing drop-in as it was.
    if (!target.getParentDirectory().createDirectory())
        return false;
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    if (!temporary.getFile().replaceWithText(text, false, false, "\n"))
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}

}  // namespace

juce::File dropInFile()
{
    // Only an absolute value is used: an empty or relative XDG_CONFIG_HOME such as "cfg" falls
    // back to ~/.config.
    const auto configHome = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});
    const auto base = configHome.startsWithChar('/') ? juce::File(configHome)
                                                      : juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".config");
    return base.getChildFile("pipewire/pipewire.conf.d/varanel-cable.conf");
}

juce::String dropInText()
{
    // The names and descriptions come from the header constants, so the server-built loopback
    // carries the same names as the ends create makes, and hasBothEnds and isOurs find either
    // kind.
    return juce::String("# The virtual cable of Varanel Pro: the processed voice played into \"CABLE Input\"\n"
                        "# comes out of \"CABLE Output\", which other programs choose as their microphone.\n"
                        "# Written by Varanel Pro (or varanel-live --create-cable); delete this file to remove the cable.\n"
                        "context.modules = [\n"
                        "    { name = libpipewire-module-loopback\n"
                        "        args = {\n"
                        "            node.description = \"CABLE\"\n"
                        "            capture.props = {\n"
                        "                node.name        = \"") + inputNodeName + "\"\n"
           "                node.description = \"" + inputDescription + "\"\n"
           "                media.class      = \"Audio/Sink\"\n"
           "                audio.position   = [ FL FR ]\n"
           "            }\n"
           "            playback.props = {\n"
           "                node.name        = \"" + outputNodeName + "\"\n"
           "                node.description = \"" + outputDescription + "\"\n"
           "                media.class      = \"Audio/Source\"\n"
           "                audio.position   = [ FL FR ]\n"
           "            }\n"
           "        }\n"
           "    }\n"
           "]\n";
}

bool exists(PipeWireConnection& connection)
{
    connection.roundTrip(PipeWireConnection::firstAnswerMs);
    return hasBothEnds(connection);
}

bool isOurs(PipeWireConnection& connection)
{
    // The drop-in alone makes the cable ours, even when the server has no such nodes; this reads
    // no fresh state itself, so callers do a round trip first.
    if (dropInFile().existsAsFile())
        return true;
    for (const auto& node : connection.audioNodes())
        if (node.name == inputNodeName || node.name == outputNodeName)
            return true;
    return false;
}

juce::String remove(PipeWireConnection& connection)
{
    if (!connection.connected())
        return "Kein PipeWire-Server erreichbar.";
    connection.roundTrip(PipeWireConnection::firstAnswerMs);
    if (!isOurs(connection))
        return juce::String::fromUTF8("Dieses virtuelle Kabel wurde nicht von Varanel Pro angelegt und bleibt bestehen.");
    const auto file = dropInFile();
    // A missing drop-in is no error; if it exists but cannot be deleted, nothing on the server is
    // touched.
    if (file.exists() && !file.deleteFile())
        return juce::String::fromUTF8("Die Kabel-Einstellung konnte nicht gelöscht werden: ") + file.getFullPathName();

    auto anyEndLeft = [&] {
        for (const auto& node : connection.audioNodes())
            if (node.name == inputNodeName || node.name == outputNodeName)
                return true;
        return false;
    };
    // Success waits for both named ends to be gone, by name, not by description.
    connection.destroyNodes({inputNodeName, outputNodeName});
    if (!waitFor(connection, [&] { return !anyEndLeft(); }))
        return "Das virtuelle Kabel konnte nicht entfernt werden.";
    return {};
}

Result create(PipeWireConnection& connection)
{
    Result result;
    if (!connection.connected())
    {
        result.error = "Kein PipeWire-Server erreichbar.";
        return result;
    }
    connection.roundTrip(PipeWireConnection::firstAnswerMs);
    // Only both ends count as an existing cable; a single leftover end leads to a full creation.
    if (hasBothEnds(connection))
    {
        // Whoever made it (this program before, or the user's own set-up), a second one would
        // only confuse the programs' device lists.
        result.existedAlready = true;
        return result;
    }
    const auto file = dropInFile();
    if (!writeFile(file, dropInText()))
    {
        result.error = "Die Kabel-Einstellung konnte nicht geschrieben werden: " + file.getFullPathName();
        return result;
    }

    // For the running server: the two ends and the links between them, made by the server's
    // own factories so that they stay after this process (until the server restarts, which
    // then reads the drop-in).
    const bool made = connection.createLingeringObject("adapter", PW_TYPE_INTERFACE_Node, PW_VERSION_NODE,
                                                       nodeProperties(inputNodeName, inputDescription, "Audio/Sink"))
                      && connection.createLingeringObject("adapter", PW_TYPE_INTERFACE_Node, PW_VERSION_NODE,
                                                          nodeProperties(outputNodeName, outputDescription,
                                                                         "Audio/Source/Virtual"));
    // The && makes the output node only when the input node was made; a missing port reads as id
    // 0, so the links wait until all four ports are announced.
    const char* channels[] = {"FL", "FR"};
    auto portsThere = [&] {
        for (const char* channel : channels)
            if (connection.portId(inputNodeName, juce::String("monitor_") + channel) == 0
                || connection.portId(outputNodeName, juce::String("input_") + channel) == 0)
                return false;
        return true;
    };
    bool linked = made && waitFor(connection, portsThere);
    for (const char* channel : channels)
    {
        if (!linked)
            break;
        juce::StringPairArray link;
        link.set(PW_KEY_LINK_OUTPUT_PORT, juce::String(connection.portId(inputNodeName, juce::String("monitor_") + channel)));
        link.set(PW_KEY_LINK_INPUT_PORT, juce::String(connection.portId(outputNodeName, juce::String("input_") + channel)));
        // Each link joins the sink's monitor port to the source's input port of the same channel;
        // the loop stops at the first failure, so FR is not linked when FL failed.
        linked = connection.createLingeringObject("link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, link);
    }
    // The drop-in written above stays even when this reports an error.
    if (!linked || !waitFor(connection, [&] { return hasBothEnds(connection); }))
        result.error = "Das virtuelle Kabel konnte nicht angelegt werden.";
    return result;
}

}  // namespace vrn::cable
