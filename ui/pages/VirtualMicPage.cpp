/*
 * Builds the virtual-microphone page, with three sections: status tiles with the routing switch,
 * the cable picker and the default-microphone buttons; set-up steps with buttons to connect,
 * create or remove the cable; and hints for choosing the cable in other programs. Every action
 * goes through state. The slow actions (creating or removing the cable, setting or restoring the
 * default microphone) report back through callbacks that first check a SafePointer, since the page
 * may be gone by then. setWorking and cableThere decide which set-up buttons are enabled.
 * devicesChanged refills the cable list and the switch. tick refreshes the tiles every time it
 * runs and asks for a new default-microphone reading every fifteenth time.
 */
#include "ui/pages/VirtualMicPage.h"

#include "platform/DesktopLaunch.h"
#include "translation/Translation.h"
#include "ui/MessageBox.h"
#include "ui/components/LabeledControl.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

namespace vrn::ui
{
namespace
{

// The order here matches tile(0) to tile(3) as filled in by tick.
constexpr const char* tileTitles[] = {"Virtuelles Kabel vorhanden", "Ausgabe an virtuelles Mikrofon", "Format",
                                      "Latenz Mikrofon → Programme"};

// The set-up steps for a Linux desktop; each line is translated on its own.
constexpr const char* setupLines[] = {
    "1.  \"Virtuelles Kabel anlegen\" klicken: Varanel Pro legt im Soundserver (PipeWire) das Gerätepaar \"CABLE Input\" / "
    "\"CABLE Output\" an – ohne Neustart und ohne Administratorrechte. Es bleibt auch nach einem Neustart erhalten.",
    "2.  Hier auf \"Automatisch verbinden\" klicken. Varanel Pro sendet die bearbeitete Stimme dann an \"CABLE Input\".",
    "3.  Programme ohne Geräteauswahl nehmen das Standardmikrofon: \"Als Standardmikrofon setzen\" macht \"CABLE Output\" "
    "dazu, \"Vorheriges Mikrofon wiederherstellen\" nimmt es zurück.",
    "4.  Varanel Pro kann im Tray weiterlaufen – das Hauptfenster muss dafür nicht geöffnet sein.",
};

constexpr const char* programLines[] = {
    "Discord:  Einstellungen > Sprache & Video > Eingabegerät \"CABLE Output\" (bzw. \"Varanel Pro Microphone\"). Discords "
    "eigene Rauschunterdrückung (Krisp), Echounterdrückung und automatische Verstärkungsregelung ausschalten – sonst wird "
    "die Stimme doppelt bearbeitet und klingt dumpf oder pumpt.",
    "OBS Studio:  Quelle \"Audioeingabeaufnahme\" > Gerät \"CABLE Output\". Keine zusätzlichen Rauschfilter nötig.",
    "TeamSpeak, Zoom, Teams, Steam:  Mikrofon in den Audioeinstellungen auf \"CABLE Output\" stellen; bei Teams die "
    "Rauschunterdrückung auf \"Niedrig\" oder \"Aus\".",
    "Spiele ohne Geräteauswahl (z. B. manche FiveM-/Minecraft-Setups):  Oben \"Als Standardmikrofon setzen\" wählen. "
    "Rückgängig machen: \"Vorheriges Mikrofon wiederherstellen\" – Varanel Pro ändert deine Standardgeräte nie "
    "automatisch.",
    "Browser:  In den Website-Berechtigungen \"CABLE Output\" als Mikrofon wählen.",
};

// Translates each line on its own and joins them with newlines, so each step or program stays its
// own paragraph.
juce::String joinGerman(std::initializer_list<const char*> lines)
{
    juce::StringArray all;
    for (const char* line : lines)
        all.add(german(line));
    return all.joinIntoString("\n");
}

// Titles are German literals of the source (UTF-8).
void warn(const char* title, const juce::String& message)
{
    // Translates both title and message, and shows the box asynchronously, so the caller does not
    // wait for it to close.
    showMessageAsync(juce::MessageBoxIconType::WarningIcon, tr(title), tr(message));
}

}  // namespace

VirtualMicPage::VirtualMicPage(AppState& appState)
    : Page(appState),
      status("Status", {}, false),
      setup("Einrichtung", "So gelangt deine bearbeitete Stimme in andere Programme.", false),
      programs(german("In Discord, OBS & Co. auswählen"), {}, false)
{
    auto& c = content();
    for (auto* section : {&status, &setup, &programs})
        c.addAndMakeVisible(*section);

    // The number of tiles comes from the array size, and each title comes from tileTitles at the
    // same index.
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        tiles[i] = std::make_unique<StatusTile>(german(tileTitles[i]));
        status.addAndMakeVisible(*tiles[i]);
    }
    routing.setButtonText("Bearbeitete Stimme an das virtuelle Mikrofon senden");
    // The switch writes straight into state on every click, without waiting for a confirmation.
    routing.onClick = [this] { state.setCableRouting(routing.getToggleState()); };
    cable.setTitle(tr("Virtuelles Kabel"));
    cable.onChange = [this] {
        // Only a chosen item (id above 0) is passed on. A non-empty reply from setCableDevice is
        // shown as a warning.
        if (cable.getSelectedId() > 0)
            if (const auto message = state.setCableDevice(cable.getText()); message.isNotEmpty())
                warn("Virtuelles Mikrofon", message);
    };
    makeDefault.setButtonText("Als Standardmikrofon setzen");
    makeDefault.setColour(juce::TextButton::buttonColourId, palette().accent2);
    makeDefault.setTooltip(german("Programme ohne eigene Geräteauswahl nehmen dann \"CABLE Output\" auf."));
    makeDefault.onClick = [this] {
        // Disabled while the request runs so it cannot be sent twice, and enabled again in the
        // callback.
        makeDefault.setEnabled(false);
        // The SafePointer becomes null if the page is deleted before the callback arrives, and the
        // callback then does nothing.
        juce::Component::SafePointer<VirtualMicPage> safe(this);
        state.makeCableDefaultMicrophone([safe](const juce::String& message) {
            if (safe == nullptr)
                return;
            safe->makeDefault.setEnabled(true);
            if (message.isNotEmpty())
                warn("Standardmikrofon", message);
            // With ticks at 0, the tick below both re-runs setWorking and takes the
            // every-fifteenth branch, because 0 % 15 == 0.
            safe->ticks = 0;  // the label and the restore button follow at once
            safe->tick();
        });
    };
    restore.setButtonText("Vorheriges Mikrofon wiederherstellen");
    restore.onClick = [this] {
        // The callback does not re-enable this button. The tick it triggers does so only if a
        // previous microphone id is still stored and no change is in progress.
        restore.setEnabled(false);
        juce::Component::SafePointer<VirtualMicPage> safe(this);
        state.restorePreviousDefaultMicrophone([safe](const juce::String& message) {
            if (safe == nullptr)
                return;
            if (message.isNotEmpty())
                warn("Standardmikrofon", message);
            safe->ticks = 0;
            safe->tick();
        });
    };
    styleHintLabel(defaultMic, {});
    defaultMic.getProperties().set(shownAsIsProperty, true);  // a device's name in it
    for (juce::Component* child : std::initializer_list<juce::Component*>{&routing, &cable, &makeDefault, &restore, &defaultMic})
        status.addAndMakeVisible(child);

