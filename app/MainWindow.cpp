#include "app/MainWindow.h"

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
        // No associated component: the box lives on after this window is deleted.
        juce::AlertWindow::showMessageBoxAsync(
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

void MainWindow::resized()
{
    juce::DocumentWindow::resized();
    // The window manager resizes as it likes (tiling, snapping, other programs): keep the limits.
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

}  // namespace vrn
