/*
 * Builds the settings page's five sections (controls, appearance, desktop, audio engine, data)
 * plus an about line, wiring each control straight to AppState, the app hooks or the settings
 * store. Changing the language or theme rebuilds the whole UI, which destroys this page, so those
 * rebuilds are queued with callAsync; accent choices are likewise posted to the queue and guarded
 * by SafePointer before setAccentColour rebuilds. The audio boxes mirror the engine's running rate
 * and buffer after each device type change, and rate and buffer are applied only as a pair.
 * Backups are saved and restored through the replaceable requestFile, and a restore asks first
 * before adopting a different server address from the backup.
 */
#include "ui/pages/SettingsPage.h"

#include "platform/DesktopLaunch.h"
#include "state/Backup.h"
#include "state/ProgramInfo.h"
#include "translation/Translation.h"
#include "ui/AppHooks.h"
#include "ui/MessageBox.h"
#include "ui/components/LabeledControl.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace vrn::ui
{
namespace
{

// Each value is also its combo box item ID, so getSelectedId yields Hz or samples directly and
// refreshAudioBoxes finds the running values with indexOfItemId.
constexpr int rates[] = {44100, 48000, 96000};
constexpr int bufferSizes[] = {128, 256, 480, 512, 960, 1024};

// The rebuild destroys this page: it runs after the handler that asked for it has returned.
void rebuildLater()
{
    // Posted to the message queue, so the rebuild runs after the current handler returns; nothing
    // happens if the hook is not set.
    juce::MessageManager::callAsync([] {
        if (appHooks().rebuildUi)
            appHooks().rebuildUi();
    });
}

// "#16A34A" -> 0xFF16A34A; 0 for anything else.
juce::uint32 parseAccent(const juce::String& stored)
{
    // Only '#' followed by six characters is parsed; the result 0 means no usable stored accent.
    if (stored.length() != 7 || !stored.startsWithChar('#'))
        return 0;
    // Forces full alpha, so a stored colour always compares equal to an opaque swatch value.
    return 0xFF000000u | static_cast<juce::uint32>(stored.substring(1).getHexValue32());
}

// Shows the colour selector; when the call-out closes (the selector is deleted) it reports
// the colour it started with and the one it ended with.
class AccentSelector : public juce::ColourSelector
{
public:
    // Offers the colour space and the sliders, and keeps the start colour so the close report can
    // tell whether anything changed.
    AccentSelector(juce::Colour startColour, std::function<void(juce::Colour, juce::Colour)> closedWith)
        : juce::ColourSelector(juce::ColourSelector::showColourspace | juce::ColourSelector::showSliders),
          start(startColour),
          closed(std::move(closedWith))
    {
        setCurrentColour(start, juce::dontSendNotification);
        setSize(300, 280);
    }
    // The call-out box deletes the selector when it closes, so the destructor is where the final
    // choice is reported, always with full alpha.
    ~AccentSelector() override
    {
        if (closed)
            closed(start, getCurrentColour().withAlpha(1.0f));
    }

private:
    juce::Colour start;
    std::function<void(juce::Colour, juce::Colour)> closed;
};

void caption(juce::Label& label, const char* text)
{
    // The caption text is set in German, as given, without going through tr.
    label.setText(german(text), juce::dontSendNotification);
    label.setFont(uiFont(14.0f));
    label.setColour(juce::Label::textColourId, palette().textDim);
    label.setJustificationType(juce::Justification::centredLeft);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Swatch

SettingsPage::Swatch::Swatch(juce::uint32 colourValue, const juce::String& storedAccent)
    : juce::Button({}), argb(colourValue), selected(storedAccent.isNotEmpty() && parseAccent(storedAccent) == colourValue)
{
    setTooltip(german("Als Akzentfarbe verwenden"));
    // The title names the colour's lower 24 bits as six upper-case hex digits, so 0xFF0000FF gives
    // "#0000FF".
    setTitle(tr("Als Akzentfarbe verwenden") + " #" + juce::String::toHexString(static_cast<int>(argb & 0xFFFFFF)).paddedLeft('0', 6).toUpperCase());
}

void SettingsPage::Swatch::paintButton(juce::Graphics& g, bool over, bool)
{
    const auto& p = palette();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // A swatch also dims when its direct parent section is disabled, not only when it is disabled
    // itself.
    const bool enabled = isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled());
    g.setColour(juce::Colour(argb).withAlpha(enabled ? 1.0f : 0.35f));
    // The 3 px inset leaves room for the outer ring, and max(…, 0) keeps tiny sizes from going
    // negative.
    g.fillEllipse(3.0f, 3.0f, std::max(w - 6.0f, 0.0f), std::max(h - 6.0f, 0.0f));
    // A hairline keeps a swatch close to the card's own colour visible.
    g.setColour(p.border);
    g.drawEllipse(3.0f, 3.0f, std::max(w - 6.0f, 0.0f), std::max(h - 6.0f, 0.0f), 1.0f);
    // The thick selection ring takes precedence over the thinner hover or focus ring.
    if (selected)
    {
        g.setColour(p.text);
        g.drawEllipse(1.5f, 1.5f, w - 3.0f, h - 3.0f, 2.5f);
    }
    else if (over || hasKeyboardFocus(false))
    {
        g.setColour(hasKeyboardFocus(false) ? p.accent : p.textFaint);
        g.drawEllipse(1.5f, 1.5f, w - 3.0f, h - 3.0f, 1.5f);
    }
}

// ---------------------------------------------------------------------------------------------

SettingsPage::SettingsPage(AppState& appState)
    : Page(appState),
      controls("Bedienung", {}, false),
      appearance("Aussehen", german("Helles oder dunkles Design und eine Akzentfarbe nach deinem Geschmack."), false),
      desktop("Desktop", {}, false),
      audio("Audio-Engine", german("Kleinere Puffer = weniger Latenz, aber mehr Risiko für Aussetzer."), false),
      data("Daten & Diagnose", german("Alle Daten bleiben lokal. Diagnoseprotokolle enthalten keine Sprachinhalte."), false)
{
    // As on the presets page, file dialogs go through requestFile, which defaults to the framework
    // chooser.
    requestFile = [this](const juce::String& title, bool save, const juce::File& proposed, const juce::String& pattern,
                         std::function<void(const juce::File&)> done) {
        defaultFileRequest(title, save, proposed, pattern, std::move(done));
    };
    auto& c = content();
    for (auto* section : {&controls, &appearance, &desktop, &audio, &data})
        c.addAndMakeVisible(*section);

    // Controls.
    mode.addItem(german("Einfacher Modus – Ein-Klick-Optimierung, wenige Regler"), 1);
    mode.addItem(german("Erweiterter Modus – alle Effekte einzeln einstellbar"), 2);
    mode.addItem(german("Studio-Modus – zusätzlich Signalweg und Expertenansichten"), 3);
    mode.setTitle(tr("Modus"));
    // The stored mode is clamped to 0..2 and shifted by one, because item ID 0 means "nothing
    // selected" in a ComboBox.
    mode.setSelectedId(std::clamp(state.getUiMode(), 0, 2) + 1, juce::dontSendNotification);
    mode.onChange = [this] {
        // Mode n - 1 is stored for item ID n, and ID 0 from a cleared box is ignored.
        if (mode.getSelectedId() >= 1)
            state.setUiMode(mode.getSelectedId() - 1);
    };
    language.addItem("Deutsch", 1);
    language.addItem("English", 2);
    language.setTooltip("Sprache / Language");
    language.setTitle("Sprache / Language");
    language.setSelectedId(isEnglish() ? 2 : 1, juce::dontSendNotification);
    language.onChange = [this] {
        // The language is stored, then switched for translation at once, and finally the UI is
        // rebuilt so every page is recreated in the new language.
        const auto code = language.getSelectedId() == 2 ? "en" : "de";
        state.setLanguage(code);
        setLanguage(code);
        rebuildLater();
    };
    controls.addAndMakeVisible(mode);
    controls.addAndMakeVisible(language);

    // Appearance.
    theme.addItem("Hell", 1);
    theme.addItem("Dunkel", 2);
    theme.addItem("Wie das System (automatisch)", 3);
    theme.setTitle(tr("Farbschema"));
    const auto storedTheme = state.getTheme();
    // Any stored theme other than "dark" or "system" shows as "Hell".
    theme.setSelectedId(storedTheme == "dark" ? 2 : storedTheme == "system" ? 3 : 1, juce::dontSendNotification);
    theme.onChange = [this] {
        const int id = theme.getSelectedId();
        state.setTheme(id == 2 ? "dark" : id == 3 ? "system" : "light");
        rebuildLater();
    };
    appearance.addAndMakeVisible(theme);
    for (size_t i = 0; i < swatches.size(); ++i)
    {
        auto& swatch = swatches[i];
        // Each swatch receives the stored accent, so only a swatch whose value matches it shows as
        // selected; an empty stored accent selects none.
        swatch = std::make_unique<Swatch>(swatchColours[i], state.getAccentColour());
        swatch->setWantsKeyboardFocus(true);
        const auto colour = swatchColours[i];
        juce::Component::SafePointer<SettingsPage> safe(this);
        swatch->onClick = [safe, colour] {
            // setAccentColour rebuilds the UI, which destroys this swatch, so the change is posted
            // instead of running inside the swatch's own click handler.
            juce::MessageManager::callAsync([safe, colour] {
                if (safe != nullptr)
                    safe->setAccentColour(colour);
            });
        };
        appearance.addAndMakeVisible(*swatch);
    }
    customColour.setButtonText(german("Eigene Farbe …"));
    customColour.onClick = [this] { openCustomColour(); };
    defaultColour.setButtonText("Standard");
    // 0 has zero alpha, which setAccentColour turns into an empty stored accent, meaning the
    // theme's own colour.
    defaultColour.onClick = [this] {
        juce::Component::SafePointer<SettingsPage> safe(this);
        juce::MessageManager::callAsync([safe] {
            if (safe != nullptr)
                safe->setAccentColour(0);
        });
    };
    styleHintLabel(accentText, german("Wähle eine Akzentfarbe oder lege eine eigene fest."));
    for (juce::Component* child : std::initializer_list<juce::Component*>{&customColour, &defaultColour, &accentText})
        appearance.addAndMakeVisible(child);

    // Desktop.
    autostart.setButtonText("Mit der Anmeldung starten (im Tray)");
    // The box shows as off when the hook is missing.
    autostart.setToggleState(appHooks().isAutostartEnabled && appHooks().isAutostartEnabled(), juce::dontSendNotification);
    autostart.onClick = [this] {
        const bool on = autostart.getToggleState();
        // A missing hook or a failed change puts the toggle back and warns the user.
        if (!appHooks().setAutostart || !appHooks().setAutostart(on))
        {
            autostart.setToggleState(!on, juce::dontSendNotification);
            showMessageAsync(juce::MessageBoxIconType::WarningIcon, tr("Autostart"),
                             tr(german("Der Autostart-Eintrag konnte nicht geändert werden.")));
        }
    };
    closeToTray.setButtonText(german("Beim Schließen im Hintergrund weiterlaufen"));
    // Closing to the tray is on unless the settings say otherwise.
    closeToTray.setToggleState(state.settings().getBoolValue("closeToTray", true), juce::dontSendNotification);
    closeToTray.onClick = [this] { state.settings().setValue("closeToTray", closeToTray.getToggleState()); };
    desktop.addAndMakeVisible(autostart);
    desktop.addAndMakeVisible(closeToTray);

    // Audio engine.
    caption(typeCaption, "Gerätetyp");
    caption(rateCaption, "Abtastrate");
    caption(bufferCaption, "Puffergröße");
    deviceType.setTitle(tr("Gerätetyp"));
    rate.setTitle(tr("Abtastrate"));
    buffer.setTitle(tr("Puffergröße"));
    deviceType.onChange = [this] {
        // ID 0 comes from the box being cleared and is ignored; a real choice is stored by its
        // text, and the rebuilt boxes use dontSendNotification, so this handler does not re-enter.
        if (deviceType.getSelectedId() < 1)
            return;
        state.setDeviceType(deviceType.getText());
        refreshAudioBoxes();
    };
    for (int r : rates)
        rate.addItem(juce::String(r) + " Hz", r);
    for (int size : bufferSizes)
        buffer.addItem(juce::String(size) + " Samples (" + juce::String(size / 48.0, 1) + " ms bei 48 kHz)", size);
    rate.onChange = [this] { chooseAudioSettings(); };
    buffer.onChange = [this] { chooseAudioSettings(); };
    for (juce::Component* child : std::initializer_list<juce::Component*>{&typeCaption, &rateCaption, &bufferCaption, &deviceType, &rate, &buffer})
        audio.addAndMakeVisible(child);

    // Data and diagnostics.
    backup.setButtonText("Sicherung erstellen ...");
    backup.onClick = [this] { createBackup(); };
    restore.setButtonText("Sicherung wiederherstellen ...");
    restore.onClick = [this] { restoreBackup(); };
    logFolder.setButtonText(german("Protokollordner öffnen"));
    logFolder.onClick = [] {
        // With no log hook, or an empty log file, the button does nothing.
        const auto log = appHooks().logFile ? appHooks().logFile() : juce::File();
        if (log != juce::File() && !openWithDesktop(log.getParentDirectory().getFullPathName()))
            showMessageAsync(juce::MessageBoxIconType::WarningIcon, tr(german("Protokollordner öffnen")),
                             tr(german("Der Ordner konnte nicht geöffnet werden: ")) + log.getParentDirectory().getFullPathName());
    };
    dataFolder.setButtonText(german("Datenordner öffnen"));
    dataFolder.onClick = [this] {
        const auto folder = state.getPaths().dataFolder;
        // The folder is created first, and it is opened only if it now exists.
        folder.createDirectory();
        if (folder.isDirectory() && !openWithDesktop(folder.getFullPathName()))
            showMessageAsync(juce::MessageBoxIconType::WarningIcon, tr(german("Datenordner öffnen")),
                             tr(german("Der Ordner konnte nicht geöffnet werden: ")) + folder.getFullPathName());
    };
    styleHintLabel(backupText, {});
    for (juce::Component* child : std::initializer_list<juce::Component*>{&backup, &restore, &logFolder, &dataFolder, &backupText})
        data.addAndMakeVisible(child);

    // The framework's version string begins with its name ("JUCE v8.0.6"): the number alone.
    const auto framework = juce::SystemStats::getJUCEVersion().fromFirstOccurrenceOf("v", false, false);
    about.setText(juce::String(programName) + " " + programVersion + german("  ·  JUCE ") + framework
                      + german("  ·  Audio wird nur lokal auf diesem PC verarbeitet"),
                  juce::dontSendNotification);
    about.setFont(uiFont(13.0f));
    about.setColour(juce::Label::textColourId, palette().textFaint);
    c.addAndMakeVisible(about);

    // Fills the audio boxes last, once all of them exist, without triggering their handlers.
    refreshAudioBoxes();
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::uiModeChanged()
{
    // Resyncs the box after an outside mode change without firing its onChange.
    mode.setSelectedId(std::clamp(state.getUiMode(), 0, 2) + 1, juce::dontSendNotification);
}

void SettingsPage::setAccentColour(juce::uint32 argb)
{
    const juce::Colour colour(argb);
    // Zero alpha, as from "Standard", stores an empty string; any other colour stores "#RRGGBB" in
    // upper case. The immediate rebuild destroys this page, which is why every caller reaches it
    // through callAsync.
    state.setAccentColour(colour.getAlpha() != 0 ? "#" + colour.toDisplayString(false).toUpperCase() : juce::String());
    if (appHooks().rebuildUi)
        appHooks().rebuildUi();
}

void SettingsPage::customColourClosed(juce::Colour start, juce::Colour chosen)
{
    // Closed without a choice: the accent stays as it is (the theme's own stays the theme's).
    if (chosen.withAlpha(1.0f) == start.withAlpha(1.0f))
        return;
    // It runs from the selector's destructor while the call-out closes, so the accent change is
    // posted rather than rebuilding the UI in the middle of that teardown.
    const auto argb = chosen.withAlpha(1.0f).getARGB();
    juce::Component::SafePointer<SettingsPage> safe(this);
    juce::MessageManager::callAsync([safe, argb] {
        if (safe != nullptr)
            safe->setAccentColour(argb);
    });
}

void SettingsPage::openCustomColour()
{
    juce::Component::SafePointer<SettingsPage> safe(this);
    // The selector starts at the palette's current accent, and the call-out box takes ownership of
    // it, anchored to the custom colour button's screen bounds.
    auto selector = std::make_unique<AccentSelector>(palette().accent, [safe](juce::Colour start, juce::Colour chosen) {
        if (safe != nullptr)
            safe->customColourClosed(start, chosen);
    });
    juce::CallOutBox::launchAsynchronously(std::move(selector), customColour.getScreenBounds(), nullptr);
}

void SettingsPage::refreshAudioBoxes()
{
    auto& engine = state.getEngine();
    // Item IDs are list index + 1, and empty type names are skipped without shifting the IDs of
    // the names that follow.
    deviceType.clear(juce::dontSendNotification);
    const auto types = engine.getAvailableDeviceTypes();
    for (int i = 0; i < types.size(); ++i)
        if (types[i].isNotEmpty())
            deviceType.addItem(types[i], i + 1);
    deviceType.setText(engine.getDeviceType(), juce::dontSendNotification);

    // The engine's running rate and block size (a value not offered leaves its box empty).
    const auto status = engine.getStatus();
    // When the engine reports no positive rate or block size, as when it is not running, the
    // stored settings are used, with defaults of 48000 Hz and 256 samples.
    const int runningRate = juce::roundToInt(status.inputSampleRate > 0.0 ? status.inputSampleRate
                                                                          : state.settings().getDoubleValue("sampleRate", 48000.0));
    const int runningBuffer = status.inputBufferSize > 0 ? status.inputBufferSize : state.settings().getIntValue("bufferSize", 256);
    // A value not in the lists, such as 88200 Hz, selects ID 0 and leaves that box empty.
    rate.setSelectedId(rate.indexOfItemId(runningRate) >= 0 ? runningRate : 0, juce::dontSendNotification);
    buffer.setSelectedId(buffer.indexOfItemId(runningBuffer) >= 0 ? runningBuffer : 0, juce::dontSendNotification);
}

void SettingsPage::chooseAudioSettings()
{
    // Rate and block size go together: one alone changes nothing until the other is chosen.
    if (rate.getSelectedId() >= 1 && buffer.getSelectedId() >= 1)
        state.setAudioSettings(rate.getSelectedId(), buffer.getSelectedId());
}

// ---------------------------------------------------------------------------------------------
// Backup

void SettingsPage::createBackup()
{
    // Proposes a fixed file name in the documents folder.
    const auto proposed = state.getPaths().documentsFolder.getChildFile("VaranelPro-Sicherung.json");
    juce::Component::SafePointer<SettingsPage> safe(this);
    requestFile("Sicherung speichern", true, proposed, "*.json", [safe](const juce::File& file) {
        if (safe == nullptr || file == juce::File())
            return;
        // Adds .json when the chosen name lacks it, and an empty message from createBackup means
        // success.
        const auto target = file.hasFileExtension("json") ? file : file.withFileExtension("json");
        const auto message = safe->state.createBackup(target);
        showMessageAsync(message.isEmpty() ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon,
                         tr("Sicherung"), tr(message.isEmpty() ? juce::String("Sicherung gespeichert.") : message));
    });
}

void SettingsPage::restoreBackup()
{
    juce::Component::SafePointer<SettingsPage> safe(this);
    // The open dialog starts in the documents folder and passes only a real choice on to
    // restoreFrom.
    requestFile("Sicherung wiederherstellen", false, state.getPaths().documentsFolder, "*.json", [safe](const juce::File& file) {
        if (safe != nullptr && file != juce::File())
            safe->restoreFrom(file);
    });
}

void SettingsPage::restoreFrom(const juce::File& file)
{
    juce::Component::SafePointer<SettingsPage> safe(this);
    // finish performs the restore and shows its outcome, both in backupText (green or red) and in
    // a message box; resized makes room for the result line.
    auto finish = [safe, file](bool takeServer) {
        if (safe == nullptr)
            return;
        const auto message = safe->state.restoreBackup(file, takeServer);
        const auto text = message.isEmpty() ? german("Wiederhergestellt. Bitte Varanel Pro neu starten.") : message;
        safe->backupText.setText(text, juce::dontSendNotification);
        safe->backupText.setColour(juce::Label::textColourId, message.isEmpty() ? palette().green : palette().red);
        safe->resized();
        showMessageAsync(message.isEmpty() ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon,
                         tr("Sicherung wiederherstellen"), tr(text));
    };
    // Another server address moves the sign-in elsewhere: only when the user says so.
    const auto server = differingServerUrl(state.settings(), file);
    // An empty result means the backup names no different server, so it is restored without taking
    // over any server address.
    if (server.isEmpty())
    {
        finish(false);
        return;
    }
    askAsync(juce::MessageBoxIconType::QuestionIcon, tr("Sicherung wiederherstellen"),
             tr(german("Die Sicherung nennt eine andere Serveradresse:")) + "\n" + server + "\n\n"
                 + tr(german("Übernehmen? Die Anmeldung gilt dann für diesen Server.")),
             tr(german("Übernehmen")), tr(german("Beibehalten")), [finish](int result) { finish(result == 1); });
}

void SettingsPage::defaultFileRequest(const juce::String& title, bool save, const juce::File& proposed, const juce::String& pattern,
                                      std::function<void(const juce::File&)> done)
{
    // The member keeps the asynchronous chooser alive, and a new request replaces the previous
    // one.
    chooser = std::make_unique<juce::FileChooser>(tr(title), proposed, pattern);
    const int chooserFlags = (save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                            : juce::FileBrowserComponent::openMode)
                      | juce::FileBrowserComponent::canSelectFiles;
    chooser->launchAsync(chooserFlags, [done = std::move(done)](const juce::FileChooser& fc) { done(fc.getResult()); });
}

// ---------------------------------------------------------------------------------------------

int SettingsPage::layoutContent(int w)
{
    // At w = 1000: A = 960, inner = 928, the mode box width g = min(746, 520) = 520, languageX =
    // 16 + 520 + 12 = 548 and the language box width = min(396, 170) = 170.
    const int A = w - 40;
    const int inner = A - 32;

    controls.setBounds(20, 20, A, 100);
    const int g = std::min(inner - 182, 520);
    mode.setBounds(16, 40, g, 32);
    const int languageX = 16 + g + std::min(inner - g, 12);
    language.setBounds(languageX, 40, std::min(16 + inner - languageX, 170), 32);

    // Appearance: the swatch row may wrap the two buttons below it on a narrow page.
    int y = 78;
    theme.setBounds(16, y, std::min(w - 72, 320), 32);
    y += 32 + 10;
    int x = 16;
    // Swatches sit 34 px wide with 6 px gaps, starting on the row below the theme box.
    for (auto& swatch : swatches)
    {
        swatch->setBounds(x, y, 34, 34);
        x += 34 + 6;
    }
    x += 4;
    const int customWidth = 150, defaultWidth = 100;
    // When both buttons no longer fit after the swatches inside inner, they move to a new row
    // starting at the left.
    if (x + customWidth + 8 + defaultWidth > 16 + inner)
    {
        x = 16;
        y += 34 + 8;
    }
    customColour.setBounds(x, y, customWidth, 34);
    defaultColour.setBounds(customColour.getRight() + 8, y, defaultWidth, 34);
    y += 34 + 6;
    accentText.setBounds(16, y, inner, 20);
    // The section's height runs from its top to the hint label's bottom plus 12 px.
    appearance.setBounds(20, controls.getBottom() + 16, A, y + 20 + 12);

    desktop.setBounds(20, appearance.getBottom() + 16, A, 112);
    autostart.setBounds(16, 40, std::min(inner, 480), 30);
    closeToTray.setBounds(16, 70, std::min(inner, 480), 30);

    // Audio engine: a caption beside each box.
    const int captionWidth = 130;
    y = 78;
    // Each caption is 130 px wide, with its box 8 px to the right, capped at 360 px; rows are 38
    // px apart.
    for (auto [label, box] : {std::pair<juce::Label*, juce::ComboBox*>{&typeCaption, &deviceType}, {&rateCaption, &rate}, {&bufferCaption, &buffer}})
    {
        label->setBounds(16, y, captionWidth, 30);
        box->setBounds(16 + captionWidth + 8, y, std::min(inner - captionWidth - 8, 360), 30);
        y += 30 + 8;
    }
    audio.setBounds(20, desktop.getBottom() + 16, A, y + 4 + 12);

    // Data and diagnostics: four buttons, in two rows where one does not hold them.
    juce::TextButton* buttons[] = {&backup, &restore, &logFolder, &dataFolder};
    // At inner = 928 the width is min(220, 224) = 220, which allows one row. At inner = 700 it is
    // 167, so the buttons go into two rows of two, each min(240, 345) = 240 wide.
    const int buttonWidth = std::min(220, (inner - 30) / 4);
    const bool oneRow = buttonWidth >= 200;
    const int width = oneRow ? buttonWidth : std::min(240, (inner - 10) / 2);
    for (int i = 0; i < 4; ++i)
    {
        const int column = oneRow ? i : i % 2, row = oneRow ? 0 : i / 2;
        buttons[i]->setBounds(16 + column * (width + 10), 78 + row * 44, width, 34);
    }
    // y is the bottom of the last button row, since rows start at 78 and step 44 px for buttons 34
    // px tall, with a further 2 px of slack.
    y = 78 + (oneRow ? 1 : 2) * 44 - 8;
    // The restore's outcome takes room only once there is one.
    const int resultHeight = backupText.getText().isEmpty() ? 0 : 26;
    backupText.setBounds(16, y + 4, inner, resultHeight);
    data.setBounds(20, audio.getBottom() + 16, A, y + resultHeight + 12);

    about.setBounds(20, data.getBottom() + 14, A, 24);
    // The content height ends 16 px below the about line.
    return about.getBottom() + 16;
}

}  // namespace vrn::ui
