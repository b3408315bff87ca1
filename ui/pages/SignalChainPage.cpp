/*
 * Shows the voice chain as a grid of clickable blocks, one per stage, filled in from the effective
 * parameters and meters each time tick runs. The constructor builds each Block from the entry at
 * the same index in titles and toggles, so those two tables and the block(i) calls in tick must
 * keep one order. A click hands that block's toggle to state.editParams. The next tick reads the
 * parameters back, and each Block repaints only if its state, text or reduction moved.
 * layoutContent wraps the fixed-size blocks into as many columns as fit and puts the hint below
 * them.
 */
#include "ui/pages/SignalChainPage.h"

#include "dsp/SmartControls.h"
#include "translation/Translation.h"
#include "ui/components/Knob.h"
#include "ui/components/LabeledControl.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

#include <cmath>

namespace vrn::ui
{
namespace
{

constexpr const char* titles[SignalChainPage::blockCount] = {
    "Eingang", "Hochpass", "Brummfilter", "Rauschunterdrückung", "Expander/Gate", "Auto-Pegel", "Equalizer",
    "De-Esser", "Kompressor", "Enhancer", "Ausgang", "Limiter", "Virtuelles Mikrofon",
};

// Each block is 210 × 74 px, and the strides add a 14 px gap both ways, so the columns start at x
// = 20, 244, 468 and so on.
constexpr int blockWidth = 210, blockHeight = 74, strideX = 224, strideY = 88;

juce::String oneDecimal(float value)
{
    // One decimal place, e.g. 3.0f becomes "3.0" and -12.34f becomes "-12.3".
    return juce::String(value, 1);
}

// What a click on a block does to the parameters.
using Toggle = void (*)(ChainParams&);
// Each entry flips one switch in the parameters that state.editParams hands it. Noise reduction
// has no on/off flag, so its toggle goes between level 0 (off) and level 2, which tick shows as
// the third level name.
constexpr Toggle toggles[SignalChainPage::blockCount] = {
    [](ChainParams& p) { p.input.mute = !p.input.mute; },
    [](ChainParams& p) { p.highPass.enabled = !p.highPass.enabled; },
    [](ChainParams& p) { p.hum.enabled = !p.hum.enabled; },
    [](ChainParams& p) { p.noise.level = p.noise.level == 0 ? 2 : 0; },
    [](ChainParams& p) { p.gate.enabled = !p.gate.enabled; },
    [](ChainParams& p) { p.leveler.enabled = !p.leveler.enabled; },
    [](ChainParams& p) { p.eq.enabled = !p.eq.enabled; },
    [](ChainParams& p) { p.deEsser.enabled = !p.deEsser.enabled; },
    [](ChainParams& p) { p.comp.enabled = !p.comp.enabled; },
    [](ChainParams& p) { p.enhancer.enabled = !p.enhancer.enabled; },
    [](ChainParams&) {},  // the output has no switch; the click still counts as an edit
    [](ChainParams& p) { p.limiter.enabled = !p.limiter.enabled; },
    [](ChainParams&) {},  // the virtual microphone follows the routing, not a parameter
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Block

SignalChainPage::Block::Block(juce::String blockTitle) : title(std::move(blockTitle))
{
    // The accessible title is the translated name, while the member keeps the untranslated text,
    // which paint translates again on each draw.
    setTitle(tr(title));
    setWantsKeyboardFocus(true);
    // Hover changes the outline drawn in paint, so mouse entry and exit must trigger a repaint.
    setRepaintsOnMouseActivity(true);
}

bool SignalChainPage::Block::setBlock(bool isOn, const juce::String& text, float reductionDb)
{
    // Small meter wobble costs no repaint, e.g. a reduction moving from -6.05 to -6.12 dB. This
    // matters because tick calls this for all thirteen blocks on every refresh.
    if (isOn == active && text == detail && std::abs(reductionDb - reduction) <= 0.1f)
        return false;
    active = isOn;
    detail = text;
    reduction = reductionDb;
    setDescription(tr(detail));
    repaint();
    return true;
}

float SignalChainPage::Block::barWidth() const
{
    // The inner width after a 2 px margin on each side, clamped so that a block under 4 px wide
    // gives 0 rather than a negative size.
    const float f = std::max(static_cast<float>(getWidth()) - 4.0f, 0.0f);
    // Reductions are negative dB. A bypassed block, or one lowering the level by less than 0.2 dB,
    // shows no bar.
    if (!active || reduction >= -0.2f)
        return 0.0f;
    // Maps 0 to -20 dB onto a track of the inner width minus 20 px. For example, at width 210 the
    // track is 186 px, and -5 dB gives 0.25 × 186 = 46.5 px. Anything deeper than -20 dB stays at
    // full width.
    return std::clamp(-reduction / 20.0f, 0.0f, 1.0f) * (f - 20.0f);
}

void SignalChainPage::Block::paint(juce::Graphics& g)
{
    const auto& p = palette();
    const float f = std::max(static_cast<float>(getWidth()) - 4.0f, 0.0f);
    const float e = std::max(static_cast<float>(getHeight()) - 4.0f, 0.0f);
    g.setColour(active ? p.control : p.card);
    g.fillRoundedRectangle(2.0f, 2.0f, f, e, 8.0f);
    g.setColour(active ? p.accent : p.border);
    g.drawRoundedRectangle(2.0f, 2.0f, f, e, 8.0f, active ? 1.5f : 1.0f);
    // Keyboard focus draws a full-strength accent ring just outside the card, and hover alone
    // draws a faint one.
    if (hasKeyboardFocus(false) || isMouseOver())
    {
        g.setColour(p.accent.withAlpha(hasKeyboardFocus(false) ? 1.0f : 0.45f));
        g.drawRoundedRectangle(0.75f, 0.75f, static_cast<float>(getWidth()) - 1.5f, static_cast<float>(getHeight()) - 1.5f, 9.0f, 1.5f);
    }

    g.setColour(active ? p.text : p.textFaint);
    g.setFont(uiFont(14.0f, true));
    g.drawText(tr(title), juce::Rectangle<float>(12.0f, 8.0f, std::max(f - 20.0f, 0.0f), std::min(std::max(e - 12.0f, 0.0f), 20.0f)),
               juce::Justification::centredLeft, true);

    g.setColour(p.textDim);
    g.setFont(uiFont(12.0f));
    // An inactive block says it is bypassed; the virtual microphone says it is not connected.
    const auto shown = active ? tr(detail) : detail == german("nicht verbunden") ? tr(detail) : tr("umgangen (Bypass)");
    // Up to two lines, from y = 30 down to the inner bottom, with no horizontal squeezing of the
    // text.
    g.drawFittedText(shown, juce::Rectangle<float>(12.0f, 30.0f, std::max(f - 20.0f, 0.0f), std::max(e - 12.0f + 8.0f - 30.0f, 0.0f)).toNearestInt(),
                     juce::Justification::topLeft, 2, 1.0f);

    if (const float bar = barWidth(); bar > 0.0f)
    {
        g.setColour(p.orange);
        g.fillRoundedRectangle(12.0f, e - 7.0f, bar, 4.0f, 2.0f);
    }
}

void SignalChainPage::Block::mouseUp(const juce::MouseEvent& e)
{
    // Fires only for a real click that ends inside the block, so pressing and dragging off it does
    // nothing.
    if (e.mouseWasClicked() && getLocalBounds().contains(e.getPosition()) && onClick)
        onClick();
}

bool SignalChainPage::Block::keyPressed(const juce::KeyPress& key)
{
    // Return and Space act like a click for keyboard users. Any other key returns false, so it
    // passes on to other handlers.
    if ((key == juce::KeyPress::returnKey || key == juce::KeyPress::spaceKey) && onClick)
    {
        onClick();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Page

SignalChainPage::SignalChainPage(AppState& appState) : Page(appState)
{
    for (int i = 0; i < blockCount; ++i)
    {
        auto& b = blocks[static_cast<size_t>(i)];
        b = std::make_unique<Block>(german(titles[i]));
        const Toggle toggle = toggles[i];
        // The function pointer is captured by value, so each block's handler edits through its own
        // table entry.
        b->onClick = [this, toggle] { state.editParams(toggle); };
        content().addAndMakeVisible(*b);
    }
    styleHintLabel(hint, german("Klicke auf einen Block, um ihn zu umgehen (Bypass). Der orangefarbene Balken zeigt die aktuelle Absenkung. "
                                "Die Reihenfolge entspricht dem empfohlenen Signalweg; frei änderbare Reihenfolge ist für eine spätere "
                                "Version geplant."));
    content().addAndMakeVisible(hint);
    // Fills the blocks in at construction instead of leaving them in their default active, empty
    // state.
    tick();
}

void SignalChainPage::tick()
{
    auto& engine = state.getEngine();
    const auto P = state.effectiveParams();
    const auto S = engine.getStatus();
    const auto& m = engine.meters();
    auto meter = [](const std::atomic<float>& value) { return value.load(std::memory_order_relaxed); };

    static const char* levelNames[] = {"Aus", "Leicht", "Ausgeglichen", "Stark"};
    // Counts only EQ bands that are enabled and have a gain other than 0 dB. A flat band counts as
    // not working.
    int bands = 0;
    for (const auto& band : P.eq.band)
        if (band.enabled && band.gainDb != 0.0f)
            ++bands;
    // The virtual microphone is shown active only when routing is switched on and the cable stream
    // is running.
    const bool routed = state.isCableRouting() && S.cableRunning;

    block(0).setBlock(!P.input.mute, oneDecimal(P.input.gainDb) + " dB Gain", 0.0f);
    block(1).setBlock(P.highPass.enabled, formatFrequency(P.highPass.freq) + ", " + (P.highPass.slope > 1 ? "24" : "12") + " dB/Okt", 0.0f);
    // Shows one less than the harmonics value, e.g. 4 gives "3 Oberwellen".
    block(2).setBlock(P.hum.enabled, juce::String(juce::roundToInt(P.hum.baseFreq)) + " Hz + " + juce::String(P.hum.harmonics - 1) + " Oberwellen",
                      0.0f);
    // The level is clamped to 0..3, so any stored value stays inside levelNames.
    block(3).setBlock(P.noise.level != 0,
                      german(levelNames[std::clamp(P.noise.level, 0, 3)]) + german(" · Latenz ") + oneDecimal(S.processingLatencyMs) + " ms",
                      meter(m.noiseReductionDb));
    block(4).setBlock(P.gate.enabled, "Schwelle " + oneDecimal(P.gate.thresholdDb) + " dB", meter(m.gateGainDb));
    block(5).setBlock(P.leveler.enabled, "Ziel " + oneDecimal(P.leveler.targetDb) + " dB", meter(m.levelerGainDb));
    block(6).setBlock(P.eq.enabled, juce::String(bands) + german(" Bänder wirksam"), 0.0f);
    block(7).setBlock(P.deEsser.enabled, formatFrequency(P.deEsser.freq), meter(m.deEsserGainDb));
    // Unlike the other meters, the compressor's value is negated before it is passed, so it
    // arrives as the negative reduction that barWidth expects.
    block(8).setBlock(P.comp.enabled, oneDecimal(P.comp.ratio) + ":1 ab " + oneDecimal(P.comp.thresholdDb) + " dB", -meter(m.compReductionDb));
    block(9).setBlock(P.enhancer.enabled, german("Präsenz ") + oneDecimal(P.enhancer.presenceDb) + " dB", 0.0f);
    block(10).setBlock(true, oneDecimal(P.output.gainDb) + " dB", 0.0f);
    block(11).setBlock(P.limiter.enabled, "Obergrenze " + oneDecimal(P.limiter.ceilingDb) + " dBFS", meter(m.limiterGainDb));
    // There are three cases. When routed, it shows the total latency. When routing is on but
    // nothing runs, it shows the "not connected" text, which paint keeps even while inactive. When
    // routing is off, it shows the bypass text.
    block(12).setBlock(routed,
                       routed ? german("CABLE Output · ") + oneDecimal(S.latencyMs) + " ms gesamt"
                              : (state.isCableRouting() ? german("nicht verbunden") : german("umgangen (Bypass)")),
                       0.0f);
}

int SignalChainPage::layoutContent(int w)
{
    // Columns are (w - 26) / 224, at least one. For example, w = 700 gives 674 / 224 = 3 columns.
    const int columns = std::max(1, (w - 26) / strideX);
    for (int i = 0; i < blockCount; ++i)
        block(i).setBounds(20 + (i % columns) * strideX, 20 + (i / columns) * strideY, blockWidth, blockHeight);
    // Rounds up, so 13 blocks in 3 columns take 5 rows.
    const int rows = (blockCount + columns - 1) / columns;
    const int hintHeight = std::max(60, labelHeightFor(hint, w - 40));
    // The hint sits 26 px under the last row of strides and is at least 60 px tall. With 5 rows, y
    // = 466 and the content height is 480 plus the hint.
    hint.setBounds(20, rows * strideY + 26, w - 40, hintHeight);
    return rows * strideY + 40 + hintHeight;
}

}  // namespace vrn::ui
