#pragma once

// The equaliser page: the curve editor on the live spectrum with undo, redo and reset, the
// controls of the selected band, and the high-pass. Message thread only.

#include "ui/Page.h"
#include "ui/components/EqCurveEditor.h"
#include "ui/pages/EqUndoHistory.h"
#include "ui/pages/PageParts.h"

namespace vrn::ui
{

class EqPage : public Page
{
public:
    explicit EqPage(AppState& state);

    void tick() override;
    void pageStateChanged() override;

    // Shows the band (clamped to 0 … 9) in the editor and the band controls.
    void selectBand(int index);
    int getSelectedBand() const { return curve.selectedBand; }

    void pushUndoSnapshot();
    void undo();
    void redo();
    void resetEq();

    EqCurveEditor& editor() { return curve; }
    juce::Button& undoButton() { return undoBtn; }
    juce::Button& redoButton() { return redoBtn; }
    juce::Button& showSpectrumSwitch() { return spectrumSwitch; }
    Knob& frequencyKnob() { return *bandFrequency; }
    Knob& gainKnob() { return *bandGain; }
    Knob& qKnob() { return *bandQ; }
    juce::ComboBox& typeBox() { return *bandType; }
    Section& bandSection() { return band; }

protected:
    int layoutContent(int width) override;

private:
    EqBand& selected(ChainParams& p) { return p.eq.band[static_cast<size_t>(curve.selectedBand)]; }
    void writeEq(const EqParams& eq);

    Section equaliser, band, highPass;
    FrequencyAnalyser analyser;
    EqCurveEditor curve;
    juce::ToggleButton spectrumSwitch{"Spektrum zeigen"};
    juce::TextButton undoBtn{juce::String::fromUTF8("Rückgängig")}, redoBtn{"Wiederherstellen"}, resetBtn{juce::String::fromUTF8("EQ zurücksetzen")};
    PageParts parts{*this};
    Knob* bandFrequency = nullptr;
    Knob* bandGain = nullptr;
    Knob* bandQ = nullptr;
    juce::ComboBox* bandType = nullptr;
    EqUndoHistory history;
};

}  // namespace vrn::ui
