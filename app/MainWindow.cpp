#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1  // before the framework's first include
#include "app/MainWindow.h"

#include "app/X11Display.h"

#include "ui/MessageBox.h"
#include "translation/Translation.h"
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
    // The title bar is the window manager's: the icon goes to the native window (task bar,
    // window switcher), made anew with the native title bar.
    if (auto* peer = getPeer())
        peer->setIcon(ui::makeLogo());
    if (!restoreWindowStateFromString(state.settings().getValue("windowState")))
        centreWithSize(getWidth(), getHeight());
    // The framework's state text counts the window manager's frame in when it knows it and takes
    // it out again only when it knows it at the restore: the size is kept on its own, as it is.
    const auto size = juce::StringArray::fromTokens(state.settings().getValue("windowSize"), " ", {});
    if (size.size() == 2 && size[0].getIntValue() > 0 && size[1].getIntValue() > 0 && !isFullScreen())
        setSize(std::clamp(size[0].getIntValue(), minWidth, maxWidth), std::clamp(size[1].getIntValue(), minHeight, maxHeight));
    startTimer(250);
}

MainWindow::~MainWindow()
{
    saveWindowState();
}

void MainWindow::saveWindowState()
{
    state.settings().setValue("windowState", getWindowStateAsString());
    if (!isFullScreen() && !isMinimised())
        state.settings().setValue("windowSize", juce::String(getWidth()) + " " + juce::String(getHeight()));
}

void MainWindow::closeButtonPressed()
{
    saveWindowState();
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
    // A window that is not mapped yet cannot take the keyboard: asked again until it has it.
    focusTries = 12;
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
    if (focusTries > 0)
    {
        --focusTries;
        if (isActiveWindow())
        {
            focusTries = 0;
            if (content != nullptr && !content->hasKeyboardFocus(true))
                content->grabKeyboardFocus();
        }
        else if (isShowing() && !isMinimised() && !minimisePending)
            toFront(true);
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
