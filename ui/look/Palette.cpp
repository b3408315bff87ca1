/*
 * Holds one process-wide palette, built from paired light and dark colours, and replaces it whole
 * when the theme or accent changes. palette() returns a reference to that same object, so readers
 * see the new values on their next read.
 */
#include "ui/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vrn::ui
{
namespace
{

Palette make(bool dark)
{
    // Takes the second value for dark and the first for light.
    auto c = [dark](juce::uint32 light, juce::uint32 darkValue) { return juce::Colour(dark ? darkValue : light); };
    Palette p;
    p.dark = dark;
    p.background = c(0xFFF4F6FA, 0xFF17191E);
    p.sidebar = c(0xFFFFFFFF, 0xFF1C1F25);
    p.card = c(0xFFFFFFFF, 0xFF22262D);
    p.control = c(0xFFEEF1F6, 0xFF2A2F38);
    p.border = c(0xFFDDE2EA, 0xFF353B46);
    p.text = c(0xFF171A22, 0xFFE7E9EF);
    p.textDim = c(0xFF586072, 0xFF9AA1AE);
    p.textFaint = c(0xFF8C94A4, 0xFF6B7280);
    p.accent = c(0xFF6D4AFF, 0xFF8B7CFF);
    p.accent2 = c(0xFF2F7CF6, 0xFF4FA3FF);
    p.green = c(0xFF0F9D63, 0xFF3ECF8E);
    p.amber = c(0xFFC77C00, 0xFFFFB84D);
    p.red = c(0xFFE03E4B, 0xFFFF5C6C);
    p.orange = c(0xFFEC7A1C, 0xFFFF9F43);
    return p;
}

Palette& storage()
{
    // Light until setPalette runs.
    static Palette instance = make(false);
    return instance;
}

}  // namespace

const Palette& palette()
{
    return storage();
}

void setPalette(bool dark, juce::Colour userAccent)
{
    auto p = make(dark);
    if (userAccent.getAlpha() != 0)
    {
        p.accent = userAccent;
        float h = 0, s = 0, b = 0;
        userAccent.getHSB(h, s, b);
        // The second accent takes the user's hue moved on by 0.08 of a turn, wrapping past 1, so
        // 0.95 becomes 0.03. Its brightness is then raised 10% for dark or lowered 5% for light,
        // capped at 1.
        const auto shifted = juce::Colour::fromHSV(std::fmod(h + 0.08f, 1.0f), s, b, userAccent.getFloatAlpha());
        shifted.getHSB(h, s, b);
        p.accent2 = juce::Colour::fromHSV(h, s, std::min(1.0f, b * (dark ? 1.1f : 0.95f)), shifted.getFloatAlpha());
    }
    storage() = p;
}

void setPaletteFromSettings(const juce::String& theme, const juce::String& accentColour)
{
    bool dark = theme == "dark";
    // Any other theme text gives light.
    if (theme == "system")
        dark = juce::Desktop::getInstance().isDarkModeActive();
    // A default colour has alpha 0, which setPalette takes as no user accent.
    juce::Colour accent;
    if (accentColour.length() == 7)
        accent = juce::Colour(0xFF000000u | static_cast<juce::uint32>(accentColour.substring(1).getHexValue32()));
    setPalette(dark, accent);
}

}  // namespace vrn::ui
