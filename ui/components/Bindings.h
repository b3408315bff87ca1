#pragma once

// Ties a control to one field of the chain parameters: an edit goes through the state (marks
// the preset modified, reaches the engine, tells every page), and every change of state shows
// in the control. Each binding adds its refresh to the page, run on every change and on showing.

#include "ui/Page.h"

#include <functional>

namespace vrn::ui
{

using FloatField = std::function<float&(ChainParams&)>;
using BoolField = std::function<bool&(ChainParams&)>;

void bindSlider(Page& page, juce::Slider& slider, FloatField field);
void bindToggle(Page& page, juce::Button& button, BoolField field);
// Item ids are value + 1.
void bindCombo(Page& page, juce::ComboBox& box, std::function<int(const ChainParams&)> get,
               std::function<void(ChainParams&, int)> set);

}  // namespace vrn::ui
