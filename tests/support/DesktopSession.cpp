/*
 * Runs a private X session for the GUI tests. start() creates folders under a temporary root,
 * picks an unused display and points the process environment at them, remembering the old values.
 * It then launches Xvfb and, if asked, openbox and trayer, polling each until it answers. The
 * query methods run X command-line tools through runCommand and pick values out of their text
 * output. The destructor stops the tray, then the window manager, then Xvfb, and restores the
 * environment; start() must come before every other method.
 */
#include "tests/support/DesktopSession.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace vrn::test
{

DesktopSession::DesktopSession(Options sessionOptions) : options(std::move(sessionOptions)) {}

DesktopSession::~DesktopSession()
{
    // Clients are stopped before the X server they are connected to.
    tray.stop(15, 3000);
    windowManager.stop(15, 3000);
    xvfb.stop(15, 3000);
    // Each variable start() changed gets its earlier value back, or is removed if it was unset
    // before.
    for (const auto& [name, value] : savedEnvironment)
    {
        if (value.has_value())
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

juce::String DesktopSession::start()
{
    // The runtime folder is then restricted to its owner, since the XDG rules require that for
    // XDG_RUNTIME_DIR.
    for (const auto* folder : {"home", "config", "runtime", "state", "data", "cache"})
        (root / folder).createDirectory();
    ::chmod((root / "runtime").getFullPathName().toRawUTF8(), 0700);

    // A display number nobody uses.
    for (int n = 90 + ::getpid() % 400;; ++n)
    {
        // A display counts as free when neither its socket nor its lock file exists. Starting at
        // 90 + pid % 400 spreads parallel test processes apart; pid 12345 starts the search at
        // :435. The loop has no upper bound.
        if (!juce::File("/tmp/.X11-unix/X" + juce::String(n)).exists() && !juce::File("/tmp/.X" + juce::String(n) + "-lock").exists())
        {
            displayName = ":" + juce::String(n);
            break;
        }
    }
    // LANG alone sets the language, because the variables that would override it are blanked. The
    // session bus points at a path under the runtime folder that start() never creates.
    const std::map<std::string, juce::String> environment = {
        {"DISPLAY", displayName},
        {"HOME", (root / "home").getFullPathName()},
        {"XDG_CONFIG_HOME", configFolder().getFullPathName()},
        {"XDG_RUNTIME_DIR", (root / "runtime").getFullPathName()},
        {"XDG_STATE_HOME", (root / "state").getFullPathName()},
        {"XDG_DATA_HOME", (root / "data").getFullPathName()},
        {"XDG_CACHE_HOME", (root / "cache").getFullPathName()},
        {"LANG", options.language},
        {"LC_ALL", ""},
        {"LC_MESSAGES", ""},
        {"LANGUAGE", ""},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "runtime" / "no-bus").getFullPathName()},
    };
    for (const auto& [name, value] : environment)
    {
        const char* old = std::getenv(name.c_str());
        // The value before this session is recorded for each name, with nullopt standing for
        // unset, and the destructor restores it.
        savedEnvironment[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        ::setenv(name.c_str(), value.toRawUTF8(), 1);
    }

    xvfb = Process({"Xvfb", displayName.toStdString(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
    // Readiness is polled with xdpyinfo; each attempt may take 5 s and the whole wait 20 s, and on
    // timeout the message is returned instead of an empty string.
    if (!waitUntil([&] { return runCommand({"xdpyinfo", "-display", displayName}, 5000).contains("screen #0"); }, 20000))
        return "Xvfb did not start on " + displayName;
    if (options.windowManager)
    {
        windowManager = Process({"openbox", "--sm-disable"});
        // openbox counts as running once the root window carries the EWMH supporting-WM-check
        // property.
        if (!waitUntil([&] { return runCommand({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, 5000).contains("window id"); }, 20000))
            return "openbox did not start";
    }
    // startTray does not report whether trayer appeared, so start() returns empty either way.
    if (options.tray)
        startTray();
    return {};
}

void DesktopSession::startTray()
{
    tray = Process({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                    "--SetDockType", "true", "--expand", "true", "--transparent", "false"});
    // Waits up to 20 s for any window of class trayer.
    waitUntil([&] { return !searchWindows({"--class", "trayer"}).isEmpty(); }, 20000);
}

void DesktopSession::stopTray()
{
    tray.stop(15, 3000);
}

void DesktopSession::stopDisplay()
{
    // The server is taken down together with its clients, with different stop arguments from the
    // destructor's.
    tray.stop(9, 1000);
    windowManager.stop(9, 1000);
    xvfb.stop(9, 3000);
}

Process DesktopSession::startProgram(const std::vector<std::string>& arguments)
{
    // The program's path comes first, then the caller's arguments.
    std::vector<std::string> command{VARANEL_PRO_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return Process(command);
}

juce::String DesktopSession::setting(const juce::String& key) const
{
    // A missing or unparsable file yields null and so an empty result; otherwise the first VALUE
    // element with a matching name wins.
    const auto xml = juce::XmlDocument::parse(settingsFile());
    if (xml == nullptr)
        return {};
    for (auto* value : xml->getChildWithTagNameIterator("VALUE"))
        if (value->getStringAttribute("name") == key)
            return value->getStringAttribute("val");
    return {};
}

void DesktopSession::writeSettings(const std::map<juce::String, juce::String>& values) const
{
    // Builds the same PROPERTIES/VALUE shape that setting() reads, and replaces the whole file
    // with it.
    juce::XmlElement xml("PROPERTIES");
    for (const auto& [key, value] : values)
    {
        auto* element = xml.createNewChildElement("VALUE");
        element->setAttribute("name", key);
        element->setAttribute("val", value);
    }
    // The program has not run yet, so its data folder may not exist.
    dataFolder().createDirectory();
    xml.writeTo(settingsFile());
}

juce::String DesktopSession::xdotool(const juce::StringArray& arguments) const
{
    // A UTF-8 locale that always exists, so window titles with umlauts can be matched.
    juce::StringArray command{"env", "LC_ALL=C.UTF-8", "xdotool"};
    command.addArray(arguments);
    return runCommand(command, 10000);
}

juce::StringArray DesktopSession::searchWindows(const juce::StringArray& arguments) const
{
    juce::StringArray command{"search"};
    command.addArray(arguments);
    juce::StringArray ids;
    // xdotool prints window ids in decimal; lines that are not all digits, such as error messages,
    // are dropped.
    for (auto line : juce::StringArray::fromLines(xdotool(command)))
        if (line = line.trim(); line.isNotEmpty() && line.containsOnly("0123456789"))
            ids.add(line);
    return ids;
}

juce::String DesktopSession::viewableWindow(const juce::String& title) const
{
    // The title becomes an anchored regular expression, so characters in it that have a meaning in
    // regex patterns act as pattern syntax.
    for (const auto& id : searchWindows({"--onlyvisible", "--name", "^" + title + "$"}))  // a pattern
        if (isViewable(id))
            return id;
    return {};
}

bool DesktopSession::isViewable(const juce::String& windowId) const
{
    return runCommand({"xwininfo", "-id", windowId}, 5000).contains("Map State: IsViewable");
}

juce::String DesktopSession::windowState(const juce::String& windowId) const
{
    const auto text = runCommand({"xprop", "-id", windowId, "WM_STATE"}, 5000);
    // The text between "window state: " and the end of that line; empty when xprop printed no such
    // label.
    return text.fromFirstOccurrenceOf("window state: ", false, false).upToFirstOccurrenceOf("\n", false, false).trim();
}

juce::Rectangle<int> DesktopSession::windowGeometry(const juce::String& windowId) const
{
    const auto text = runCommand({"xwininfo", "-id", windowId}, 5000);
    // Reads the integer that follows a label in the xwininfo output; an absent label gives 0.
    auto number = [&text](const char* label) {
        return text.fromFirstOccurrenceOf(label, false, false).trim().getIntValue();
    };
    return {number("Absolute upper-left X:"), number("Absolute upper-left Y:"), number("Width:"), number("Height:")};
}

juce::String DesktopSession::dockedTrayIcon(pid_t programPid) const
{
    // Each window of the process is checked against each trayer window. An icon counts as docked
    // when the window manager does not manage it (it has no WM_STATE) and either its parent id
    // equals the trayer window or its id appears in trayer's tree.
    const auto trayers = searchWindows({"--class", "trayer"});
    const auto icons = searchWindows({"--pid", juce::String(programPid)});
    for (const auto& icon : icons)
    {
        const auto info = runCommand({"xwininfo", "-id", icon, "-children"}, 5000);
        const auto parent = info.fromFirstOccurrenceOf("Parent window id: ", false, false).upToFirstOccurrenceOf(" ", false, false);
        for (const auto& t : trayers)
        {
            // Docked: reparented into trayer's window, or somewhere below it.
            const auto trayerInfo = runCommand({"xwininfo", "-id", t, "-tree"}, 5000);
            // xwininfo prints ids in hex: decimal 23068675 becomes "0x1600003". The trailing space
            // keeps it from matching a longer id that starts the same way.
            const auto hex = "0x" + juce::String::toHexString(icon.getLargeIntValue());
            const bool managed = runCommand({"xprop", "-id", icon, "WM_STATE"}, 5000).contains("window state");
            if (!managed && (parent.getHexValue64() == t.getLargeIntValue() || trayerInfo.contains(hex + " ")))
                return icon;
        }
    }
    return {};
}

bool DesktopSession::capture(const juce::String& windowId, const juce::File& png) const
{
    // xwd writes a temporary .xwd file beside the PNG, and a shell pipeline converts it. Success
    // is judged only by the PNG being non-empty, because the exit codes of the commands are not
    // checked.
    const auto xwd = png.withFileExtension("xwd");
    juce::StringArray command{"xwd", "-silent", "-out", xwd.getFullPathName()};
    if (windowId == "root")
        command.add("-root");
    else
        command.addArray({"-id", windowId});
    runCommand(command, 10000);
    const auto script = "xwdtopnm '" + xwd.getFullPathName() + "' 2>/dev/null | pnmtopng > '" + png.getFullPathName() + "'";
    runCommand({"sh", "-c", script}, 20000);
    xwd.deleteFile();
    return png.getSize() > 0;
}

}  // namespace vrn::test
