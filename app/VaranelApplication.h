#pragma once

// The process's application object: what runs at start and in which order, the command line,
// one instance per user, the log, starting with the desktop session, quitting as the desktop
// asks. Owns the long-lived objects and destroys them in the reverse order of creation.

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/TrayIcon.h"
#include "engine/AudioEngine.h"
#include "state/AppState.h"
#include "state/ProgramInfo.h"
#include "ui/look/VaranelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vrn
{

class VaranelApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return programName; }
    const juce::String getApplicationVersion() override { return programVersion; }
    // Our own per-user check replaces the framework's machine-wide one.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted(const juce::String&) override { showMainWindow(); }

    void showMainWindow();
    // Re-applies the theme and builds the window anew on the same page (theme, accent or
    // language changed).
    void rebuildWindow();
    bool setAutostart(bool on);
    bool isAutostartEnabled() const;

    static VaranelApplication* instance() { return dynamic_cast<VaranelApplication*>(JUCEApplication::getInstance()); }

    AppState* getState() { return state.get(); }
    MainWindow* getWindow() { return window.get(); }
    TrayIcon* getTray() { return tray.get(); }

private:
    MainWindow::Hooks windowHooks();
    void startLogger();
    void applyTheme();
    void applyLanguage();
    void windowHidden();
    void showUpdateMessages(const CommandLine& commandLine);

    ui::VaranelLookAndFeel lookAndFeel;
    std::unique_ptr<SingleInstance> singleInstance;
    std::unique_ptr<juce::FileLogger> logger;
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<AppState> state;
    // The account manager, cloud synchronisation and update manager join here, in this order.
    std::unique_ptr<TrayIcon> tray;
    std::unique_ptr<MainWindow> window;
};

}  // namespace vrn
