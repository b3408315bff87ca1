#pragma once

// A private X desktop for the window and tray tests: Xvfb on a display of its own, optionally
// the openbox window manager and trayer's XEmbed tray, and a home, configuration, runtime and
// state folder of their own, so nothing touches the developer's desktop. The test process's
// environment points at them while the session lives; the program under test is started from it.

#include "tests/support/LiveStack.h"
#include "tests/support/TempFolder.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <optional>

namespace vrn::test
{

class DesktopSession
{
public:
    struct Options
    {
        bool windowManager = true;
        bool tray = false;
        juce::String language = "de_DE.UTF-8";
    };

    explicit DesktopSession(Options options);
    ~DesktopSession();

    // Empty when the display (and what was asked for) is up; else what failed.
    juce::String start();

    void startTray();
    void stopTray();
    void stopDisplay();  // the X server goes away, as at log-out

    Process startProgram(const std::vector<std::string>& arguments = {});

    juce::File configFolder() const { return root / "config"; }
    juce::File dataFolder() const { return configFolder().getChildFile("Varanel Pro"); }
    juce::File settingsFile() const { return dataFolder().getChildFile("Varanel Pro.settings"); }
    juce::File logFile() const { return dataFolder().getChildFile("varanel.log"); }
    juce::File autostartEntry() const { return configFolder().getChildFile("autostart/varanel-pro.desktop"); }
    const juce::String& display() const { return displayName; }

    // One setting as stored in the settings file (empty when absent).
    juce::String setting(const juce::String& key) const;
    // Writes settings before the program starts.
    void writeSettings(const std::map<juce::String, juce::String>& values) const;

    // X windows of the program, by title; the first viewable one (empty when none).
    juce::String viewableWindow(const juce::String& title) const;
    bool isViewable(const juce::String& windowId) const;
    juce::String windowState(const juce::String& windowId) const;  // "Normal", "Iconic" or empty
    juce::Rectangle<int> windowGeometry(const juce::String& windowId) const;
    // The program's tray icon window, when it is docked in trayer (empty otherwise).
    juce::String dockedTrayIcon(pid_t programPid) const;
    // Writes a picture of the window (or the whole screen for "root") as PNG.
    bool capture(const juce::String& windowId, const juce::File& png) const;

    juce::String xdotool(const juce::StringArray& arguments) const;
    // The window ids an xdotool search printed (its error lines left out).
    juce::StringArray searchWindows(const juce::StringArray& arguments) const;

private:
    Options options;
    TempFolder root;
    juce::String displayName;
    Process xvfb, windowManager, tray;
    std::map<std::string, std::optional<std::string>> savedEnvironment;
};

}  // namespace vrn::test
