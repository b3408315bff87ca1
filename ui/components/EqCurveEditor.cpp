/*
 * Edits the equaliser's bands by drawing handles on a plot whose x axis comes from frequencyToX
 * and xToFrequency, and whose y axis is -18 … 18 dB linear. Band data is always read back from the
 * state, never kept here. A press selects the nearest handle within 14 px. A drag of more than 4
 * px moves it, a double click toggles it, the wheel scales the selected band's Q, and the popup
 * menu sets its type. Every edit goes through state.editParams, followed by onEditFinished once
 * the edit is complete. Painting caches the backdrop and rebuilds the summed response path only
 * when bands or plot change.
 */
#include "ui/components/EqCurveEditor.h"

#include "ui/components/WheelScroll.h"

#include "dsp/Biquad.h"
#include "translation/Translation.h"
#include "ui/components/PlotDrawing.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

#include <cmath>

namespace vrn::ui
{

bool eqTypeHasGain(int type)
{
    return type == static_cast<int>(EqFilterType::Bell) || type == static_cast<int>(EqFilterType::LowShelf) ||
           type == static_cast<int>(EqFilterType::HighShelf);
}

EqCurveEditor::EqCurveEditor(AppState& appState, const FrequencyAnalyser& spectrum) : state(appState), analyser(spectrum)
{
    setTitle(tr("Parametrischer Equalizer"));
    setWantsKeyboardFocus(false);
    setOpaque(true);  // it stands on its section's card, which it paints around its corners
}

juce::Rectangle<float> EqCurveEditor::plotArea() const
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // Margins of 36 px at each side, 12 px at the top and 26 px at the bottom; a height of 200
    // leaves a 162 px plot.
    return {36.0f, 12.0f, std::max(0.0f, w - 72.0f), std::max(0.0f, std::max(0.0f, h - 24.0f) - 14.0f)};
}

float EqCurveEditor::xOfFrequency(double hz) const
{
    return frequencyToX(plotArea(), hz);
}

double EqCurveEditor::frequencyAtX(float x) const
{
    return xToFrequency(plotArea(), x);
}

float EqCurveEditor::yOfGain(float db) const
{
    const auto plot = plotArea();
    // +18 dB maps to the plot's top, -18 dB to its bottom, and 0 dB to the middle; gains outside
    // that range pin to the edges.
    return plot.getBottom() + (plot.getY() - plot.getBottom()) * (std::clamp(db, -18.0f, 18.0f) + 18.0f) / 36.0f;
}

float EqCurveEditor::gainAtY(float y) const
{
    const auto plot = plotArea();
    // The inverse of yOfGain but not clamped, so callers clamp the result themselves.
    return (y - plot.getBottom()) * 36.0f / (plot.getY() - plot.getBottom()) - 18.0f;
}

juce::Point<float> EqCurveEditor::handleCentre(int index) const
{
    const auto& band = state.getParams().eq.band[static_cast<size_t>(index)];
    // Types without gain draw their handle on the 0 dB line, whatever gainDb holds.
    return {xOfFrequency(band.freq), yOfGain(eqTypeHasGain(band.type) ? band.gainDb : 0.0f)};
}

int EqCurveEditor::bandAt(juce::Point<float> point) const
{
    int best = -1;
    // Starting at 14 px limits the search to handles whose centre is within that distance.
    float bestDistance = 14.0f;
    for (int b = 0; b < numEqBands; ++b)
    {
        const float distance = handleCentre(b).getDistanceFrom(point);
        if (distance < bestDistance)  // a later band must be strictly nearer: the lower index wins ties
        {
            best = b;
            bestDistance = distance;
        }
    }
    return best;
}

void EqCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    // Both flags are cleared on every press, so a press that misses all handles cannot continue an
    // earlier drag.
    dragging = false;
    moved = false;
    if (plotArea().isEmpty())
        return;
    const int b = bandAt(e.position);
    if (b < 0)
        return;
    // The second press of a double click never drags: the double click itself acts on mouse-up.
    dragging = e.getNumberOfClicks() < 2;
    selectedBand = b;
    if (onBandSelected)
        onBandSelected(b);
    // A popup click still selects the band but never drags; the menu is opened instead.
    if (e.mods.isPopupMenu())
    {
        dragging = false;
        showMenu(b);
    }
    repaint();
}

void EqCurveEditor::mouseDrag(const juce::MouseEvent& e)
{
    // A click's jitter is not a drag: the band moves once the pointer has gone 4 px from the press.
    if (!dragging || plotArea().isEmpty() || (!moved && e.getDistanceFromDragStart() < 4))
        return;
    moved = true;
    // Frequency is rounded to whole hertz and gain to 0.1 dB, so a pointer at 3.27 dB stores 3.3.
    const double hz = std::round(frequencyAtX(e.position.x));
    const float gain = std::round(std::clamp(gainAtY(e.position.y), -18.0f, 18.0f) * 10.0f) / 10.0f;
    const int b = selectedBand;
    state.editParams([&](ChainParams& p) {
        auto& band = p.eq.band[static_cast<size_t>(b)];
        // Dragging a band switches it on, and moves its gain only for types that have one;
        // frequency always follows the pointer.
        band.enabled = true;
        band.freq = static_cast<float>(hz);
        if (eqTypeHasGain(band.type))
            band.gainDb = gain;
    });
    repaint();
}

void EqCurveEditor::mouseUp(const juce::MouseEvent&)
{
    // Only a drag that actually moved reports a finished edit, so a plain click leaves no undo
    // step.
    if (dragging && moved && onEditFinished)
        onEditFinished();
    dragging = false;
    moved = false;
}

