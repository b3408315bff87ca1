#pragma once

// The main window's content: header bar with logo, status line, mode switch and mute button,
// the navigation column, and the twelve pages, one showing at a time. Drives the showing page's
// refresh every 41 ms. Message thread only.

#include "state/AppState.h"
#include "ui/Page.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace vrn::ui
{

struct PageInfo
{
    const char* title;         // German navigation title
    const char* screenshotId;  // file name in screenshot mode
};

constexpr int pageCount = 12;
extern const std::array<PageInfo, pageCount> pageTable;

class MainComponent : public juce::Component, private juce::Timer, private AppState::Listener
{
public:
    explicit MainComponent(AppState& state);
    ~MainComponent() override;

    // Clamps the index, raises the mode to the lowest one that shows the page, shows it.
    void showPage(int index);
    int getCurrentPage() const { return currentPage; }
    bool isPageAvailable(int index) const { return isPageAvailable(index, state.getUiMode()); }
    static bool isPageAvailable(int index, int mode);
    Page& getPage(int index) { return *pages[static_cast<size_t>(index)]; }

    // One refresh as the timer does it (the showing page's tick, and the status every eighth).
    // Off screen (screenshots) the page is not showing: forcePage ticks it all the same.
    void refresh(bool forceStatus = false, bool forcePage = false);
    const juce::String& getStatusText() const { return statusText; }
    juce::Colour getStatusColour() const { return statusColour; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    class NavButton;
    class ModeSwitch;

    std::unique_ptr<Page> makePage(int index);
    void timerCallback() override { refresh(); }
    void stateChanged() override;
    void uiModeChanged() override;
    void updateStatus();
    void updateNavigationVisibility();
    void toggleMute();

    AppState& state;
    juce::TextButton updateButton;
    std::unique_ptr<ModeSwitch> modeSwitch;
    juce::TextButton muteButton;
    juce::TooltipWindow tooltips{this};
    std::array<std::unique_ptr<NavButton>, pageCount> navButtons;
    std::array<std::unique_ptr<Page>, pageCount> pages;
    juce::Image logo;
    int currentPage = 0;
    int ticks = 0;
    juce::String statusText;
    juce::Colour statusColour;
};

// The program's logo, 64 x 64, in the palette in force (also the window's and the tray's icon).
juce::Image makeLogo();

}  // namespace vrn::ui
