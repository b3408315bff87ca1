/*
 * Each bind function sets the control's own callback to write its value through state.editParams,
 * and registers a refresh with the page that writes the stored value back with
 * dontSendNotification, so a refresh never turns into another edit. The lambdas hold the state and
 * the control by reference, so both must outlive the page's bindings.
 */
#include "ui/components/Bindings.h"

namespace vrn::ui
{

namespace
{

// Reads a field from the state's parameters (the accessors take a mutable reference).
template <typename Field>
auto readField(const AppState& state, const Field& field)
{
    // The field accessor needs a mutable reference, so it reads from a copy; writing through it
    // here would not reach the state.
    auto copy = state.getParams();
    return field(copy);
}

}  // namespace

void bindSlider(Page& page, juce::Slider& slider, FloatField field)
{
    auto& state = page.appState();
    slider.onValueChange = [&state, &slider, field] {
        const auto value = static_cast<float>(slider.getValue());
        state.editParams([&](ChainParams& p) { field(p) = value; });
    };
    auto refresh = [&state, &slider, field] {
        // A knob the user holds stays under the mouse; on release it shows the stored value.
        if (slider.isMouseButtonDown())
            return;
        // The knob is held, so it keeps the user's position until onDragEnd runs this refresh
        // again.
        slider.setValue(readField(state, field), juce::dontSendNotification);
    };
    slider.onDragEnd = refresh;
    page.addBinding(refresh);
}

void bindToggle(Page& page, juce::Button& button, BoolField field)
{
    auto& state = page.appState();
    button.setClickingTogglesState(true);
    button.onClick = [&state, &button, field] {
        const bool on = button.getToggleState();
        state.editParams([&](ChainParams& p) { field(p) = on; });
    };
    page.addBinding([&state, &button, field] { button.setToggleState(readField(state, field), juce::dontSendNotification); });
}

void bindCombo(Page& page, juce::ComboBox& box, std::function<int(const ChainParams&)> get,
               std::function<void(ChainParams&, int)> set)
{
    auto& state = page.appState();
    box.onChange = [&state, &box, set] {
        const int id = box.getSelectedId();
        // Id 0 means no item is selected, which maps to no value, so nothing is written.
        if (id >= 1)
            state.editParams([&](ChainParams& p) { set(p, id - 1); });
    };
    // Values are stored zero-based, while item ids start at 1.
    page.addBinding([&state, &box, get] { box.setSelectedId(get(state.getParams()) + 1, juce::dontSendNotification); });
}

}  // namespace vrn::ui
