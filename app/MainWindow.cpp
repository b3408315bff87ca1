#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1  // before the framework's first include
#include "app/MainWindow.h"

#include "app/X11Display.h"

#include "ui/MessageBox.h"
#include "ui/Translation.h"
#include "ui/look/Palette.h"

namespace vrn
{

MainWindow::MainWindow(AppState& appState, Hooks windowHooks)
    : juce::DocumentWindow("Varanel Pro", ui::palette().background, juce::DocumentWindow::allButtons, true),
      state(appState),
      hooks(std::move(windowHooks))
{
    setUsingNativeTitleBar(true);
    content = new ui::MainComponent(state);
    setContentOwned(content, true);
    setResizable(true, true);
    setResizeLimits(minWidth, minHeight, maxWidth, maxHeight);
    setIcon(ui::makeLogo());
    if (!restoreWindowStateFromString(state.settings().getValue("windowState")))
        centreWithSize(getWidth(), getHeight());
    startTimer(250);
}

MainWindow::~MainWindow()
{
    state.settings().setValue("windowState", getWindowStateAsString());
}

void MainWindow::closeButtonPressed()
{
    state.settings().setValue("windowState", getWindowStateAsString());
    if (!state.settings().getBoolValue("closeToTray", true))
    {
        if (hooks.quit)
            hooks.quit();
        return;
    }
    if (hooks.trayShown && !hooks.trayShown())
    {
        // No tray to come back from: hiding would strand the window.
        setMinimised(true);
        return;
    }
    setVisible(false);
    const bool firstTime = !state.settings().getBoolValue("trayHintShown", false);
    if (firstTime)
    {
        state.settings().setValue("trayHintShown", true);
        ui::showMessageAsync(
            juce::MessageBoxIconType::InfoIcon, tr("Varanel Pro läuft weiter"),
            tr(juce::String::fromUTF8("Deine Stimme wird im Hintergrund weiter verarbeitet. Über das Symbol im "
                                      "Infobereich der Taskleiste öffnest du das Fenster wieder oder beendest das "
                                      "Programm.")));
    }
    if (hooks.hidden)
        hooks.hidden();
}

void MainWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();
    if (isActiveWindow() && content != nullptr && !content->hasKeyboardFocus(true))
        content->grabKeyboardFocus();
}

// The window manager resizes as it likes (tiling, snapping, other programs), and the framework
// does not hold it to the limits on Linux: each resize is checked here, and four times a second the
// size the X server really has (a resize that came while the window was being mapped can leave
// the framework's idea of the size behind). The same timer repeats a minimise request until the
// window manager has followed it.
void MainWindow::resized()
{
    juce::DocumentWindow::resized();
    const auto bounds = getBounds();
    if (bounds.getWidth() < minWidth || bounds.getHeight() < minHeight || bounds.getWidth() > maxWidth
        || bounds.getHeight() > maxHeight)
    {
        juce::Component::SafePointer<MainWindow> safe(this);
        juce::MessageManager::callAsync([safe] {
            if (safe != nullptr)
                safe->setSize(std::clamp(safe->getWidth(), minWidth, maxWidth),
                              std::clamp(safe->getHeight(), minHeight, maxHeight));
        });
    }
}

void MainWindow::minimiseWhenMapped()
{
    minimisePending = true;
    setMinimised(true);
}

void MainWindow::bringToFront()
{
    minimisePending = false;
    setVisible(true);
    setMinimised(false);
    toFront(true);
}

void MainWindow::timerCallback()
{
    if (minimisePending)
    {
        if (isMinimised())
            minimisePending = false;
        else
            setMinimised(true);
    }

    auto* display = x11Display();
    if (display == nullptr || getPeer() == nullptr || !isVisible() || isMinimised())
        return;
    const auto window = static_cast<::Window>(reinterpret_cast<uintptr_t>(getWindowHandle()));
    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) == 0)
        return;
    const auto w = static_cast<int>(width), h = static_cast<int>(height);
    const int clampedW = std::clamp(w, minWidth, maxWidth), clampedH = std::clamp(h, minHeight, maxHeight);
    if (clampedW != w || clampedH != h)
    {
        XResizeWindow(display, window, static_cast<unsigned int>(clampedW), static_cast<unsigned int>(clampedH));
        XFlush(display);
    }
}

std::unique_ptr<MainWindow> MainWindow::rebuild(std::unique_ptr<MainWindow> old, Hooks hooks)
{
    if (old == nullptr)
        return nullptr;
    auto& appState = old->state;
    const bool visible = old->isVisible();
    const int page = old->mainComponent().getCurrentPage();
    old.reset();  // stores its place and size first
    if (!visible)
        return nullptr;
    auto window = std::make_unique<MainWindow>(appState, std::move(hooks));
    window->mainComponent().showPage(page);
    window->bringToFront();
    return window;
}

}  // namespace vrn
