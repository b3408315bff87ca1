/*
 * Builds section controls and owns each one. own() moves the unique_ptr into owned and returns a
 * reference that stays valid while this PageParts lives. knob turns a KnobRow into Knob::Options
 * and binds its slider to the row's field. choice and toggle wrap their control in an owned
 * LabeledControl, and only the wrapper is added to the section.
 */
#include "ui/pages/PageParts.h"

namespace vrn::ui
{

Knob& PageParts::knob(Section& section, const KnobRow& row)
{
    Knob::Options options;
    options.title = juce::String::fromUTF8(row.title);
    options.minimum = row.minimum;
    options.maximum = row.maximum;
    options.step = row.step;
    options.suffix = juce::String::fromUTF8(row.suffix);
    options.midpoint = row.midpoint;
    options.decimals = row.decimals;
    options.frequency = row.frequency;
    auto& knob = own(std::make_unique<Knob>(options));
    // A tooltip is set only when the row gives one.
    if (row.tooltip != nullptr)
        knob.slider().setTooltip(juce::String::fromUTF8(row.tooltip));
    // Binds the slider to the row's field through the page.
    bindSlider(page, knob.slider(), row.field);
    section.addControl(knob, row.width);
    return knob;
}

juce::ComboBox& PageParts::choice(Section& section, const char* caption, std::initializer_list<const char*> items, int width)
{
    auto& box = own(std::make_unique<juce::ComboBox>());
    // IDs start at 1 because JUCE reserves 0 for no selection.
    int id = 1;
    for (const char* item : items)
        box.addItem(juce::String::fromUTF8(item), id++);
    section.addControl(own(std::make_unique<LabeledControl>(juce::String::fromUTF8(caption), box)), width);
    return box;
}

juce::ToggleButton& PageParts::toggle(Section& section, const char* caption, const char* text, int width)
{
    auto& button = own(std::make_unique<juce::ToggleButton>(juce::String::fromUTF8(text)));
    section.addControl(own(std::make_unique<LabeledControl>(juce::String::fromUTF8(caption), button)), width);
    return button;
}

}  // namespace vrn::ui
