#pragma once

// The pieces the effect pages assemble their sections from: knobs bound to one parameter each
// from a table row, and captioned choice boxes and switches. The page owns every piece.

#include "ui/components/Bindings.h"
#include "ui/components/Knob.h"
#include "ui/components/LabeledControl.h"
#include "ui/components/Section.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace vrn::ui
{

struct KnobRow
{
    const char* title;  // German, UTF-8
    FloatField field;
    double minimum, maximum, step;
    const char* suffix;
    double midpoint;
    int decimals;
    int width;
    bool frequency = false;
    const char* tooltip = nullptr;  // German, on the knob's slider
};

class PageParts
{
public:
    explicit PageParts(Page& owner) : page(owner) {}

    // A knob bound to its field, added to the section with the row's width.
    Knob& knob(Section& section, const KnobRow& row);
    // A choice box with items "id 1, 2, …" inside a caption, added to the section; not bound.
    juce::ComboBox& choice(Section& section, const char* caption, std::initializer_list<const char*> items, int width);
    // A switch with its own text inside a caption, added to the section; not bound.
    juce::ToggleButton& toggle(Section& section, const char* caption, const char* text, int width);

    template <typename T>
    T& own(std::unique_ptr<T> component)
    {
        auto& ref = *component;
        owned.push_back(std::move(component));
        return ref;
    }

private:
    Page& page;
    std::vector<std::unique_ptr<juce::Component>> owned;
};

}  // namespace vrn::ui
