#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/TrayIcon.h"

#include "ui/MainComponent.h"
#include "ui/Translation.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace vrn
{
namespace
{

const char* toolTipText = "Varanel Pro – Verarbeitung aktiv";

// The window of the XEmbed tray manager on the default screen, or 0.
unsigned long xembedManager()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return 0;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto name = "_NET_SYSTEM_TRAY_S" + juce::String(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.toRawUTF8(), False);
    return XGetSelectionOwner(display, selection);
}

void addEntries(juce::PopupMenu& menu, const TrayMenu& entries, const std::function<void(std::function<void()>)>& guard)
{
    for (const auto& entry : entries)
    {
        switch (entry.kind)
        {
            case TrayMenuEntry::Kind::header: menu.addSectionHeader(entry.label); break;
            case TrayMenuEntry::Kind::separator: menu.addSeparator(); break;
            case TrayMenuEntry::Kind::submenu:
            {
                juce::PopupMenu sub;
                addEntries(sub, entry.children, guard);
                menu.addSubMenu(entry.label, sub);
                break;
            }
            case TrayMenuEntry::Kind::item:
            case TrayMenuEntry::Kind::toggle:
            {
                juce::PopupMenu::Item item(entry.label);
                item.setTicked(entry.kind == TrayMenuEntry::Kind::toggle && entry.checked);
                item.setAction([guard, action = entry.action] { guard(action); });
                menu.addItem(std::move(item));
                break;
            }
        }
    }
}

}  // namespace

// The framework's XEmbed tray component: left click and double click open the window, any
// other click opens the menu at the mouse.
class TrayIcon::XEmbedIcon : public juce::SystemTrayIconComponent
{
public:
    explicit XEmbedIcon(TrayIcon& trayIcon) : owner(trayIcon)
    {
        const auto logo = ui::makeLogo();
        setIconImage(logo, logo);
        setIconTooltip(tr(toolTipText));
    }

    void mouseDown(const juce::MouseEvent& e) override
    {
        const auto& mods = e.mods;
        if (mods.isLeftButtonDown() && !mods.isRightButtonDown() && !mods.isMiddleButtonDown())
            owner.showWindow();
        else
            showMenu();
    }

    void mouseDoubleClick(const juce::MouseEvent&) override { owner.showWindow(); }

private:
    void showMenu()
    {
        juce::PopupMenu popup;
        juce::Component::SafePointer<XEmbedIcon> safe(this);
        // An action chosen after the icon went away (a quit while the menu was open) does nothing.
        addEntries(popup, owner.menu(), [safe](const std::function<void()>& action) {
            if (safe != nullptr && action)
                action();
        });
        popup.showMenuAsync(juce::PopupMenu::Options().withMousePosition());
    }

    TrayIcon& owner;
};

// ---------------------------------------------------------------------------------------------

TrayIcon::TrayIcon(AppState& appState, std::function<void()> show, std::function<void()> quitProgram)
    : state(appState), showWindow(std::move(show)), quit(std::move(quitProgram))
{
    timerCallback();
    startTimer(500);
}

TrayIcon::~TrayIcon()
{
    stopTimer();
    xembed.reset();
}

TrayMenu TrayIcon::menu()
{
    return buildTrayMenu(state, showWindow, quit);
}

bool TrayIcon::hasHost() const
{
    return hosted;
}

void* TrayIcon::xembedWindow() const
{
    return xembed != nullptr ? xembed->getNativeHandle() : nullptr;
}

void TrayIcon::updateToolTip()
{
    if (xembed != nullptr)
        xembed->setIconTooltip(tr(toolTipText));
}

// Follows the XEmbed tray manager: the framework docks its icon only with the manager present
// when the icon is made, so a new or restarted manager gets a new icon; without one there is no
// icon (it would be a stray square on the desktop).
void TrayIcon::timerCallback()
{
    const auto owner = xembedManager();
    if (owner != xembedOwner)
    {
        xembed.reset();
        xembedOwner = owner;
        if (owner != 0)
            xembed = std::make_unique<XEmbedIcon>(*this);
    }
    hostMayHaveChanged();
}

void TrayIcon::hostMayHaveChanged()
{
    const bool now = xembed != nullptr;
    if (now != hosted)
    {
        hosted = now;
        if (onHostChanged)
            onHostChanged(hosted);
    }
}

}  // namespace vrn
