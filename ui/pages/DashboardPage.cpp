/*
 * Runs the main dashboard: meters, spectrum, eight status tiles, quick controls, the
 * voice-activation section, eight macro knobs and a diagnostics box. Controls write to the state
 * through editParams, setMacros, applyPreset and the monitoring calls. pageStateChanged copies the
 * parameters back without notifications, so writing back never fires another edit. tick reads the
 * engine's status once per refresh, takes the meter peaks every time and spreads the drawing over
 * alternate refreshes. refillPresets keeps the chooser in step with the preset files and the
 * preset in force, and layoutContent places everything for a width and returns the height used.
 */
#include "ui/pages/DashboardPage.h"

#include "translation/Translation.h"
#include "ui/MessageBox.h"
#include "ui/components/Bindings.h"
#include "ui/components/LabeledControl.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

namespace vrn::ui
{
namespace
{

// The German title and tooltip of one macro knob; both go through german() when used.
struct SmartKnobInfo
{
    const char* title;
    const char* tooltip;
};

// Entry i belongs to knob i and to slot i of the macro positions sent to the state.
constexpr SmartKnobInfo smartKnobInfo[8] = {
    {"Wärme", "Mehr Grundton und sanfte Sättigung"},
    {"Bass", "Tiefen-Shelf und tiefer liegender Hochpass"},
    {"Klarheit", "Weniger Mulm, mehr Brillanz und Obertöne"},
    {"Präsenz", "Präsenzband um 4 kHz, De-Esser greift mit"},
    {"Kompression", "Threshold, Ratio und Makeup gemeinsam"},
    {"Rauschunterdr.", "Stufe der Rauschunterdrückung und Gate-Tiefe"},
    {"Natürlichkeit", "Höher = insgesamt zurückhaltendere Bearbeitung"},
    {"Ausgang", "Lautstärke des virtuellen Mikrofons (Limiter schützt weiter)"},
};

// Tile titles in layout order.
constexpr const char* tileTitles[DashboardPage::tileCount] = {
    "Mikrofon", "Virtuelles Mikrofon", "Latenz (gemessen/berechnet)", "Audio-Auslastung",
    "Aktives Preset", "Rauschboden", "Sprachaktivität", "Aussetzer",
};

void styleHeading(juce::Label& label, const char* text)
{
    label.setText(german(text), juce::dontSendNotification);
    label.setFont(uiFont(17.0f, true));
    label.setColour(juce::Label::textColourId, palette().text);
}

}  // namespace

// The tracker starts from the clip and dropout counts the engine has at construction.
DashboardPage::DashboardPage(AppState& appState)
    : Page(appState),
      spectrum(analyser),
      tracker(appState.getEngine().meters().inputClipCount.load(), appState.getEngine().getStatus().dropouts)
{
    analyser.setRefreshesPerUpdate(2);
    activation.setRefreshesPerUpdate(2);
    auto& c = content();
    for (auto* meter : {&input, &output, &gateMeter, &deEsserMeter, &compMeter, &limiterMeter})
    {
        meter->setOnPageBackground();
        meter->setRefreshesPerUpdate(2);
        c.addAndMakeVisible(*meter);
    }
    c.addAndMakeVisible(spectrum);
    for (int i = 0; i < tileCount; ++i)
    {
        tiles[static_cast<size_t>(i)] = std::make_unique<StatusTile>(german(tileTitles[i]));
        c.addAndMakeVisible(*tiles[static_cast<size_t>(i)]);
    }

    calibrate.setButtonText("Auto-Kalibrierung starten");
    calibrate.setColour(juce::TextButton::buttonColourId, palette().accent);
    calibrate.onClick = [this] {
        // Only asks the owner to show page 2; nothing happens while onNavigate is unset.
        if (onNavigate)
            onNavigate(2);
    };
    c.addAndMakeVisible(calibrate);

    mute.setButtonText("Mikrofon stumm");
    mute.setClickingTogglesState(true);
    mute.setColour(juce::TextButton::buttonOnColourId, palette().red);
    mute.onClick = [this] {
        // The button has already toggled itself, and its new state becomes the mute parameter; the
        // caption follows in pageStateChanged.
        const bool on = mute.getToggleState();
        state.editParams([on](ChainParams& p) { p.input.mute = on; });
    };
    c.addAndMakeVisible(mute);

    monitor.setButtonText(german("Mithören"));
    monitor.setClickingTogglesState(true);
    monitor.setTooltip(german("Eigene Stimme über das Monitoring-Gerät mithören (Kopfhörer verwenden!)"));
    monitor.onClick = [this] { toggleMonitoring(); };
    c.addAndMakeVisible(monitor);

    presets.setTextWhenNothingSelected(german("Preset wählen ..."));
    presets.onChange = [this] { applyChosenPreset(); };
    c.addAndMakeVisible(presets);

    styleHeading(smartHeading, "Smarte Klangregler");
    styleHeading(diagnosticsHeading, "Diagnose");
    styleHeading(activationHeading, "Mikrofon-Aktivierung & Rauschunterdrückung");
    styleHintLabel(hint, german("Ziehe den weißen Regler knapp über den Pegel, den Tastatur und Hintergrund erreichen, aber unter "
                            "deine normale Sprechlautstärke. Kurze Klicks öffnen das Mikro nicht."));
    for (auto* label : {&smartHeading, &diagnosticsHeading, &activationHeading, &hint})
        c.addAndMakeVisible(*label);

    voiceSwitch.setButtonText("Sprachaktivierung (unter der Schwelle komplett stumm)");
    voiceSwitch.onClick = [this] {
        const bool on = voiceSwitch.getToggleState();
        // The gate is switched on either way, so voice activation never sits on a disabled gate;
        // switching voice activation off leaves the gate enabled.
        state.editParams([on](ChainParams& p) {
            p.gate.enabled = true;
            p.gate.setVoiceActivation(on);
        });
    };
    c.addAndMakeVisible(voiceSwitch);

    // Placeholder until the first tick: level -120 dB, threshold -45 dB, gate closed, voice
    // activation on.
    activation.setValues(-120.0f, -45.0f, false, true);
    activation.onThresholdChanged = [this](float db) { state.editParams([db](ChainParams& p) { p.gate.thresholdDb = db; }); };
    c.addAndMakeVisible(activation);

    const char* noiseItems[] = {"Rauschunterdrückung: Aus", "KI · Leicht", "KI · Ausgeglichen", "KI · Stark (maximal)",
                                "Klassisch · Leicht", "Klassisch · Ausgeglichen", "Klassisch · Stark"};
    // Ids 1 to 7 follow the list order; chooseNoise and pageStateChanged map them to engine and
    // level.
    for (int id = 1; id <= 7; ++id)
        noise.addItem(german(noiseItems[id - 1]), id);
    noise.onChange = [this] { chooseNoise(); };
    c.addAndMakeVisible(noise);

    diagnosticsBox.setMultiLine(true, true);
    diagnosticsBox.setReadOnly(true);
    diagnosticsBox.setCaretVisible(false);
    diagnosticsBox.setFont(uiFont(14.0f));
    diagnosticsBox.setTitle(tr("Diagnose"));
    c.addAndMakeVisible(diagnosticsBox);

    for (int i = 0; i < 8; ++i)
    {
        Knob::Options options;
        options.title = german(smartKnobInfo[i].title);
        options.minimum = 0.0;
        options.maximum = 100.0;
        options.step = 1.0;
        options.midpoint = 50.0;
        options.decimals = 0;
        auto knob = std::make_unique<Knob>(options);
        knob->slider().setTooltip(german(smartKnobInfo[i].tooltip));
        // A change on any knob sends all eight positions, read from the knobs as they stand.
        knob->slider().onValueChange = [this] {
            MacroPositions positions{};
            for (size_t k = 0; k < knobs.size(); ++k)
                positions[k] = static_cast<float>(knobs[k]->slider().getValue());
            state.setMacros(positions);
        };
        c.addAndMakeVisible(*knob);
        knobs[static_cast<size_t>(i)] = std::move(knob);
    }

    refillPresets(true);
    stateChanged();
}

void DashboardPage::toggleMonitoring()
{
    // Monitoring needs a device to be heard on: one is chosen (headphones first) if none runs,
    // or it stays off and the user is told why.
    if (!monitor.getToggleState())
        state.setMonitoring(false);
    else if (const auto message = state.startMonitoring(); message.isNotEmpty())
        showMessageAsync(juce::MessageBoxIconType::WarningIcon, tr(german("Mithören")), tr(message));
    // The button is set from the state afterwards, so a start that failed leaves it off.
    monitor.setToggleState(state.isMonitoring(), juce::dontSendNotification);
}

void DashboardPage::chooseNoise()
{
    const int id = noise.getSelectedId();
    // Id 0 means nothing is selected; the parameters are then left alone.
    if (id < 1)
        return;
    state.editParams([id](ChainParams& p) {
        if (id == 1)
        {
            // Off changes only the level; the engine keeps its last value.
            p.noise.level = 0;
            return;
        }
        // Ids 2–4 select engine 1 at levels 1–3, and ids 5–7 select engine 0 at levels 1–3. For
        // example, id 3 gives engine 1 at level 2, and id 6 gives engine 0 at level 2.
        p.noise.engine = id < 5 ? 1 : 0;
        p.noise.level = id < 5 ? id - 1 : id - 4;
    });
}

void DashboardPage::applyChosenPreset()
{
    // The entry shown is applied, from the listing the chooser was filled with.
    const int index = presets.getSelectedId() - 1;
    if (index >= 0 && index < static_cast<int>(shownPresets.size()))
        state.applyPreset(shownPresets[static_cast<size_t>(index)]);
}

void DashboardPage::refillPresets(bool readFolder)
{
    // The folder is read only when asked or when the state's presets version has moved; listReads
    // counts each read.
    if (readFolder || presetsVersionShown != state.getPresetsVersion())
    {
        auto fresh = state.listPresets();
        ++listReads;
        presetsVersionShown = state.getPresetsVersion();
        // The items are rebuilt only when names or files differ, or when the chooser is empty, so
        // an unchanged listing does not reset the chooser.
        const bool same = fresh.size() == shownPresets.size() &&
                          std::equal(fresh.begin(), fresh.end(), shownPresets.begin(),
                                     [](const Preset& a, const Preset& b) { return a.name == b.name && a.file == b.file; });
        shownPresets = std::move(fresh);
        if (!same || presets.getNumItems() == 0)
        {
            presets.clear(juce::dontSendNotification);
            for (size_t i = 0; i < shownPresets.size(); ++i)
                presets.addItem(shownPresets[i].name, static_cast<int>(i) + 1);
        }
    }
    // The first entry with the name in force is selected; a name not in the listing is shown as
    // plain text instead.
    const auto& name = state.getPresetName();
    for (size_t i = 0; i < shownPresets.size(); ++i)
        if (shownPresets[i].name == name)
        {
            presets.setSelectedId(static_cast<int>(i) + 1, juce::dontSendNotification);
            return;
        }
    presets.setText(name, juce::dontSendNotification);
}

void DashboardPage::visibilityChanged()
{
    // Files may have come or gone while another page showed (another program, a file manager).
    if (isVisible())
        refillPresets(true);
}

void DashboardPage::pageStateChanged()
{
    const auto& params = state.getParams();
    const auto positions = macroPositions(params);
    // A knob being dragged is not moved back, so the state's echo does not fight the drag.
    for (size_t i = 0; i < knobs.size(); ++i)
        if (!knobs[i]->slider().isMouseButtonDown())
            knobs[i]->slider().setValue(positions[i], juce::dontSendNotification);

    voiceSwitch.setToggleState(params.gate.enabled && params.gate.mode == 1, juce::dontSendNotification);
    // The reverse of chooseNoise: level 0 gives id 1, engine 1 at level 2 gives id 3, and engine 0
    // at level 2 gives id 6.
    noise.setSelectedId(params.noise.level == 0 ? 1 : params.noise.level + (params.noise.engine == 1 ? 1 : 4), juce::dontSendNotification);
    refillPresets(false);

    mute.setToggleState(params.input.mute, juce::dontSendNotification);
    const auto muteText = params.input.mute ? juce::String("Stumm geschaltet") : juce::String("Mikrofon stumm");
    // The caption is set only when it differs, not on every state change.
    if (mute.getButtonText() != muteText)
        mute.setButtonText(muteText);
}

void DashboardPage::devicesChanged()
{
    // A hidden dashboard must not take the meters' peaks from the page that shows.
    if (isShowing())
        tick();
}

void DashboardPage::tick()
{
    auto& engine = state.getEngine();
    auto& meters = engine.meters();
    const auto& p = palette();

    const auto status = engine.getStatus();  // the one status of this refresh
    ++ticks;
    // The spectrum and the six meters are drawn 12 times a second each, on alternate refreshes:
    // the page's largest areas, and most of what a refresh costs.
    if (ticks % 2 == 0)
    {
        analyser.update(engine, status.inputSampleRate);
        spectrum.repaint();
    }
    const bool metersNow = ticks % 2 == 1;
    // Figures that change on every refresh (load, noise floor) are shown four times a second:
    // readable, and no flicker.
    const bool slowFigures = ticks % 6 == 1;

    // Peaks are taken on every refresh (the health check needs each) and kept for the meters.
    const float inputPeak = meters.takeInputPeak();
    // The peaks are held as the maximum since the meters last drew, so a peak taken on an even
    // refresh still shows on the next odd one; the hold is cleared once shown.
    inputPeakHeld = std::max(inputPeakHeld, inputPeak);
    outputPeakHeld = std::max(outputPeakHeld, meters.takeOutputPeak());
    if (metersNow)
    {
        input.setLevels(amplitudeToMeterDb(meters.inputRms.load(std::memory_order_relaxed)), amplitudeToMeterDb(inputPeakHeld));
        output.setLevels(amplitudeToMeterDb(meters.outputRms.load(std::memory_order_relaxed)), amplitudeToMeterDb(outputPeakHeld));
        inputPeakHeld = outputPeakHeld = 0.0f;
        gateMeter.setGainReduction(meters.gateGainDb.load(std::memory_order_relaxed));
        deEsserMeter.setGainReduction(meters.deEsserGainDb.load(std::memory_order_relaxed));
        // The compressor's reduction is the only value negated before it is shown.
        compMeter.setGainReduction(-meters.compReductionDb.load(std::memory_order_relaxed));
        limiterMeter.setGainReduction(meters.limiterGainDb.load(std::memory_order_relaxed));
    }

    const auto& params = state.getParams();
    if (metersNow)
        activation.setValues(meters.gateLevelDb.load(std::memory_order_relaxed), params.gate.thresholdDb,
                             meters.gateOpen.load(std::memory_order_relaxed), params.gate.enabled && params.gate.mode == 1);

    if (status.inputRunning)
    {
        const int channels = status.inputChannels;
        // The device name is cut at its first "(", so "Headset (USB)" shows as "Headset"; 48000 Hz
        // with one channel reads "48.0 kHz · 1 Kanal".
        tile(0).setStatus(status.inputDeviceName.upToFirstOccurrenceOf("(", false, false).trim() + "\n" +
                              juce::String(status.inputSampleRate / 1000.0, 1) + " kHz · " + juce::String(channels) +
                              (channels == 1 ? juce::String(" Kanal") : german(" Kanäle")),
                          p.green);
    }
    else
        tile(0).setStatus(status.inputLost ? german("Verbindung verloren – warte auf Gerät") : juce::String("Kein Mikrofon aktiv"), p.red);

    // Red when the cable is missing, green only when routing to it is on and it runs, amber
    // otherwise.
    if (!status.cableInstalled)
        tile(1).setStatus("Virtuelles Kabel fehlt", p.red);
    else if (state.isCableRouting() && status.cableRunning)
        tile(1).setStatus("Aktiv: \"CABLE Output\"", p.green);
    else
        tile(1).setStatus("Nicht verbunden", p.amber);

    const float latency = status.latencyMs;
    // Updated only on every sixth refresh; between updates the tile keeps its last text. Under 30
    // ms is green and under 60 ms is amber, so 45 ms shows amber.
    if (slowFigures)
        tile(2).setStatus(status.inputRunning ? juce::String(latency, 1) + german(" ms (Mikrofon → virtuelles Mikrofon)") : german("–"),
                      latency < 30.0f ? p.green : latency < 60.0f ? p.amber : p.red);
    if (slowFigures)
        tile(3).setStatus(juce::String(status.cpuLoad * 100.0f, 1) + " % des Zeitbudgets",
                          status.cpuLoad < 0.5f ? p.green : status.cpuLoad < 0.8f ? p.amber : p.red);
    tile(4).setStatus(state.getPresetName() + (state.isModified() ? german(" (geändert)") : juce::String()), p.accent);
    const float floorDb = meters.noiseFloorDb.load(std::memory_order_relaxed);
    // Green below -55 dBFS, amber below -45, red from -45 up; -50 shows amber.
    if (slowFigures)
        tile(5).setStatus(juce::String(floorDb, 1) + " dBFS", floorDb < -55.0f ? p.green : floorDb < -45.0f ? p.amber : p.red);

    // The diagnostics get this refresh's own peak, not the held one; the tracker's last input also
    // colours the dropout tile.
    const auto issues = tracker.refresh(readDiagnostics(state, status, inputPeak));
    const auto& facts = tracker.lastInput();
    if (meters.voiceActive.load(std::memory_order_relaxed))
        tile(6).setStatus("Sprache erkannt", p.green);
    else
        tile(6).setStatus("Stille", p.textFaint);
    // A single dropout reads in the singular; the tile turns amber while a recent underrun is
    // reported.
    tile(7).setStatus(juce::String(status.dropouts) + (status.dropouts == 1 ? juce::String(" Pufferunterlauf") : german(" Pufferunterläufe")),
                      facts.underrunRecent ? p.amber : p.green);

    // The box is rewritten only when the text changes.
    if (const auto text = presentIssues(issues); text != diagnosticsShown)
    {
        diagnosticsShown = text;
        diagnosticsBox.setText(text, juce::dontSendNotification);
    }
    // Follows the state on every refresh, so monitoring stopped elsewhere shows here.
    monitor.setToggleState(state.isMonitoring(), juce::dontSendNotification);
}

int DashboardPage::layoutContent(int w)
{
    calibrate.setBounds(20, 20, 230, 38);
    // The chooser gives way to the two buttons on the right at narrow widths.
    presets.setBounds(264, 20, std::clamp(w - 320 - 12 - 264, 160, 260), 38);
    monitor.setBounds(w - 320, 20, 140, 38);
    mute.setBounds(w - 170, 20, 150, 38);

    input.setBounds(20, 74, 50, 270);
    output.setBounds(76, 74, 50, 270);
    gateMeter.setBounds(140, 74, 42, 270);
    deEsserMeter.setBounds(186, 74, 42, 270);
    compMeter.setBounds(232, 74, 42, 270);
    limiterMeter.setBounds(278, 74, 42, 270);
    spectrum.setBounds(332, 74, w - 352, 270);

    // Two tile columns up to 1100 px, four above. At 1000 px each tile is 474 px wide and D is
    // 328; at 1200 px each tile is 281 px wide and D is 164.
    const int columns = w <= 1100 ? 2 : 4;
    const int d = columns == 2 ? (w - 52) / 2 : (w - 76) / 4;
    for (int i = 0; i < tileCount; ++i)
        tile(i).setBounds((d + 12) * (i % columns) + 20, (i / columns) * 82 + 362, d, 72);
    // D is the height the tile rows take, and it pushes everything below them down.
    const int D = (8 / columns) * 82;

    activationHeading.setBounds(20, D + 372, 600, 26);
    hint.setBounds(20, D + 400, w - 40, 36);
    voiceSwitch.setBounds(20, D + 438, 460, 28);
    noise.setBounds(w - 320, D + 438, 300, 30);
    activation.setBounds(20, D + 474, w - 40, 56);

    smartHeading.setBounds(20, D + 542, 400, 26);
    // Each knob gets an eighth of the width, at most 120 px, less 6 px left between knobs.
    const int k = std::min((w - 40) / 8, 120);
    for (int i = 0; i < 8; ++i)
        knobs[static_cast<size_t>(i)]->setBounds(20 + i * k, D + 572, k - 6, 104);

    diagnosticsHeading.setBounds(20, D + 688, 400, 26);
    diagnosticsBox.setBounds(20, D + 718, w - 40, 150);
    // The diagnostics box ends at D + 868; 20 px of margin follow.
    return D + 888;
}

}  // namespace vrn::ui
