/*
 * Builds the tray menu from a snapshot of the state: each check mark is read once here, and each
 * action captures the value it showed, so a click sets the opposite of what the user saw even if
 * the state has moved since. The actions hold the state by reference, and showWindow and quit are
 * moved into their entries.
 */
#include "app/TrayMenu.h"

#include "state/AppState.h"
#include "translation/Translation.h"
#include "ui/MessageBox.h"

namespace vrn
{

TrayMenu buildTrayMenu(AppState& state, std::function<void()> showWindow, std::function<void()> quit)
{
    using Kind = TrayMenuEntry::Kind;
    const bool muted = state.getParams().input.mute;
    const bool monitoring = state.isMonitoring();
    // Ticked only while the voice really reaches the cable: a switch never shows on while its
    // action does nothing.
    const bool routing = state.isCableRouting() && state.getEngine().getStatus().cableRunning;

    // Labels are translated, but the check compares the untranslated preset name with the current
    // one; each action keeps its own copy of the preset.
    TrayMenuEntry presets{Kind::submenu, tr("Preset"), false, {}, {}};
    for (const auto& preset : state.listPresets())
        presets.children.push_back({Kind::toggle, tr(preset.name), preset.name == state.getPresetName(),
                                    [&state, preset] { state.applyPreset(preset); }, {}});

    return {
        {Kind::header, "Varanel Pro", false, {}, {}},
        {Kind::item, tr(juce::String::fromUTF8("Fenster öffnen")), false, std::move(showWindow), {}},
        {Kind::separator, {}, false, {}, {}},
        {Kind::toggle, tr("Mikrofon stumm"), muted,
         [&state, muted] { state.editParams([muted](ChainParams& params) { params.input.mute = !muted; }); }, {}},
        {Kind::toggle, tr(juce::String::fromUTF8("Mithören")), monitoring,
         [&state, monitoring] {
             // Turning monitoring off needs no checks; turning it on goes through startMonitoring,
             // whose non-empty return is the reason it stayed off.
             if (monitoring)
             {
                 state.setMonitoring(false);
                 return;
             }
             // As the dashboard's button: headphones are chosen when none are set, or it stays off
             // and says why.
             if (const auto message = state.startMonitoring(); message.isNotEmpty())
                 ui::showMessageAsync(juce::MessageBoxIconType::WarningIcon, tr(juce::String::fromUTF8("Mithören")), tr(message));
         },
         {}},
        {Kind::toggle, tr("An virtuelles Mikrofon senden"), routing,
         [&state, routing] {
             if (routing)
             {
                 state.setCableRouting(false);
                 return;
             }
             // An empty message means the cable was connected. Otherwise the engine's message is
             // shown only while a cable is installed; without one the user is sent to the page
             // that creates it.
             const auto message = state.autoConnectCable();
             if (message.isNotEmpty())
                 ui::showMessageAsync(juce::MessageBoxIconType::WarningIcon, tr("Virtuelles Mikrofon"),
                                      tr(state.getEngine().getStatus().cableInstalled
                                             ? message
                                             : juce::String::fromUTF8("Kein virtuelles Kabel gefunden. Lege es auf der Seite \"Virtuelles "
                                                                      "Mikrofon\" an.")));
         },
         {}},
        std::move(presets),
        {Kind::separator, {}, false, {}, {}},
        {Kind::item, tr("Beenden"), false, std::move(quit), {}},
    };
}

}  // namespace vrn
