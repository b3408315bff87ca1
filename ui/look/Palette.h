#pragma once

// The interface's colours: one process-wide palette with a light and a dark variant and an
// optional accent of the user's. Custom views read it directly; the look and feel maps it onto
// the framework's colour identifiers. Message thread only.

#include <juce_graphics/juce_graphics.h>

namespace vrn::ui
{

struct Palette
{
    bool dark = false;
    juce::Colour background, sidebar, card, control, border, text, textDim, textFaint, accent, accent2, green, amber,
        red, orange;
};

// The palette in force (light, no user accent until set).
const Palette& palette();

// Fills every entry for the theme; a user accent with alpha 0 means none.
void setPalette(bool dark, juce::Colour userAccent);

// The theme setting ("light", "dark", "system") and "accentColour" ("#RRGGBB" or empty) as the
// palette: dark for "dark", the desktop's dark mode for "system"; the accent only when the text is
// exactly seven characters long.
void setPaletteFromSettings(const juce::String& theme, const juce::String& accentColour);

}  // namespace vrn::ui