    connect.setButtonText("Automatisch verbinden");
    connect.setColour(juce::TextButton::buttonColourId, palette().accent);
    connect.onClick = [this] { connectAutomatically(); };
    create.setButtonText("Virtuelles Kabel anlegen");
    create.onClick = [this] { makeCableNow(); };
    remove.setButtonText(german("Virtuelles Kabel entfernen …"));
    remove.onClick = [this] {
        juce::Component::SafePointer<VirtualMicPage> safe(this);
        askAsync(juce::MessageBoxIconType::QuestionIcon, tr("Virtuelles Kabel entfernen"),
                 tr(german("Das virtuelle Kabel wird entfernt. Programme, die \"CABLE Output\" als Mikrofon nutzen, hören dann nichts "
                           "mehr. Du kannst es hier jederzeit wieder anlegen.")),
                 tr("Entfernen"), tr("Abbrechen"), [safe](int result) {
                     // Only the confirming answer (result 1) removes the cable. Cancelling, or a
                     // page that is already gone, does nothing.
                     if (safe != nullptr && result == 1)
                         safe->removeCableNow();
                 });
    };
    soundSettings.setButtonText(german("Soundeinstellungen öffnen"));
    // The tooltip is chosen once here, from whether the sound settings tool is installed, and is
    // not checked again later.
    soundSettings.setTooltip(soundSettingsInstalled()
                                 ? german("Öffnet die Soundeinstellungen (pavucontrol) bei den Eingabegeräten.")
                                 : german("Dafür wird pavucontrol gebraucht (Paket \"pavucontrol\"); es ist nicht installiert."));
    soundSettings.onClick = [] {
        // A failed open shows a warning that suggests installing the tool or using the desktop's
        // own settings.
        if (!openSoundSettings())
            warn("Soundeinstellungen",
                 german("Die Soundeinstellungen (pavucontrol) sind nicht installiert. Installiere das Paket \"pavucontrol\" oder öffne "
                        "die Toneinstellungen deines Desktops."));
    };
    styleHintLabel(setupText, joinGerman({setupLines[0], setupLines[1], setupLines[2], setupLines[3]}));
    styleHintLabel(working, {});
    // The working line stays empty, and so takes no room, until setWorking gives it text.
    working.setColour(juce::Label::textColourId, palette().accent);
    for (juce::Component* child : std::initializer_list<juce::Component*>{&setupText, &connect, &create, &remove, &soundSettings, &working})
        setup.addAndMakeVisible(child);

