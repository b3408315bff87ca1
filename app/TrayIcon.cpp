#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1  // before the framework's first include
#include "app/TrayIcon.h"

#include "app/X11Display.h"

#include "app/StatusNotifierItem.h"

#include "ui/MainComponent.h"
#include "translation/Translation.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace vrn
{
namespace
{

const char* toolTipText = "Varanel Pro – Verarbeitung aktiv";

// The window of the XEmbed tray manager on the default screen, or 0.
unsigned long xembedManager()
{
    auto* display = x11Display();
    if (display == nullptr)
        return 0;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto name = "_NET_SYSTEM_TRAY_S" + juce::String(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.toRawUTF8(), False);
    return XGetSelectionOwner(display, selection);
}

// The icon's window was taken into the tray (reparented away from the root window).
bool isDocked(void* nativeWindow)
{
    auto* display = x11Display();
    if (display == nullptr || nativeWindow == nullptr)
        return false;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, static_cast<Window>(reinterpret_cast<uintptr_t>(nativeWindow)), &root, &parent, &children, &count) == 0)
        return false;
    if (children != nullptr)
        XFree(children);
    if (parent == 0 || parent == root)
        return false;
    // A window the window manager took as an ordinary window (it framed it) is not in the tray:
    // the manager marks its clients with WM_STATE; a tray takes the icon out of its hands.
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, static_cast<Window>(reinterpret_cast<uintptr_t>(nativeWindow)), wmState, 0, 2, False,
                       AnyPropertyType, &type, &format, &items, &after, &data);
    if (data != nullptr)
        XFree(data);
    return type == 0;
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

IconPixmap toPixmap(const juce::Image& image)
{
    IconPixmap pixmap;
    pixmap.width = image.getWidth();
    pixmap.height = image.getHeight();
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            pixmap.argb.push_back(image.getPixelAt(x, y).getARGB());
    return pixmap;
}

}  // namespace

// The framework's XEmbed tray component: left click and double click open the window, any
// other click opens the menu at the mouse.
class TrayIcon::XEmbedIcon : public juce::SystemTrayIconComponent
{
public:
    explicit XEmbedIcon(TrayIcon& trayIcon) : owner(trayIcon)
    {
        // The framework maps the window right after asking the tray for it; an ordinary window
        // mapped before the tray took it is framed by the window manager instead, and the tray
        // can no longer take it. A window the manager leaves alone avoids that race.
        setSize(iconSize, iconSize);
        addToDesktop(juce::ComponentPeer::windowIsTemporary);
        const auto logo = ui::makeLogo();
        setIconImage(logo, logo);  // asks the tray to take the icon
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
    static constexpr int iconSize = 22;

    void showMenu()
    {
        juce::PopupMenu popup;
        juce::Component::SafePointer<XEmbedIcon> safe(this);
        // An action chosen after the icon went away (a quit while the menu was open) does nothing.
        addEntries(popup, owner.menu(), [safe](const std::function<void()>& action) {
            if (safe != nullptr && action)
                action();
        });
        // The framework closes a menu as soon as the pointer leaves it while none of the
        // program's windows has the keyboard focus, which is the rule for a program that lives
        // in the tray: the icon takes the focus first, so the menu stays until a click elsewhere.
        if (auto* peer = getPeer())
            peer->grabFocus();
        popup.showMenuAsync(juce::PopupMenu::Options().withMousePosition());
    }

    TrayIcon& owner;
};

// ---------------------------------------------------------------------------------------------

TrayIcon::TrayIcon(AppState& appState, std::function<void()> show, std::function<void()> quitProgram)
    : state(appState), showWindow(std::move(show)), quit(std::move(quitProgram))
{
    if (StatusNotifierItem::sessionBusAvailable())
    {
        StatusNotifierItem::Callbacks callbacks;
        callbacks.activate = [this] { showWindow(); };
        callbacks.buildMenu = [this] { return menu(); };
        callbacks.hostChanged = [this](bool) { timerCallback(); };
        item = std::make_unique<StatusNotifierItem>(std::move(callbacks), toPixmap(ui::makeLogo()), tr(toolTipText));
    }
    timerCallback();
    startTimer(500);
}

TrayIcon::~TrayIcon()
{
    stopTimer();
    xembed.reset();
    item.reset();
}

TrayMenu TrayIcon::menu()
{
    return buildTrayMenu(state, showWindow, quit);
}

bool TrayIcon::hasHost() const
{
    return (item != nullptr && item->isHosted()) || (xembed != nullptr && isDocked(xembed->getWindowHandle()));
}

void TrayIcon::updateToolTip()
{
    if (item != nullptr)
        item->setToolTip(tr(toolTipText));
    if (xembed != nullptr)
        xembed->setIconTooltip(tr(toolTipText));
}

// Follows the trays: the framework docks its icon only with the manager present
// when the icon is made, so a new or restarted manager gets a new icon; without one there is no
// icon (it would be a stray square on the desktop).
void TrayIcon::timerCallback()
{
    // A StatusNotifierItem shown by the desktop is the icon; XEmbed only stands in without one.
    const auto owner = item != nullptr && item->isHosted() ? 0ul : xembedManager();
    if (owner != xembedOwner)
    {
        xembed.reset();
        xembedOwner = owner;
        undockedTicks = 0;
        if (owner != 0)
            xembed = std::make_unique<XEmbedIcon>(*this);
    }
    else if (xembed != nullptr && isDocked(xembed->getWindowHandle()))
        undockedTicks = 0;
    else if (xembed != nullptr && ++undockedTicks >= 2)
    {
        undockedTicks = 0;
        // Not taken within a second: a new icon window asks again (a tray that was still
        // starting may have missed the first request).
        xembed.reset();
        xembed = std::make_unique<XEmbedIcon>(*this);
    }
    hostMayHaveChanged();
}

void TrayIcon::hostMayHaveChanged()
{
    // Shown at once; lost only after a second without a tray, so that an icon the tray takes
    // again (a new icon for a restarted manager, a repeated dock request) is no loss.
    const bool now = hasHost();
    if (now)
        ticksWithoutHost = 0;
    if (now == hosted || (!now && ++ticksWithoutHost < 2))
        return;
    hosted = now;
    juce::Logger::writeToLog(hosted ? "Infobereich: Symbol angezeigt" : "Infobereich: kein Symbol");
    if (!hosted && onHostLost)
        onHostLost();
}

}  // namespace vrn
