/*
 * Builds the equaliser page: the curve editor and its buttons, the controls of the selected band,
 * and the high-pass. Edits go through editParams. Each finished edit (a curve edit, the end of a
 * drag on a band knob, a type change, or a reset) pushes the whole EqParams onto EqUndoHistory,
 * and undo and redo write a stored snapshot back. curve.selectedBand is shared state: selected()
 * and the band bindings read it at call time, so one set of controls serves every band.
 */
#include "ui/pages/EqPage.h"

#include "dsp/ChainParams.h"
#include "translation/Translation.h"

namespace vrn::ui
{
EqPage::EqPage(AppState& appState)
    : Page(appState),
      equaliser("Parametrischer Equalizer",
                german("Punkte ziehen: Frequenz/Gain · Mausrad: Bandbreite (Q) · Doppelklick: Band an/aus · Rechtsklick: Filtertyp"), true),
      band("Band 1", {}, false),
      highPass("Hochpass", german("Entfernt Trittschall, Rumpeln und Pop-Bässe unterhalb der Stimme."), true),
      curve(appState, analyser)
{
    bindToggle(*this, *equaliser.enableSwitch(), [](ChainParams& p) -> bool& { return p.eq.enabled; });
    for (auto* child : std::initializer_list<juce::Component*>{&curve, &spectrumSwitch, &undoBtn, &redoBtn, &resetBtn})
        equaliser.addAndMakeVisible(*child);
    curve.onBandSelected = [this](int index) { selectBand(index); };
    // Each finished edit on the curve becomes one undo step.
    curve.onEditFinished = [this] { pushUndoSnapshot(); };
    spectrumSwitch.setClickingTogglesState(true);
    spectrumSwitch.setToggleState(true, juce::dontSendNotification);
    spectrumSwitch.onClick = [this] {
        curve.showSpectrum = spectrumSwitch.getToggleState();
        curve.repaint();
    };
    undoBtn.onClick = [this] { undo(); };
    redoBtn.onClick = [this] { redo(); };
    resetBtn.onClick = [this] { resetEq(); };

    // The band controls act on the selected band, whichever it is at the time.
    auto& active = parts.toggle(band, "Band", "Aktiv", 90);
    // The field lambda resolves the selected band on every call, so the switch follows the
    // selection.
    bindToggle(*this, active, [this](ChainParams& p) -> bool& { return selected(p).enabled; });
    bandType = &parts.choice(band, "Filtertyp",
                             {"Glocke (Bell)", "Low-Shelf", "High-Shelf", "Hochpass", "Tiefpass", "Bandpass", "Kerbfilter (Notch)"}, 190);
    bindCombo(*this, *bandType, [this](const ChainParams& p) { return p.eq.band[static_cast<size_t>(curve.selectedBand)].type; },
              [this](ChainParams& p, int type) {
                  selected(p).type = type;
                  // Choosing a filter type also switches the band on.
                  selected(p).enabled = true;
              });
    // Wraps the handler bindCombo installed; it runs first, so the snapshot taken after it already
    // holds the new type.
    auto typeChanged = bandType->onChange;
    bandType->onChange = [this, typeChanged] {
        typeChanged();
        pushUndoSnapshot();
    };
    // 20 Hz to 20 kHz with a midpoint of 1000; the last flag marks it as a frequency knob.
    bandFrequency = &parts.knob(band, {"Frequenz", [this](ChainParams& p) -> float& { return selected(p).freq; }, 20, 20000, 1, "",
                                       1000, 0, 96, true});
    bandGain = &parts.knob(band, {"Gain", [this](ChainParams& p) -> float& { return selected(p).gainDb; }, -18, 18, 0.1, " dB", 0, 1, 96});
    bandQ = &parts.knob(band, {"Q", [this](ChainParams& p) -> float& { return selected(p).q; }, 0.1, 18, 0.01, "", 1, 2, 96});
    for (auto* knob : {bandFrequency, bandGain, bandQ})
    {
        // A finished drag on a band knob is one undo step.
        auto refresh = knob->slider().onDragEnd;
        knob->slider().onDragEnd = [this, refresh] {
            refresh();
            pushUndoSnapshot();
        };
    }

    bindToggle(*this, *highPass.enableSwitch(), [](ChainParams& p) -> bool& { return p.highPass.enabled; });
    parts.knob(highPass, {"Frequenz", [](ChainParams& p) -> float& { return p.highPass.freq; }, 20, 400, 1, "", 100, 0, 96, true});
    auto& slope = parts.choice(highPass, "Flankensteilheit", {"12 dB/Oktave", "24 dB/Oktave"}, 170);
    // The box value is one less than the stored slope, so slope 2 reads as 1, and writing 0 stores
    // slope 1.
    bindCombo(*this, slope, [](const ChainParams& p) { return p.highPass.slope - 1; },
              [](ChainParams& p, int value) { p.highPass.slope = value + 1; });

    for (auto* section : {&equaliser, &band, &highPass})
        content().addAndMakeVisible(*section);

    // The starting settings become snapshot 0; undo stays off until a second, different snapshot
    // is pushed.
    pushUndoSnapshot();
    stateChanged();
}

void EqPage::selectBand(int index)
{
    // Clamped to 0 … numEqBands-1, so -1 selects band 0; the heading counts from 1.
    curve.selectedBand = std::clamp(index, 0, numEqBands - 1);
    band.setHeading("Band " + juce::String(curve.selectedBand + 1));
    // Refreshes the band controls and the gain knob state for the newly chosen band.
    stateChanged();
}

void EqPage::pushUndoSnapshot()
{
    // push skips settings equal to the current snapshot, so a finished edit that changed nothing
    // adds no step.
    history.push(state.getParams().eq);
    undoBtn.setEnabled(history.canUndo());
    redoBtn.setEnabled(history.canRedo());
}

void EqPage::writeEq(const EqParams& eq)
{
    state.editParams([&eq](ChainParams& p) { p.eq = eq; });
}

void EqPage::undo()
{
    // Undo and redo only move the history position; nothing is pushed, so redo stays possible.
    if (const auto eq = history.undo())
        writeEq(*eq);
}

void EqPage::redo()
{
    if (const auto eq = history.redo())
        writeEq(*eq);
}

void EqPage::resetEq()
{
    // Writing the defaults and then pushing makes a reset one undo step; if the settings already
    // equal the current snapshot, no step is added.
    writeEq(standardParams().eq);
    pushUndoSnapshot();
}

void EqPage::pageStateChanged()
{
    const auto& chosen = state.getParams().eq.band[static_cast<size_t>(curve.selectedBand)];
    // The gain knob is off for filter types without gain.
    bandGain->setEnabled(eqTypeHasGain(chosen.type));
    // Refreshed here as well, since state can change outside this page's undo calls.
    undoBtn.setEnabled(history.canUndo());
    redoBtn.setEnabled(history.canRedo());
    curve.repaint();
}

void EqPage::tick()
{
    // The analyser is left alone while the spectrum is hidden; the curve shows only the levels
    // after the chain.
    if (!curve.showSpectrum)
        return;
    analyser.update(state.getEngine(), state.getEngine().getStatus().inputSampleRate, false);
    curve.repaint();
}

int EqPage::layoutContent(int w)
{
    constexpr int height = 508;
    equaliser.setBounds(20, 20, w - 40, height);
    const auto inner = equaliser.innerArea();
    const int y = inner.getY(), b = inner.getWidth();
    int r = inner.getHeight();

    // The curve gets up to 380 px, then a gap of up to 12 px and a row of up to 32 px for the
    // buttons.
    const int e = std::min(r, 380);
    curve.setBounds(16, y, b, e);
    r -= e;
    const int g = std::min(r, 12);
    const int rowY = y + e + g;
    const int rowHeight = std::min(r - g, 32);
    int left = b, x = 16;
    // Each call adds a gap and a width, both clipped to the width left; with b 600 the reset
    // button shrinks to 114 px.
    auto place = [&](juce::Component& c, int gap, int width) {
        const int gp = std::min(left, gap);
        x += gp;
        left -= gp;
        const int cw = std::min(left, width);
        c.setBounds(x, rowY, cw, rowHeight);
        x += cw;
        left -= cw;
    };
    place(spectrumSwitch, 0, 190);
    place(undoBtn, 0, 130);
    place(redoBtn, 8, 150);
    place(resetBtn, 8, 160);

    // The band and high-pass columns start 16 px below the equaliser (y 544); the page height
    // comes from them.
    return layoutColumns({&band, &highPass}, w, 20 + height + 16);
}

}  // namespace vrn::ui