    styleHintLabel(programsText,
                   joinGerman({programLines[0], programLines[1], programLines[2], programLines[3], programLines[4]}));
    programs.addAndMakeVisible(programsText);

    // Fills the cable list, the switch and the tiles now, so the page does not first appear blank.
    devicesChanged();
    tick();
}

void VirtualMicPage::connectAutomatically()
{
    const auto found = state.getEngine().findCableDevice();
    // With no cable found, the user is offered to create one instead of a connection attempt.
    if (found.isEmpty())
    {
        // On this desktop the program can make the cable itself: it offers that instead of an
        // installation.
        juce::Component::SafePointer<VirtualMicPage> safe(this);
        askAsync(juce::MessageBoxIconType::QuestionIcon, tr("Virtuelles Mikrofon"),
                 tr(german("Kein virtuelles Kabel gefunden. Soll Varanel Pro es jetzt anlegen?")), tr("Anlegen"), tr("Abbrechen"),
                 [safe](int result) {
                     if (safe != nullptr && result == 1)
                         safe->makeCableNow();
                 });
        return;
    }
    // A cable exists: state connects to it, any non-empty message is shown as a warning, and the
    // list and switch are refreshed.
    if (const auto message = state.autoConnectCable(); message.isNotEmpty())
        warn("Virtuelles Mikrofon", message);
    devicesChanged();
}

void VirtualMicPage::makeCableNow()
{
    // The non-empty text disables create, remove and connect until the callback clears it.
    setWorking(german("Virtuelles Kabel wird angelegt ..."));
    juce::Component::SafePointer<VirtualMicPage> safe(this);
    state.createCable([safe](const juce::String& message) {
        if (safe == nullptr)
            return;
        // Clearing the text re-enables buttons using cableThere, which only changes once a later
        // tick sees a different installed state.
        safe->setWorking({});
        if (message.isNotEmpty())
            warn("Virtuelles Mikrofon", message);
        else
            showMessageAsync(juce::MessageBoxIconType::InfoIcon, tr("Virtuelles Mikrofon"),
                             tr(german("Das virtuelle Kabel ist angelegt, und Varanel Pro sendet an \"CABLE Input\". Wähle in Discord, OBS "
                                       "& Co. \"CABLE Output\" als Mikrofon.")));
        // The device list is reloaded whether the attempt worked or not, so it shows the cable as
        // it is now.
        safe->devicesChanged();
    });
}