void EqCurveEditor::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (plotArea().isEmpty())
        return;
    const int b = bandAt(e.position);
    if (b < 0)
        return;
    // Toggles only the enabled flag; the band's settings stay as they were.
    state.editParams([&](ChainParams& p) {
        auto& band = p.eq.band[static_cast<size_t>(b)];
        band.enabled = !band.enabled;
    });
    if (onEditFinished)
        onEditFinished();
    repaint();
}

void EqCurveEditor::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // While the page is scrolling, the wheel goes to the page instead of changing Q under the
    // pointer.
    if (wheelScroll::isScrolling())
    {
        juce::Component::mouseWheelMove(e, wheel);  // the page goes on scrolling
        return;
    }
    if (wheel.deltaY == 0.0f)
        return;
    const int b = selectedBand;
    state.editParams([&](ChainParams& p) {
        auto& band = p.eq.band[static_cast<size_t>(b)];
        // Each wheel event scales Q by 1 + 0.6 × deltaY, so 0.1 gives × 1.06 and negative deltas
        // narrow it, within 0.1 … 18. Every event counts as a finished edit.
        band.q = std::clamp(band.q * (1.0f + 0.6f * wheel.deltaY), 0.1f, 18.0f);
    });
    if (onEditFinished)
        onEditFinished();
    repaint();
}

void EqCurveEditor::showMenu(int b)
{
    const auto& band = state.getParams().eq.band[static_cast<size_t>(b)];
    juce::PopupMenu menu;
    const char* types[] = {"Glocke (Bell)", "Low-Shelf", "High-Shelf", "Hochpass", "Tiefpass", "Bandpass", "Kerbfilter (Notch)"};
    // Item ids are the filter type + 1, and the band's current type is ticked.
    for (int id = 1; id <= 7; ++id)
        menu.addItem(id, juce::String::fromUTF8(types[id - 1]), true, band.type == id - 1);
    menu.addSeparator();
    menu.addItem(100, band.enabled ? "Band ausschalten" : "Band einschalten");
    menu.addItem(101, juce::String::fromUTF8("Band auf 0 dB zurücksetzen"));
    // The page (and this editor) may be rebuilt before the menu closes: a language change.
    juce::Component::SafePointer<EqCurveEditor> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this).withMousePosition(), [self, b](int result) {
        if (self != nullptr)
            self->applyMenuChoice(b, result);
    });
}

void EqCurveEditor::applyMenuChoice(int b, int result)
{
    // 0 is the menu being dismissed; the range check guards the band index before it is used.
    if (result == 0 || b < 0 || b >= numEqBands)
        return;
    state.editParams([&](ChainParams& p) {
        auto& band = p.eq.band[static_cast<size_t>(b)];
        if (result >= 1 && result <= 7)
        {
            // Picking a type also switches the band on.
            band.enabled = true;
            band.type = result - 1;
        }
        else if (result == 100)
            band.enabled = !band.enabled;
        else if (result == 101)
            band.gainDb = 0.0f;
    });
    if (onEditFinished)
        onEditFinished();
    repaint();
}

void EqCurveEditor::paint(juce::Graphics& g)
{
    const auto& p = palette();
    const auto plot = plotArea();
    backdrop.draw(g, *this, [&](juce::Graphics& b) {
        b.fillAll(p.card);
        b.setColour(p.background);
        b.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
        drawFrequencyGrid(b, plot, -18.0f, 18.0f, 6.0f);
    });
    if (showSpectrum)
        drawLevelCurve(g, analyser.after(), analyser.binWidth(), plot, -90.0f, 0.0f, p.accent2.withAlpha(static_cast<juce::uint8>(0x59)), true);

    const auto& eq = state.getParams().eq;
    // The path is rebuilt when the plot size, any band or the enable state differs from the cached
    // copy, or on the first paint.
    if (plot != curvePlot || eq != curveEq || responseCurve.isEmpty())
    {
        responseCurve.clear();
        // Samples every 2 px across the plot at a fixed 48 kHz rate, independent of the input's
        // running rate.
        for (int i = 0; static_cast<float>(i) <= plot.getWidth(); i += 2)
        {
            const float x = plot.getX() + static_cast<float>(i);
            const float y = yOfGain(static_cast<float>(eqResponseDb(eq, frequencyAtX(x), 48000.0)));
            if (i == 0)
                responseCurve.startNewSubPath(x, y);
            else
                responseCurve.lineTo(x, y);
        }
        curveEq = eq;
        curvePlot = plot;
    }
    g.setColour(eq.enabled ? p.accent : p.textFaint);
    g.strokePath(responseCurve, juce::PathStrokeType(2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setFont(uiFont(10.0f, true));
    for (int b = 0; b < numEqBands; ++b)
    {
        const auto& band = eq.band[static_cast<size_t>(b)];
        const bool selected = b == selectedBand;
        // The selected handle is drawn 2 px larger in radius and with a white outline.
        const float radius = selected ? 10.0f : 8.0f;
        const auto circle = juce::Rectangle<float>(2.0f * radius, 2.0f * radius).withCentre(handleCentre(b));
        const juce::Colour c = band.enabled ? (selected ? p.accent : p.accent2) : p.textFaint;
        // Disabled handles are filled with the card colour, so they appear hollow.
        g.setColour(band.enabled ? c.withAlpha(static_cast<juce::uint8>(0xD9)) : p.card);
        g.fillEllipse(circle);
        g.setColour(selected ? juce::Colours::white : c);
        g.drawEllipse(circle, selected ? 2.0f : 1.2f);
        g.setColour(band.enabled ? juce::Colours::white : p.textDim);
        g.drawText(juce::String(b + 1), circle, juce::Justification::centred, false);
    }
}

}  // namespace vrn::ui
