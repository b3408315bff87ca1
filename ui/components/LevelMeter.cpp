#include "ui/components/LevelMeter.h"

#include "translation/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

#include <cmath>

namespace vrn::ui
{

float amplitudeToMeterDb(float amplitude)
{
    return amplitude > 0.0f ? std::max(-120.0f, 20.0f * std::log10(amplitude)) : -120.0f;
}

LevelMeter::LevelMeter(juce::String meterLabel, Mode meterMode) : label(std::move(meterLabel)), mode(meterMode)
{
    setTitle(tr(label));
    setInterceptsMouseClicks(false, false);
}

void LevelMeter::setLevels(float newLevel, float newPeak)
{
    setLevels(newLevel, newPeak, juce::Time::getMillisecondCounter());
}

void LevelMeter::setLevels(float newLevel, float newPeak, juce::uint32 nowMs)
{
    levelDb = newLevel > levelDb ? newLevel : levelDb + (newLevel - levelDb) * levelFall;
    if (newPeak >= holdDb || nowMs - holdSetAt > 1500)
    {
        holdDb = newPeak;
        holdSetAt = nowMs;
    }
    if (newPeak >= -0.1f)
        clip = true;
    repaintIfChanged();
}

void LevelMeter::setOnPageBackground()
{
    onPage = true;
    setOpaque(true);
    backdrop.setOpaque(true);
}

void LevelMeter::setRefreshesPerUpdate(int refreshes)
{
    // What stays of a fall after n refreshes is what stays after one, n times over.
    const float n = static_cast<float>(std::max(1, refreshes));
    levelFall = 1.0f - std::pow(1.0f - 0.3f, n);
    reductionFall = 1.0f - std::pow(1.0f - 0.35f, n);
}

void LevelMeter::setGainReduction(float db)
{
    reductionDb = db < reductionDb ? db : reductionDb + (db - reductionDb) * reductionFall;
    repaintIfChanged();
}

void LevelMeter::paint(juce::Graphics& g)
{
    const auto& p = palette();
    const float w = static_cast<float>(getWidth());
    float height = static_cast<float>(getHeight());
    const float labelHeight = label.isNotEmpty() ? std::min(height, 16.0f) : 0.0f;
    height -= labelHeight;
    const float barWidth = w <= 30.0f ? w - 4.0f : 18.0f;
    const float x = w <= 30.0f ? 2.0f : std::round((w - 18.0f) / 2.0f);
    float h = std::max(0.0f, height - 4.0f);
    float t = 2.0f;
    if (mode == Mode::Level)
    {
        const float lamp = std::min(h, 8.0f);
        t = lamp + 2.0f;
        h -= lamp;
    }

    // The label, the empty bar and the scale: the same on every refresh.
    backdrop.draw(g, *this, [&](juce::Graphics& b) {
        if (onPage)
            b.fillAll(p.background);
        if (labelHeight > 0.0f)
        {
            b.setColour(p.textDim);
            b.setFont(uiFont(11.0f));
            // A long translation ("Reduction" under a narrow meter) is squeezed rather than cut.
            b.drawFittedText(tr(label), juce::Rectangle<float>(0.0f, height, w, labelHeight).toNearestInt(), juce::Justification::centred,
                             1, 0.6f);
        }
        b.setColour(p.background);
        b.fillRoundedRectangle(x, t, barWidth, h, 3.0f);
        // Outlined, so that the empty bar shows on the page's own background too.
        b.setColour(p.border.withAlpha(0.8f));
        b.drawRoundedRectangle(x + 0.5f, t + 0.5f, barWidth - 1.0f, h - 1.0f, 3.0f, 1.0f);
        if (mode == Mode::Level && w > 43.0f)
        {
            b.setColour(p.textFaint);
            b.setFont(uiFont(9.0f));
            for (const int db : {0, -6, -12, -24, -36, -48})
            {
                const float y = t + h - (static_cast<float>(db) + 60.0f) / 60.0f * h;
                b.drawText(db == 0 ? juce::String("-0") : juce::String(db),
                           juce::Rectangle<float>(x + barWidth + 2.0f, y - 6.0f, 24.0f, 12.0f), juce::Justification::centredLeft,
                           false);
            }
        }
    });

    if (mode == Mode::Level)
    {
        const float f = std::clamp((levelDb + 60.0f) / 60.0f, 0.0f, 1.0f);
        juce::ColourGradient gradient(p.red, 0.0f, t, p.green, 0.0f, t + h, false);
        gradient.addColour(0.12, p.amber);
        gradient.addColour(0.30, p.green);
        g.setGradientFill(gradient);
        g.fillRoundedRectangle(x, t + h - f * h, barWidth, f * h, 3.0f);

        const float hold = std::clamp((holdDb + 60.0f) / 60.0f, 0.0f, 1.0f);
        g.setColour(p.text.withAlpha(0.8f));
        g.fillRect(x, t + h - hold * h - 1.0f, barWidth, 2.0f);

        g.setColour(clip ? p.red : p.border);
        g.fillRoundedRectangle(x, 0.0f, barWidth, 6.0f, 2.0f);
    }
    else
    {
        const float r = std::clamp(reductionDb / -24.0f, 0.0f, 1.0f);
        g.setColour(p.orange);
        g.fillRoundedRectangle(x, t, barWidth, r * h, 3.0f);
        // The figure sits at the bar's middle, over the fill: on a patch of the background, so
        // that it reads whatever the fill covers, in both themes.
        const auto font = uiFont(10.0f);
        const auto figure = figureText();
        const float textWidth = juce::GlyphArrangement::getStringWidth(font, figure) + 6.0f;
        const auto patch = juce::Rectangle<float>(textWidth, 14.0f).withCentre({w / 2.0f, h / 2.0f});
        g.setColour(p.background.withAlpha(0.85f));
        g.fillRoundedRectangle(patch, 3.0f);
        g.setColour(p.textDim);
        g.setFont(font);
        g.drawText(figure, patch, juce::Justification::centred, false);
    }
}

juce::String LevelMeter::figureText() const
{
    // A reduction that rounds to nothing reads "0.0", not "-0.0"; from -100 dB on (a closed
    // gate) without decimals, so that the figure fits the meter.
    return reductionDb > -0.05f ? juce::String("0.0")
           : reductionDb > -99.95f ? juce::String(reductionDb, 1)
                                   : juce::String(juce::roundToInt(reductionDb));
}

void LevelMeter::repaintIfChanged()
{
    // What the picture shows: the bar's and the mark's pixel rows, the lamp, the figure.
    const float h = static_cast<float>(getHeight());
    auto rows = [h](float fraction) { return juce::roundToInt(std::clamp(fraction, 0.0f, 1.0f) * h); };
    const auto shown = std::make_tuple(rows((levelDb + 60.0f) / 60.0f), rows((holdDb + 60.0f) / 60.0f), clip, rows(reductionDb / -24.0f),
                                       mode == Mode::GainReduction ? figureText() : juce::String());
    if (shown == lastShown)
        return;
    lastShown = shown;
    repaint();
}

}  // namespace vrn::ui