void VirtualMicPage::removeCableNow()
{
    setWorking(german("Virtuelles Kabel wird entfernt ..."));
    juce::Component::SafePointer<VirtualMicPage> safe(this);
    state.removeCable([safe](const juce::String& message) {
        if (safe == nullptr)
            return;
        safe->setWorking({});
        if (message.isNotEmpty())
            warn("Virtuelles Mikrofon", message);
        safe->devicesChanged();
    });
}

void VirtualMicPage::setWorking(const juce::String& text)
{
    if (working.getText() != text)
    {
        working.setText(text, juce::dontSendNotification);
        resized();
    }
    const bool busy = text.isNotEmpty();
    // Create works only when idle with no cable, remove only when idle with one, and connect
    // whenever idle.
    create.setEnabled(!busy && !cableThere);
    remove.setEnabled(!busy && cableThere);
    connect.setEnabled(!busy);
}

void VirtualMicPage::devicesChanged()
{
    const auto outputs = state.getEngine().listDeviceNames(false);
    cable.clear(juce::dontSendNotification);
    // Item ids are the index plus 1, so id 0 keeps meaning that nothing is selected.
    for (int i = 0; i < outputs.size(); ++i)
        if (outputs[i].isNotEmpty() && AudioEngine::isCableName(outputs[i]))
            cable.addItem(outputs[i], i + 1);
    // A cable the engine sends to is listed even before the server has announced it.
    const auto running = state.getEngine().getStatus();
    if (cable.getNumItems() == 0 && running.cableRunning && running.cableDeviceName.isNotEmpty())
        cable.addItem(running.cableDeviceName, outputs.size() + 1);
    cable.setTextWhenNothingSelected("Kein virtuelles Kabel gefunden");
    cable.setText(state.getCableDeviceName(), juce::dontSendNotification);
    // With an empty list, the stored name is cleared so that the "no cable found" placeholder
    // shows instead.
    if (cable.getNumItems() == 0)
        cable.setText({}, juce::dontSendNotification);
    routing.setToggleState(state.isCableRouting(), juce::dontSendNotification);
}

void VirtualMicPage::tick()
{
    const auto& p = palette();
    const auto s = state.getEngine().getStatus();

    // Re-runs setWorking, passing the current text so that it stays the same, whenever the
    // installed state flips or right after ticks was reset. This makes the button states follow.
    if (cableThere != s.cableInstalled || ticks == 0)
    {
        cableThere = s.cableInstalled;
        setWorking(working.getText());
    }
    tile(0).setStatus(s.cableInstalled ? juce::String("Ja") : german("Nein – bitte anlegen"), s.cableInstalled ? p.green : p.red);
    const bool active = state.isCableRouting() && s.cableRunning;
    // Green when sending. Amber "paused" when the stream runs but routing is off, otherwise amber
    // "not connected".
    if (active)
        tile(1).setStatus("Aktiv", p.green);
    else
        tile(1).setStatus(s.cableRunning ? "Pausiert" : "Nicht verbunden", p.amber);
    if (s.cableRunning)
        tile(2).setStatus(juce::String(juce::roundToInt(s.cableSampleRate)) + german(" Hz · Stereo (Mono-Stimme)"), p.green);
    else
        tile(2).setStatus(german("–"), p.textFaint);
    // Under 30 ms is green, otherwise amber, e.g. 24.5 ms is shown as "24.5 ms" in green.
    if (active)
        tile(3).setStatus(juce::String(s.latencyMs, 1) + " ms", s.latencyMs < 30.0f ? p.green : p.amber);
    else
        tile(3).setStatus(german("–"), p.textFaint);

    // The default microphone is read on the worker thread (never waited for here): every 15th
    // refresh asks for a new reading, and the label shows the latest one.
    if (ticks++ % 15 == 0)
    {
        state.refreshDefaultMicrophone();
        // This enabled state is recalculated only on these every-fifteenth refreshes, or after a
        // reset of ticks.
        restore.setEnabled(state.settings().getValue("prevDefaultMicId").isNotEmpty() && !state.isChangingDefaultMicrophone());
    }
    const auto name = state.getDefaultMicrophoneName();
    // With no name known, the label is emptied and not prefixed.
    const auto text = name.isNotEmpty() ? tr("Standardmikrofon: ") + name : juce::String();
    if (defaultMic.getText() != text)
        defaultMic.setText(text, juce::dontSendNotification);
}

