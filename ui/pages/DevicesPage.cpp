/*
 * Builds the microphone, monitoring and test-recording sections, wiring each control either to
 * chain parameters through the bind helpers or to AppState and the engine. After the constructor
 * has wired everything, it fills the device lists and syncs the controls from state. tick runs
 * repeatedly: it feeds the level meter, refreshes the device and monitoring texts from the engine
 * status, keeps the monitoring switch in step and drives the test recording. A test starts a
 * capture, tick follows it by its generation and progress, and finishTest renders the processed
 * take in the background before loading both takes, loudness-matched, into the preview player.
 */
#include "ui/pages/DevicesPage.h"

#include "dsp/Measurements.h"
#include "dsp/VoiceChain.h"
#include "translation/Translation.h"
#include "ui/MessageBox.h"
#include "ui/components/Bindings.h"
#include "ui/components/LabeledControl.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

#include <cmath>

namespace vrn::ui
{
namespace
{

// Length of the test capture in seconds, passed to engine.startCapture.
constexpr double testSeconds = 5.0;

// Options for the digital gain knob bound to p.input.gainDb. The range is asymmetric, 24 dB down
// and 36 dB up, around a 0 dB midpoint.
Knob::Options gainOptions()
{
    Knob::Options o;
    o.title = "Digitaler Gain";
    o.minimum = -24.0;
    o.maximum = 36.0;
    o.step = 0.1;
    o.suffix = " dB";
    o.midpoint = 0.0;
    o.decimals = 1;
    return o;
}

// Hint styling with a chosen text colour, shared by the device, hint, monitoring and test texts.
void styleInfoLabel(juce::Label& label, juce::Colour colour)
{
    styleHintLabel(label, {});
    label.setColour(juce::Label::textColourId, colour);
}

// Fills a box with the names, ids counting every name (an empty one takes an id but is not
// shown), and shows the stored text without notification.
void fillBox(juce::ComboBox& box, const juce::StringArray& names, const juce::String& stored)
{
    // Clearing and refilling without notification keeps the boxes' onChange handlers from firing
    // while lists are rebuilt.
    box.clear(juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            box.addItem(names[i], i + 1);
    // If an item carries the stored name it becomes selected; otherwise the box just shows the
    // text with selected id 0, which the onChange handlers ignore.
    box.setText(stored, juce::dontSendNotification);
}

}  // namespace

DevicesPage::DevicesPage(AppState& appState)
    : Page(appState),
      micSection("Mikrofon", german("Wähle dein Aufnahmegerät. Varanel Pro verarbeitet intern immer mit 32-Bit-Fließkomma (Mono)."), false),
      monitorSection(german("Mithören (Monitoring)"), german("Höre deine bearbeitete Stimme in Echtzeit über Kopfhörer. Über Lautsprecher droht "
                                                     "Rückkopplung."),
                     false),
      testSection("Live-Testaufnahme", "Nimmt 5 Sekunden auf und spielt sie direkt im A/B-Vergleich ab (Original / bearbeitet).", false),
      gain(gainOptions())
{
    // The sections go into the page's scrolling content, and each section then takes its own
    // controls.
    auto& c = content();
    for (auto* section : {&micSection, &monitorSection, &testSection})
        c.addAndMakeVisible(*section);

    // Microphone.
    input.setTitle(tr("Mikrofon"));
    // Only a real list choice (selected id above 0 and a non-empty name) changes the input device.
    input.onChange = [this] {
        if (const auto name = input.getText(); name.isNotEmpty() && input.getSelectedId() > 0)
            state.setInputDevice(name);
    };
    rescan.setButtonText(german("Geräte neu suchen"));
    // true asks the engine for fresh device names instead of the ones it has already listed.
    rescan.onClick = [this] { refreshDeviceLists(true); };
    // bindCombo links this box to p.input.channel. The items carry ids 1 to 3.
    channel.addItem(german("Beide Kanäle mischen"), 1);
    channel.addItem("Nur linker Kanal (Eingang 1)", 2);
    channel.addItem("Nur rechter Kanal (Eingang 2)", 3);
    channel.setTitle(tr("Kanal"));
    bindCombo(*this, channel, [](const ChainParams& p) { return p.input.channel; }, [](ChainParams& p, int v) { p.input.channel = v; });
    mute.setButtonText("Stumm");
    bindToggle(*this, mute, [](ChainParams& p) -> bool& { return p.input.mute; });
    bindSlider(*this, gain.slider(), [](ChainParams& p) -> float& { return p.input.gainDb; });
    styleInfoLabel(device, palette().textDim);
    // The device label gets shownAsIsProperty because updateDeviceLabel composes its text already
    // translated.
    device.getProperties().set(shownAsIsProperty, true);
    styleInfoLabel(hint, palette().amber);
    hint.setText(german("Hinweis: Mikrofonvorverstärkung (Hardware-Gain) und Phantomspeisung (48 V) stellst du direkt am Mikrofon bzw. "
                        "Audio-Interface ein; die Eingangslautstärke des Geräts auch in den Soundeinstellungen. Der Regler hier ist ein "
                        "digitaler Gain."),
                 juce::dontSendNotification);
    for (juce::Component* child : std::initializer_list<juce::Component*>{&input, &rescan, &channel, &mute, &gain, &level, &device, &hint})
        micSection.addAndMakeVisible(child);

    // Monitoring.
    monitor.setTitle(tr("Mithören (Monitoring)"));
    // An id of 0 (a name shown but not in the list) does not change the monitoring device.
    monitor.onChange = [this] {
        if (monitor.getSelectedId() > 0)
            state.setMonitorDevice(monitor.getText());
    };
    monitorOn.setButtonText(german("Mithören aktiv"));
    monitorOn.onClick = [this] {
        if (!monitorOn.getToggleState())
        {
            state.setMonitoring(false);
            return;
        }
        // As the dashboard's button: headphones are chosen if none are set, or it stays off and says why.
        if (const auto message = state.startMonitoring(); message.isNotEmpty())
            showMessageAsync(juce::MessageBoxIconType::WarningIcon, tr(german("Mithören")), tr(message));
        // The switch shows the resulting state, not the click, so a failed start falls back to
        // off. The lists are refilled so that a device chosen by startMonitoring shows in the
        // monitor box.
        monitorOn.setToggleState(state.isMonitoring(), juce::dontSendNotification);
        refreshDeviceLists(false);
    };
    processed.setButtonText(german("Bearbeitete Stimme hören"));
    // Initial values come from state without notification, so building the page changes no
    // setting.
    processed.setToggleState(state.isMonitorProcessed(), juce::dontSendNotification);
    processed.onClick = [this] { state.setMonitorProcessed(processed.getToggleState()); };
    volume.setRange(0.0, 100.0, 1.0);
    volume.setTextValueSuffix(" %");
    volume.setTextBoxStyle(juce::Slider::TextBoxRight, false, 60, 20);
    // The volume is stored as 0 to 1 and shown as 0 to 100 %. A stored 0.75 shows as 75, and
    // moving the slider to 40 stores 0.4.
    volume.setValue(std::round(state.getMonitorVolume() * 100.0f), juce::dontSendNotification);
    volume.setTitle(tr("Lautstärke"));
    volume.onValueChange = [this] { state.setMonitorVolume(static_cast<float>(volume.getValue() / 100.0)); };
    styleInfoLabel(monitorText, palette().textDim);
    for (juce::Component* child : std::initializer_list<juce::Component*>{&monitor, &monitorOn, &processed, &volume, &monitorText})
        monitorSection.addAndMakeVisible(child);

    // Test recording.
    test.setButtonText("5 s Testaufnahme");
    test.setColour(juce::TextButton::buttonColourId, palette().accent);
    test.onClick = [this] { startTest(); };
    playA.setButtonText("A: Original");
    playA.onClick = [this] { play(PreviewSource::original); };
    playB.setButtonText("B: Bearbeitet");
    playB.onClick = [this] { play(PreviewSource::processed); };
    stop.setButtonText("Stopp");
    // Stop only halts preview playback; a capture in progress goes on.
    stop.onClick = [this] { state.getEngine().previewPlayer().stop(); };
    // A and B stay disabled until finishTest has loaded a rendered pair.
    playA.setEnabled(false);
    playB.setEnabled(false);
    styleInfoLabel(testText, palette().textDim);
    for (juce::Component* child : std::initializer_list<juce::Component*>{&test, &playA, &playB, &stop, &testText})
        testSection.addAndMakeVisible(child);

    // The lists are filled first, so the following syncs have items to select. The bound controls
    // are then brought to the current parameters and the device controls to the current devices.
    refreshDeviceLists(false);
    stateChanged();
    devicesChanged();
}

DevicesPage::~DevicesPage() = default;

void DevicesPage::refreshDeviceLists(bool scan)
{
    auto& engine = state.getEngine();
    // Remembered so that devicesChanged can tell when the device type has changed.
    typeListed = engine.getDeviceType();
    const auto inputs = scan ? engine.getInputDeviceNames() : engine.listDeviceNames(true);
    const auto outputs = scan ? engine.getOutputDeviceNames() : engine.listDeviceNames(false);
    // The device in use stays shown even before the server has announced it.
    const auto status = engine.getStatus();
    // A stored input name takes priority. When none is stored but an input runs, the running
    // device's name is shown. With both empty and nothing running, the box stays empty.
    fillBox(input, inputs, state.getInputDeviceName().isNotEmpty() || !status.inputRunning ? state.getInputDeviceName() : status.inputDeviceName);

    // The cable never appears among the monitoring devices.
    juce::StringArray monitors;
    // Cable names become empty strings rather than being dropped. The other outputs therefore keep
    // ids matching their position in the output list, and fillBox skips the empty entries.
    for (const auto& name : outputs)
        monitors.add(AudioEngine::isCableName(name) ? juce::String() : name);
    fillBox(monitor, monitors, state.getMonitorDeviceName());
    // The placeholder text is set only while no monitoring device is stored.
    if (state.getMonitorDeviceName().isEmpty())
        monitor.setTextWhenNothingSelected(german("Kopfhörer wählen ..."));
}

void DevicesPage::devicesChanged()
{
    // After a change of device type the lists name devices of the old type: made anew.
    if (state.getEngine().getDeviceType() != typeListed)
        refreshDeviceLists(false);
    // Both controls are re-synced without notification, so the state they show is not written
    // back.
    monitorOn.setToggleState(state.isMonitoring(), juce::dontSendNotification);
    input.setText(state.getInputDeviceName(), juce::dontSendNotification);
}

void DevicesPage::tick()
{
    auto& engine = state.getEngine();
    auto& meters = engine.meters();
    // The RMS value is read directly, while the peak comes through takeInputPeak; both are
    // converted to meter decibels.
    level.setLevels(amplitudeToMeterDb(meters.inputRms.load(std::memory_order_relaxed)), amplitudeToMeterDb(meters.takeInputPeak()));

    const auto status = engine.getStatus();
    updateDeviceLabel(status);
    updateMonitorLabel(status);
    // Re-synced on every tick, so monitoring started or stopped elsewhere shows here too.
    monitorOn.setToggleState(state.isMonitoring(), juce::dontSendNotification);

    // Everything below handles only a test recording in progress.
    if (!testRunning)
        return;
    auto& capture = engine.rawCapture();
    // startTest stored the generation of its own capture, and a different one means that capture
    // was replaced.
    if (capture.generation() != testGeneration)
    {
        // Someone else (the calibration) started a capture meanwhile: this test is over.
        testRunning = false;
        test.setEnabled(true);
        testText.setText({}, juce::dontSendNotification);
    }
    else if (capture.isCapturing() && !status.inputRunning)
    {
        // The microphone went away: the capture would never fill.
        capture.take();
        testRunning = false;
        test.setEnabled(true);
        testText.setText("Kein Mikrofon aktiv.", juce::dontSendNotification);
    }
    else if (capture.isCapturing())
    {
        // Progress runs from 0 to 1, so 0.42 shows as "42 %".
        testText.setText(german("Aufnahme läuft ... ") + juce::String(juce::roundToInt(capture.progress() * 100.0f)) + " %",
                         juce::dontSendNotification);
    }
    else
    {
        // The capture is complete: its samples are taken and rendered with the input's current
        // sample rate.
        testRunning = false;
        finishTest(capture.take(), status.inputSampleRate);
    }
}

void DevicesPage::startTest()
{
    auto& engine = state.getEngine();
    // Without a running input the capture could never fill, so the test is refused.
    if (!engine.getStatus().inputRunning)
    {
        testText.setText("Kein Mikrofon aktiv.", juce::dontSendNotification);
        return;
    }
    // Any preview playing is stopped before the new capture starts.
    engine.previewPlayer().stop();
    testGeneration = engine.startCapture(testSeconds);
    testRunning = true;
    // The test button stays disabled until the capture is abandoned or the render has finished.
    test.setEnabled(false);
    testText.setText(german("Aufnahme läuft ... 0 %"), juce::dontSendNotification);
}

void DevicesPage::finishTest(std::vector<float> original, double rate)
{
    // An unknown rate (0 or below) is taken as 48000 Hz for rendering and playback.
    if (rate <= 0.0)
        rate = 48000.0;
    // The processed version is rendered on the worker thread: the window stays responsive.
    rendering = true;
    testText.setText(german("Wird bearbeitet ..."), juce::dontSendNotification);
    // Parameters and noise profile are taken now and captured by value, so the render uses the
    // settings in force when the capture ended.
    const auto params = state.effectiveParams();
    const auto noise = state.getNoiseProfile();
    // The SafePointer becomes null if the page is deleted before the work finishes; the completion
    // handler then returns without touching the page.
    juce::Component::SafePointer<DevicesPage> safe(this);
    struct Takes
    {
        std::vector<float> original, processed;
    };
    state.inBackground<std::shared_ptr<Takes>>(
        [params, noise, rate, original = std::move(original)]() mutable {
            auto takes = std::make_shared<Takes>();
            // The render reads original before it is moved into the result, so this order is
            // required.
            takes->processed = VoiceChain::renderOffline(params, original, rate, noise);
            takes->original = std::move(original);
            return takes;
        },
        [this, safe, rate](std::shared_ptr<Takes> takes) {
            if (safe == nullptr)
                return;
            rendering = false;
            test.setEnabled(true);
            // A is played at B's loudness, so that the comparison is of sound, not of level.
            const float difference = std::clamp(rmsDb(takes->processed) - rmsDb(takes->original), -24.0f, 24.0f);
            auto& preview = state.getEngine().previewPlayer();
            preview.setGains(std::pow(10.0f, difference / 20.0f), 1.0f);
            preview.load(std::move(takes->original), std::move(takes->processed), rate);
            playA.setEnabled(true);
            playB.setEnabled(true);
            // B starts at once. A non-empty message means playback did not start, and that message
            // is shown instead of the finished text.
            if (const auto message = state.playPreview(PreviewSource::processed, false); message.isNotEmpty())
                testText.setText(message, juce::dontSendNotification);
            else
                testText.setText(german("Fertig – B (bearbeitet) wird abgespielt. Beide Versionen sind lautheitsangeglichen."),
                                 juce::dontSendNotification);
        });
}

void DevicesPage::play(PreviewSource source)
{
    // A non-empty message is the reason playback did not start.
    if (const auto message = state.playPreview(source, false); message.isNotEmpty())
        testText.setText(message, juce::dontSendNotification);
}

void DevicesPage::updateDeviceLabel(const EngineStatus& status)
{
    // The cases are checked in order: running device, lost connection, error, then no device.
    juce::String text;
    if (status.inputRunning)
    {
        // The device's name stays as it is; the rest is translated piece by piece.
        const int channels = status.inputChannels;
        // Example: at 48000 Hz, 1 channel, 24 bit and a 256-sample buffer this reads "Format:
        // 48000 Hz · 1 Kanal (Mono) · Treiber 24 Bit · intern 32-Bit-Float · Puffer 256 Samples".
        const auto format = "Format: " + juce::String(juce::roundToInt(status.inputSampleRate)) + german(" Hz · ") + juce::String(channels)
                            + (channels == 1 ? juce::String(" Kanal (Mono)") : german(" Kanäle")) + german(" · Treiber ")
                            + juce::String(status.inputBitDepth) + german(" Bit · intern 32-Bit-Float · Puffer ")
                            + juce::String(status.inputBufferSize) + " Samples";
        text = tr(german("Gerät: ")) + status.inputDeviceName + "\n" + tr(format);
    }
    else if (status.inputLost)
        text = tr("Verbindung verloren. Sobald das Gerät wieder angeschlossen ist, wird automatisch neu verbunden.");
    else if (status.inputError.isNotEmpty())
        text = tr("Fehler: ") + tr(status.inputError);
    else
        text = tr(german("Kein Gerät geöffnet."));
    // Composed already translated: the label shows it as it is.
    if (device.getText() != text)
        device.setText(text, juce::dontSendNotification);
}

void DevicesPage::updateMonitorLabel(const EngineStatus& status)
{
    const auto chosen = state.getMonitorDeviceName();
    juce::String text;
    if (chosen.isEmpty())
        text = german("Wähle zuerst ein Ausgabegerät (Kopfhörer).");
    else if (status.monitorRunning)
        text = german("Latenz Mithören: ca. ") + juce::String(status.monitorLatencyMs, 1)
               + german(" ms (berechnet aus Treiberangaben + gemessener Pufferfüllung)");
    else
        text = german("Ausgabegerät ist nicht geöffnet.");
    // The speaker warning is appended only while monitoring is actually on.
    if (AudioEngine::looksLikeSpeaker(chosen) && state.isMonitoring())
        text += german("\nAchtung: Monitoring über Lautsprecher kann Rückkopplungen erzeugen. Kopfhörer verwenden!");
    // Only the speaker warning contains "Achtung", so the amber colour marks exactly that case.
    const auto colour = text.contains("Achtung") ? palette().amber : palette().textDim;
    // Text and colour are updated only on a change, since this runs every tick.
    if (monitorText.getText() != text || monitorText.findColour(juce::Label::textColourId) != colour)
    {
        monitorText.setText(text, juce::dontSendNotification);
        monitorText.setColour(juce::Label::textColourId, colour);
    }
}

int DevicesPage::layoutContent(int w)
{
    // A is the section width (20 px margins on each side), and b0 is its inner width (16 px
    // padding on each side). Example at w = 800: A = 760, b0 = 728, m = 60, k = 110, b = 558.
    const int A = w - 40;

    // Microphone: meter and knob on the right, the choices and the texts on the left.
    const int b0 = A - 32;
    const int m = std::min(b0, 60);
    const int k = std::min(b0 - m, 110);
    const int b = b0 - m - k;
    const int deviceHeight = std::max(54, labelHeightFor(device, b));
    const int hintHeight = std::max(36, labelHeightFor(hint, b));
    const int y0 = 78;
    // The microphone section is at least 240 px high. Otherwise its height is the 34 px device
    // row, a 10 px gap, the 30 px channel row, another gap and both texts.
    const int micInner = std::max(240, 34 + 10 + 30 + 10 + deviceHeight + hintHeight);
    // The section height adds the 78 px header above the rows and 12 px below them.
    micSection.setBounds(20, 20, A, y0 + micInner + 12);
    level.setBounds(16 + b + k, y0, m, micInner);
    gain.setBounds(16 + b, y0, k, 110);
    // Below 620 px the device box leaves 180 px for the rescan button; otherwise it is 440 px
    // wide. At b = 558 it is 378 px, so rescan starts at 404 and is min(170, 160) = 160 px wide.
    const int f = std::min(b, b < 620 ? b - 180 : 440);
    input.setBounds(16, y0, f, 34);
    const int rescanX = 16 + f + std::min(b - f, 10);
    rescan.setBounds(rescanX, y0, std::min(16 + b - rescanX, 160), 34);
    int y = y0 + 34 + 10;
    const int h = std::min(b, 280);
    channel.setBounds(16, y, h, 30);
    // With b = 558 and h = 280, the mute button starts at 312 and is min(262, 120) = 120 px wide.
    const int muteX = h + 16 + std::min(b - h, 16);
    mute.setBounds(muteX, y, std::min(16 + b - muteX, 120), 30);
    y += 30 + 10;
    device.setBounds(16, y, b, deviceHeight);
    hint.setBounds(16, y + deviceHeight, b, hintHeight);

    // Monitoring.
    const int t = A - 32;
    const int monitorY = micSection.getBottom() + 16;
    const int monitorTextHeight = std::max(40, labelHeightFor(monitorText, t));
    // The monitoring section height sums the 78 px header, the rows with their gaps, the text and
    // 12 px below.
    monitorSection.setBounds(20, monitorY, A, 78 + 34 + 10 + 28 + 8 + 30 + monitorTextHeight + 12);
    y = 78;
    monitor.setBounds(16, y, std::min(t, 440), 34);
    y += 34 + 10;
    const int D = std::min(t, 200);
    monitorOn.setBounds(16, y, D, 28);
    processed.setBounds(16 + D, y, std::min(t - D, 280), 28);
    y += 28 + 8;
    volume.setBounds(16, y, std::min(t, 400), 30);
    monitorText.setBounds(16, y + 30, t, monitorTextHeight);

    // Test recording.
    const int testY = monitorSection.getBottom() + 16;
    const int testTextHeight = std::max(30, labelHeightFor(testText, t));
    testSection.setBounds(20, testY, A, 78 + 36 + testTextHeight + 12);
    y = 78;
    const int L = std::min(t, 180);
    test.setBounds(16, y, L, 36);
    playA.setBounds(test.getRight() + 16, y, 130, 36);
    playB.setBounds(playA.getRight() + 8, y, 130, 36);
    stop.setBounds(playB.getRight() + 8, y, 90, 36);
    testText.setBounds(16, y + 36, t, testTextHeight);

    // The height returned is the last section's bottom plus an 18 px margin.
    return testSection.getBottom() + 18;
}

}  // namespace vrn::ui
