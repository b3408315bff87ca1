#include "app/VaranelApplication.h"

#include "app/Autostart.h"
#include "app/QuitSignals.h"
#include "app/ScreenshotMode.h"
#include "app/SystemLanguage.h"
#include "ui/AppHooks.h"
#include "ui/MessageBox.h"
#include "translation/Translation.h"
#include "ui/look/Palette.h"

#include <cstdio>

namespace vrn
{
namespace
{

// The distribution's own name ("Debian GNU/Linux 12 (bookworm)"), else the framework's.
juce::String systemName()
{
    juce::StringArray lines;
    juce::File("/etc/os-release").readLines(lines);
    for (const auto& line : lines)
        if (line.startsWith("PRETTY_NAME="))
            return line.fromFirstOccurrenceOf("=", false, false).unquoted();
    return juce::SystemStats::getOperatingSystemName();
}

}  // namespace

void VaranelApplication::initialise(const juce::String& commandLineText)
{
    const CommandLine commandLine{commandLineText};

    // Before anything else, the log included: a second start only hands over its command line.
    singleInstance = std::make_unique<SingleInstance>();
    switch (singleInstance->start(commandLineText))
    {
        case SingleInstance::Outcome::first: break;
        case SingleInstance::Outcome::handedOver:
            singleInstance.reset();
            if (commandLine.screenshots())
            {
                std::fputs("Varanel Pro is running: screenshots are taken only when it is not\n", stderr);
                setApplicationReturnValue(1);
            }
            quit();
            return;
        case SingleInstance::Outcome::failed:
            std::fprintf(stderr, "Varanel Pro: %s\n", singleInstance->error().toRawUTF8());
            singleInstance.reset();
            setApplicationReturnValue(1);
            quit();
            return;
    }
    singleInstance->listen([this](const juce::String& line) { anotherInstanceStarted(line); });

    startLogger();
    juce::Logger::writeToLog("Start: " + systemName());

    engine = std::make_unique<AudioEngine>();
    state = std::make_unique<AppState>(*engine);
    // Screenshot mode opens no real device: the demo voice must never reach the cable.
    if (!commandLine.screenshots())
        state->applyStartupDevices();
    applyTheme();
    applyLanguage();
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    quitSignals::install([] {
        if (auto* app = JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });

    if (commandLine.screenshots())
    {
        if (!runScreenshotMode(commandLine, *state, lookAndFeel))
            setApplicationReturnValue(1);
        quit();
        return;
    }

    auto& hooks = ui::appHooks();
    hooks.rebuildUi = [] {
        juce::MessageManager::callAsync([] {
            if (auto* app = instance())
                app->rebuildWindow();
        });
    };
    hooks.setAutostart = [](bool on) { return autostart::setEnabled(on); };
    hooks.isAutostartEnabled = [] { return autostart::isEnabled(); };
    hooks.logFile = [this] { return logger != nullptr ? logger->getLogFile() : juce::File(); };

    tray = std::make_unique<TrayIcon>(*state, [this] { showMainWindow(); }, [this] { systemRequestedQuit(); });
    tray->onHostLost = [this] {
        // The tray the window was hidden in went away: the window must not stay out of reach.
        if (window == nullptr || !window->isVisible())
        {
            showMainWindow();
            window->minimiseWhenMapped();
        }
    };

    if (!state->settings().getBoolValue("autostartDefaultApplied", false))
    {
        state->settings().setValue("autostartDefaultApplied", true);
        setAutostart(true);
    }

    // A damaged settings file was set aside at start: the user is told once, where it went.
    if (const auto notice = state->settingsRecoveryMessage(); notice.isNotEmpty())
        ui::showMessageAsync(juce::MessageBoxIconType::WarningIcon, tr(juce::String::fromUTF8("Einstellungen zurückgesetzt")), tr(notice));

    if (!commandLine.minimized())
    {
        showMainWindow();
    }
    else
    {
        // Started to the tray: if no tray shows up, the window must not stay out of reach.
        juce::Timer::callAfterDelay(3000, [] {
            auto* app = instance();
            if (app != nullptr && app->tray != nullptr && !app->tray->hasHost() && app->window == nullptr)
            {
                app->showMainWindow();
                app->window->minimiseWhenMapped();
            }
        });
    }
    showUpdateMessages(commandLine);

    quitSignals::onDisplayLost([] {
        // The X server is gone (log-out): keep the settings; nothing may touch X any more.
        if (auto* app = instance(); app != nullptr && app->state != nullptr)
        {
            juce::Logger::writeToLog("Beenden");
            app->state->saveNow();
        }
    });
}

void VaranelApplication::startLogger()
{
    const auto file = state != nullptr ? state->getPaths().dataFolder.getChildFile("varanel.log")
                                       : AppPaths::standard().dataFolder.getChildFile("varanel.log");
    logger = std::make_unique<juce::FileLogger>(file, "Varanel Pro " + getApplicationVersion(), 512 * 1024);
    juce::Logger::setCurrentLogger(logger.get());
}

void VaranelApplication::applyTheme()
{
    ui::setPaletteFromSettings(state->getTheme(), state->getAccentColour());
    lookAndFeel.applyColours();
}

void VaranelApplication::applyLanguage()
{
    auto language = state->getLanguage();
    if (language.isEmpty())
        language = systemLanguage();
    setLanguage(language);
}

void VaranelApplication::showUpdateMessages(const CommandLine& commandLine)
{
    if (commandLine.updated())
        ui::showMessageAsync(juce::MessageBoxIconType::InfoIcon, "Varanel Pro",
                             tr("Update erfolgreich installiert – Version ") + getApplicationVersion());
    if (commandLine.updateFailed())
        ui::showMessageAsync(
            juce::MessageBoxIconType::WarningIcon, "Varanel Pro",
            tr("Das Update konnte nicht installiert werden. Die bisherige Version läuft weiter."));
}

void VaranelApplication::showMainWindow()
{
    if (state == nullptr)
        return;
    if (window == nullptr)
        window = std::make_unique<MainWindow>(*state, windowHooks());
    window->bringToFront();
}

MainWindow::Hooks VaranelApplication::windowHooks()
{
    MainWindow::Hooks hooks;
    hooks.hidden = [this] { windowHidden(); };
    hooks.trayShown = [this] { return tray != nullptr && tray->hasHost(); };
    hooks.quit = [this] { systemRequestedQuit(); };
    return hooks;
}

void VaranelApplication::windowHidden()
{
    // A window hidden to the tray costs nothing: it is deleted, and built anew on the next show.
    juce::MessageManager::callAsync([] {
        auto* app = instance();
        if (app != nullptr && app->window != nullptr && !app->window->isVisible())
            app->window.reset();
    });
}

void VaranelApplication::rebuildWindow()
{
    applyTheme();
    if (tray != nullptr)
        tray->updateToolTip();
    window = MainWindow::rebuild(std::move(window), windowHooks());
}

bool VaranelApplication::setAutostart(bool on)
{
    return autostart::setEnabled(on);
}

bool VaranelApplication::isAutostartEnabled() const
{
    return autostart::isEnabled();
}

void VaranelApplication::shutdown()
{
    // Also called when initialise stopped early (a second start): act only on what exists.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    juce::PopupMenu::dismissAllActiveMenus();
    if (logger != nullptr)
        juce::Logger::writeToLog("Beenden");
    quitSignals::remove();
    ui::appHooks() = {};
    tray.reset();
    window.reset();
    state.reset();
    engine.reset();
    singleInstance.reset();
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    if (logger != nullptr)
    {
        juce::Logger::setCurrentLogger(nullptr);
        logger.reset();
    }
}

}  // namespace vrn
