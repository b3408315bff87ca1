#include "app/TrayMenu.h"

#include "state/AppState.h"
#include "ui/Translation.h"

namespace vrn
{

TrayMenu buildTrayMenu(AppState& state, std::function<void()> showWindow, std::function<void()> quit)
{
    using Kind = TrayMenuEntry::Kind;
    const bool muted = state.getParams().input.mute;
    const bool monitoring = state.isMonitoring();
    const bool routing = state.isCableRouting();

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
        {Kind::toggle, tr(juce::String::fromUTF8("Mithören")), monitoring, [&state, monitoring] { state.setMonitoring(!monitoring); }, {}},
        {Kind::toggle, tr("An virtuelles Mikrofon senden"), routing, [&state, routing] { state.setCableRouting(!routing); }, {}},
        std::move(presets),
        {Kind::separator, {}, false, {}, {}},
        {Kind::item, tr("Beenden"), false, std::move(quit), {}},
    };
}

}  // namespace vrn