int VirtualMicPage::layoutContent(int w)
{
    // A is the section width inside 20 px page margins, and b is the width inside the section's 16
    // px padding.
    const int A = w - 40;
    const int b = A - 32;

    // Status: tiles, the routing switch with the cable, the default-microphone buttons.
    // Four tiles in a row, or two rows of two where their titles would not fit.
    int y = 40;
    // Four columns when a quarter of b, after three 12 px gaps, is at least 200 px. For example, w
    // = 920 gives b = 848 and (848 - 36) / 4 = 203, so four tiles 203 px wide. w = 900 gives 198,
    // so two columns of (828 - 12) / 2 = 408 px.
    const int columns = (b - 36) / 4 >= 200 ? 4 : 2;
    const int tileWidth = (b - 12 * (columns - 1)) / columns;
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        const int column = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        tiles[i]->setBounds(16 + column * (tileWidth + 12), y + row * (72 + 10), tileWidth, 72);
    }
    y = tiles.back()->getBottom() + 14;
    const int switchWidth = std::min(b, 440);
    routing.setBounds(16, y, switchWidth, 30);
    // The cable box sits right of the switch, at most 400 px wide and never a negative width.
    cable.setBounds(16 + switchWidth, y, std::max(0, std::min(b - switchWidth, 400)), 30);
    y += 30 + 14;
    makeDefault.setBounds(16, y, std::min(b, 300), 34);
    restore.setBounds(makeDefault.getRight() + 10, y, std::min(b - makeDefault.getWidth() - 10, 300), 34);
    const int labelX = restore.getRight() + 14;
    // The label goes beside the buttons only if at least 220 px remain to their right, otherwise
    // on its own 20 px line below.
    const bool labelBeside = 16 + b - labelX >= 220;
    if (labelBeside)
        defaultMic.setBounds(labelX, y, 16 + b - labelX, 34);
    else
        defaultMic.setBounds(16, y + 34 + 6, b, 20);
    // The height adds the label's own line when it sits below, plus 12 px of bottom padding.
    status.setBounds(20, 20, A, (labelBeside ? y + 34 : y + 34 + 6 + 20) + 12);

    // Set-up: the steps above a row of buttons (two rows where four do not fit).
    const int textHeight = labelHeightFor(setupText, b);
    setupText.setBounds(16, 78 + 4, b, textHeight);
    y = 78 + 4 + textHeight + 8;
    // Up to 250 px per button. Four fit in one row only if each gets at least 200 px, otherwise
    // two per row. For example, b = 828 gives 798 / 4 = 199, so two rows of 250 px buttons.
    const int buttonWidth = std::min(250, (b - 30) / 4);
    const bool oneRow = buttonWidth >= 200;
    const int width = oneRow ? buttonWidth : std::min(250, (b - 10) / 2);
    juce::TextButton* buttons[] = {&connect, &create, &remove, &soundSettings};
    for (int i = 0; i < 4; ++i)
    {
        const int column = oneRow ? i : i % 2, row = oneRow ? 0 : i / 2;
        buttons[i]->setBounds(16 + column * (width + 10), y + row * 44, width, 36);
    }
    // Brings y to the bottom edge of the last button row: one row adds 36, two rows add 80.
    y += (oneRow ? 1 : 2) * 44 - 8;
    // The line that tells of work in progress takes room only while there is some.
    const int workHeight = working.getText().isEmpty() ? 0 : 24;
    working.setBounds(16, y + 4, b, workHeight);
    // The set-up section is placed 16 px below the status section, and is tall enough for the
    // working line when it shows.
    setup.setBounds(20, status.getBottom() + 16, A, y + workHeight + 12);

    // How other programs choose it.
    const int programsHeight = labelHeightFor(programsText, b);
    programsText.setBounds(16, 40, b, programsHeight);
    programs.setBounds(20, setup.getBottom() + 16, A, 40 + programsHeight + 12);
    // The content height is the last section's bottom plus an 18 px margin.
    return programs.getBottom() + 18;
}

}  // namespace vrn::ui
