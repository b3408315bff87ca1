#pragma once

// The main window: hosts the main component, keeps its place and size in "windowState", and
// closes to the tray (or, without a tray to come back from, to the task bar). Disposable: the
// application deletes it once hidden and builds a new one on the next show. Message thread only.

#include "state/AppState.h"
#include "ui/MainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vrn
{

class MainWindow : public juce::DocumentWindow, private juce::Timer
{
public:
    struct Hooks
    {
        std::function<void()> hidden;       // after the window hid itself to the tray
        std::function<bool()> trayShown;    // whether a tray icon is there to bring it back
        std::function<void()> quit;         // closing ends the program ("closeToTray" off)
    };

    MainWindow(AppState& state, Hooks hooks);
    ~MainWindow() override;

    void closeButtonPressed() override;
    void resized() override;
    // Keys (Ctrl+M) reach the main component as soon as the window is active.
    void activeWindowStatusChanged() override;

    ui::MainComponent& mainComponent() { return *content; }

    // Minimises the window as soon as the window manager has taken it (a request made before
    // that is lost), for a window shown only to be within reach.
    void minimiseWhenMapped();
    // Visible, not minimised, in front with the keyboard.
    void bringToFront();

    static constexpr int minWidth = 1020, minHeight = 680, maxWidth = 4000, maxHeight = 3000;

    // A new window in place of this one, on the same page, in front if this one was showing:
    // after a change of language or theme every text and colour is built anew. Null when this
    // one was hidden (the next show builds it). Deletes this window.
    static std::unique_ptr<MainWindow> rebuild(std::unique_ptr<MainWindow> old, Hooks hooks);

private:
    // Brings the window's real size (as the X server has it) back within the limits, and asks
    // for the keyboard until the window has it.
    void timerCallback() override;
    void saveWindowState();

    AppState& state;
    Hooks hooks;
    ui::MainComponent* content = nullptr;  // owned by the window
    bool minimisePending = false;
    int focusTries = 0;
};

}  // namespace vrn
