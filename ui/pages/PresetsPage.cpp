/*
 * Shows the preset list beside the selected preset's details and a flowing row of action buttons,
 * with the app rules editor below, and routes every action through AppState. reload re-reads the
 * list when asked or when AppState's presets version has moved, keeps the selection on the same
 * file and name, and then refreshes the rules editor and the details. updateDetails also enables
 * the buttons to match the selection. Dialogs and file choosers run asynchronously, and their
 * callbacks hold a SafePointer, so a page destroyed in the meantime makes them do nothing. File
 * requests go through the replaceable requestFile, which defaults to defaultFileRequest.
 */
#include "ui/pages/PresetsPage.h"

#include "platform/DesktopLaunch.h"
#include "translation/Translation.h"
#include "ui/MessageBox.h"
#include "ui/components/Knob.h"
#include "ui/components/LabeledControl.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

namespace vrn::ui
{
namespace
{

// A pasted text larger than this is no share code: the paste field stays empty.
constexpr int maxPrefillBytes = 64 * 1024;

// Titles are German literals of the source (UTF-8).
void warn(const char* title, const juce::String& message)
{
    // Translates both the title and the message, while inform translates only the title, so
    // inform's callers pass message text they have already translated.
    showMessageAsync(juce::MessageBoxIconType::WarningIcon, tr(title), tr(message));
}

void inform(const char* title, const juce::String& message)
{
    showMessageAsync(juce::MessageBoxIconType::InfoIcon, tr(title), message);
}

// Formats with exactly one digit after the point, so a ratio of 3 reads "3.0" in the details line.
juce::String oneDecimal(float value)
{
    return juce::String(value, 1);
}

}  // namespace

// The final reload(true) runs only after every button exists, because updateDetails looks buttons
// up by their text; stateChanged follows to bring the remaining lines up to date.
PresetsPage::PresetsPage(AppState& appState)
    : Page(appState),
      presetSection("Presets",
                    german("Werkspresets sind schreibgeschützt. Eigene Presets liegen als .vrnpreset-Dateien im Benutzerordner und lassen "
                           "sich austauschen."),
                    false),
      rulesEditor(appState)
{
    // The default request captures this page; whoever owns the page can replace requestFile after
    // construction, and every file dialog on the page goes through it.
    requestFile = [this](const juce::String& title, bool save, const juce::File& proposed, const juce::String& pattern,
                         std::function<void(const juce::File&)> done) {
        defaultFileRequest(title, save, proposed, pattern, std::move(done));
    };

    auto& c = content();
    c.addAndMakeVisible(presetSection);
    c.addAndMakeVisible(rulesEditor);

    // The page is the list's model for row count, painting, selection and double clicks, so the
    // destructor resets the model before the members it reads are destroyed.
    listBox.setModel(this);
    listBox.setRowHeight(34);
    listBox.setTitle(tr("Presets"));
    listBox.setColour(juce::ListBox::backgroundColourId, palette().control.withAlpha(0.5f));
    listBox.setColour(juce::ListBox::outlineColourId, palette().border);
    listBox.setOutlineThickness(1);
    presetSection.addAndMakeVisible(listBox);

    active.setFont(uiFont(15.0f, true));
    active.setColour(juce::Label::textColourId, palette().text);
    active.getProperties().set(shownAsIsProperty, true);  // a preset's name in it
    styleHintLabel(details, {});
    presetSection.addAndMakeVisible(active);
    presetSection.addAndMakeVisible(details);

    // Each entry pairs a German button text with its action, and that text is also the key
    // button() finds the button by, so renaming one here means renaming it at every button(...)
    // call.
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"Laden", [this] { loadSelected(); }},
        {"Speichern unter ...", [this] { saveAs(); }},
        {"Löschen", [this] { deleteSelected(); }},
        {"Importieren ...", [this] { importFile(); }},
        {"Exportieren ...", [this] { exportSelected(); }},
        {"Ordner öffnen", [this] {
             // The folder is created first, so it can be opened even before any user preset has
             // been saved.
             state.getPaths().presetsFolder().createDirectory();
             if (!openWithDesktop(state.getPaths().presetsFolder().getFullPathName()))
                 warn("Ordner öffnen", german("Der Ordner konnte nicht geöffnet werden: ") + state.getPaths().presetsFolder().getFullPathName());
         }},
        {"Mit Freunden teilen (Code kopieren)", [this] { shareSelected(); }},
        {"Code von Freunden einfügen ...", [this] { pasteCode(); }},
    };
    // Buttons are stored in this order, and layoutContent places them in the same order, wrapping
    // onto new rows.
    for (const auto& [text, action] : actions)
    {
        auto button = std::make_unique<juce::TextButton>(german(text));
        button->onClick = action;
        presetSection.addAndMakeVisible(*button);
        buttons.push_back(std::move(button));
    }
    button("Laden").setColour(juce::TextButton::buttonColourId, palette().accent);
    button("Mit Freunden teilen (Code kopieren)").setColour(juce::TextButton::buttonColourId, palette().accent2);

    reload(true);
    stateChanged();
}

PresetsPage::~PresetsPage()
{
    listBox.setModel(nullptr);
}

// Linear search comparing each button's text with german(germanText); an unknown text asserts in
// debug builds and falls back to the first button, which requires that buttons is not empty.
juce::TextButton& PresetsPage::button(const char* germanText)
{
    for (auto& b : buttons)
        if (b->getButtonText() == german(germanText))
            return *b;
    jassertfalse;
    return *buttons.front();
}

// ---------------------------------------------------------------------------------------------
// Listing

void PresetsPage::reload(bool readFolder)
{
    // reload(false) does nothing while the shown version equals AppState's, whereas reload(true)
    // always re-reads the folder.
    if (!readFolder && presetsVersionShown == state.getPresetsVersion())
        return;
    const auto* selected = selectedPreset();
    // The key joins the full path and the name, so the selection survives only if a preset with
    // the same file and the same name comes back; with no selection, the key is empty and the
    // preset named as current is selected instead.
    const auto keep = selected != nullptr ? selected->file.getFullPathName() + "|" + selected->name : juce::String();
    presets = state.listPresets();
    // Counts every real re-read, which presetListReads exposes.
    ++listReads;
    presetsVersionShown = state.getPresetsVersion();
    listBox.updateContent();
    // Deselecting first means that a kept preset which has vanished leaves no row selected, rather
    // than a stale row index.
    listBox.deselectAllRows();
    // The selection stays on its preset; on opening, the preset in use is selected.
    for (size_t i = 0; i < presets.size(); ++i)
        if (keep.isNotEmpty() ? presets[i].file.getFullPathName() + "|" + presets[i].name == keep : presets[i].name == state.getPresetName())
        {
            listBox.selectRow(static_cast<int>(i));
            break;
        }
    // The repaint redraws the accented current-preset row even when the selection itself did not
    // change.
    listBox.repaint();
    rulesEditor.refresh(presets);
    updateDetails();
}

void PresetsPage::visibilityChanged()
{
    // Files may have come or gone while another page showed.
    if (isVisible())
        reload(true);
}

void PresetsPage::pageStateChanged()
{
    // The rules editor is refreshed here as well, so it sees state changes even when reload
    // returned early because the version had not moved.
    reload(false);
    rulesEditor.refresh(presets);
    updateActiveLine();
    rulesEditor.updateStatus();
}

void PresetsPage::tick()
{
    rulesEditor.updateStatus();
}

// Returns a pointer into presets, which becomes invalid once a reload replaces the vector; for
// that reason the asynchronous actions copy the preset before their dialog opens.
const Preset* PresetsPage::selectedPreset() const
{
    const int row = listBox.getSelectedRow();
    return row >= 0 && row < static_cast<int>(presets.size()) ? &presets[static_cast<size_t>(row)] : nullptr;
}

void PresetsPage::selectPreset(const juce::String& name)
{
    // Selects the first preset with exactly this name; with no match, the selection stays as it
    // is.
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name == name)
        {
            listBox.selectRow(static_cast<int>(i));
            return;
        }
}

void PresetsPage::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    // Rows outside the current list paint nothing.
    if (row < 0 || row >= static_cast<int>(presets.size()))
        return;
    const auto& p = palette();
    const auto& preset = presets[static_cast<size_t>(row)];
    if (selected)
    {
        g.setColour(p.accent.withAlpha(0.18f));
        g.fillRoundedRectangle(2.0f, 1.0f, static_cast<float>(width - 4), static_cast<float>(height - 2), 6.0f);
    }
    const auto badge = tr(preset.isFactory ? "Werk" : "Eigenes");
    const auto badgeFont = uiFont(11.5f, true);
    // The badge gets 14 px of padding around its text and sits 10 px from the right edge, while
    // the name is clipped to width - badgeWidth - 32. At width 380 with a 50 px badge, the badge
    // starts at 320 and the name spans 12 to 310, leaving a 10 px gap.
    const int badgeWidth = juce::GlyphArrangement::getStringWidthInt(badgeFont, badge) + 14;
    const juce::Rectangle<float> badgeArea(static_cast<float>(width - badgeWidth - 10), (static_cast<float>(height) - 18.0f) / 2.0f,
                                           static_cast<float>(badgeWidth), 18.0f);
    const auto badgeColour = preset.isFactory ? p.textFaint : p.accent;
    g.setColour(badgeColour.withAlpha(0.16f));
    g.fillRoundedRectangle(badgeArea, 9.0f);
    g.setColour(preset.isFactory ? p.textDim : p.accent);
    g.setFont(badgeFont);
    g.drawText(badge, badgeArea, juce::Justification::centred, false);

    // The preset whose name matches the current preset is drawn in the accent colour and bold,
    // whether or not it is selected.
    g.setColour(preset.name == state.getPresetName() ? p.accent : p.text);
    g.setFont(uiFont(14.0f, preset.name == state.getPresetName()));
    g.drawText(preset.name, 12, 0, width - badgeWidth - 32, height, juce::Justification::centredLeft, true);
}

void PresetsPage::selectedRowsChanged(int)
{
    updateDetails();
}

void PresetsPage::listBoxItemDoubleClicked(int row, const juce::MouseEvent&)
{
    // A double click applies the row's preset at once, like "Laden", without needing a selection
    // first.
    if (row >= 0 && row < static_cast<int>(presets.size()))
        state.applyPreset(presets[static_cast<size_t>(row)]);
}

void PresetsPage::updateDetails()
{
    const auto* preset = selectedPreset();
    juce::String text;
    if (preset == nullptr)
        text = german("Preset in der Liste auswählen (Doppelklick lädt es sofort).");
    else
    {
        const auto& p = preset->params;
        const double highPass = p.highPass.freq;
        // Below 1 kHz the frequency is a rounded Hz value, below 10 kHz it is kHz with two
        // decimals, and above that it has one decimal: 80 gives "80 Hz", 1500 gives "1.50 kHz" and
        // 12000 gives "12.0 kHz".
        const auto frequency = highPass >= 1000.0 ? juce::String(highPass / 1000.0, highPass >= 10000.0 ? 1 : 2) + " kHz"
                                                  : juce::String(juce::roundToInt(highPass)) + " Hz";
        text = preset->description + "\n\n" + "Kompressor " + oneDecimal(p.comp.ratio) + ":1 ab " + oneDecimal(p.comp.thresholdDb)
               + german(" dB  ·  Präsenz ") + oneDecimal(p.enhancer.presenceDb) + german(" dB  ·  Wärme ")
               + oneDecimal(p.enhancer.warmthDb) + german(" dB  ·  Bass ") + oneDecimal(p.enhancer.bassDb)
               + german(" dB  ·  Hochpass ") + frequency + "\n"
               + german("Dein Eingangspegel und die smarten Regler bleiben beim Laden erhalten.");
    }
    // The text is set and the page relaid out only when it changed, because the details label's
    // height feeds layoutContent.
    if (details.getText() != text)
    {
        details.setText(text, juce::dontSendNotification);
        resized();
    }
    // Deleting is offered only for user presets, since factory presets are read-only; the other
    // actions need only some selection.
    const bool user = preset != nullptr && !preset->isFactory;
    button("Löschen").setEnabled(user);
    button("Laden").setEnabled(preset != nullptr);
    button("Exportieren ...").setEnabled(preset != nullptr);
    button("Mit Freunden teilen (Code kopieren)").setEnabled(preset != nullptr);
}

void PresetsPage::updateActiveLine()
{
    // The name stays as it is; the words around it are translated.
    const auto text = tr("Aktiv: ") + state.getPresetName() + (state.isModified() ? tr(german("  (geändert)")) : juce::String());
    // The list is repainted only when the line changes, since the accented row depends on the same
    // current name.
    if (text != activeShown)
    {
        activeShown = text;
        active.setText(text, juce::dontSendNotification);
        listBox.repaint();
    }
}

// ---------------------------------------------------------------------------------------------
// Actions

void PresetsPage::loadSelected()
{
    if (const auto* preset = selectedPreset())
        state.applyPreset(*preset);
}

void PresetsPage::saveAs()
{
    const auto current = state.getPresetName();
    // A modified preset, or one whose name starts with "Kalibriert", proposes its own name; any
    // other proposes a generic default name.
    const auto proposal = state.isModified() || current.startsWith("Kalibriert") ? current : german("Mein Preset");
    // The shared_ptr captured by the callback keeps the window alive until it is dismissed, and
    // the final false argument to enterModalState stops the framework from deleting it as well.
    auto window = std::make_shared<juce::AlertWindow>(tr("Preset speichern"), tr("Speichert die aktuellen Einstellungen als eigenes Preset."),
                                                      juce::MessageBoxIconType::NoIcon);
    window->addTextEditor("name", tr(proposal), tr("Name:"));
    window->addTextEditor("description", {}, tr("Beschreibung:"));
    window->addButton(tr("Speichern"), 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton(tr("Abbrechen"), 0, juce::KeyPress(juce::KeyPress::escapeKey));
    juce::Component::SafePointer<PresetsPage> safe(this);
    window->enterModalState(true, juce::ModalCallbackFunction::create([safe, window](int result) {
                                // Result 1 is the save button, which Return also triggers; cancel
                                // and Escape give 0.
                                if (safe == nullptr || result != 1)
                                    return;
                                const auto name = window->getTextEditorContents("name");
                                // savePreset reports success with an empty message and failure
                                // with the text to show.
                                const auto message = safe->state.savePreset(name, window->getTextEditorContents("description"));
                                if (message.isNotEmpty())
                                    warn("Preset speichern", message);
                                else
                                {
                                    safe->reload(true);
                                    // Selects by the trimmed name; if no listed preset has exactly
                                    // that name, the selection stays where reload left it.
                                    safe->selectPreset(name.trim());
                                }
                            }),
                            false);
}

void PresetsPage::deleteSelected()
{
    const auto* preset = selectedPreset();
    if (preset == nullptr || preset->isFactory)
        return;
    // A copy, because the reload after deletion replaces the vector the selected pointer points
    // into.
    const Preset target = *preset;
    juce::Component::SafePointer<PresetsPage> safe(this);
    askAsync(juce::MessageBoxIconType::QuestionIcon, tr("Preset löschen"), tr("\"" + target.name + german("\" wirklich löschen?")),
             tr(german("Löschen")), tr("Abbrechen"), [safe, target](int result) {
        if (safe == nullptr || result != 1)
            return;
        // The list is re-read after a failure too, so it shows what is actually on disk.
        if (!safe->state.deletePreset(target))
            warn("Preset löschen", german("Löschen fehlgeschlagen: ") + target.file.getFullPathName());
        safe->reload(true);
    });
}

void PresetsPage::importFile()
{
    juce::Component::SafePointer<PresetsPage> safe(this);
    requestFile("Preset importieren", false, juce::File::getSpecialLocation(juce::File::userDocumentsDirectory), "*.vrnpreset",
                [safe](const juce::File& file) {
                    // An empty File is what the chooser hands back when the user cancels.
                    if (safe == nullptr || file == juce::File())
                        return;
                    if (const auto message = safe->state.importPreset(file); message.isNotEmpty())
                        warn("Preset importieren", message);
                    // The list is re-read whether or not the import succeeded.
                    safe->reload(true);
                });
}

void PresetsPage::exportSelected()
{
    const auto* preset = selectedPreset();
    if (preset == nullptr)
        return;
    const Preset chosen = *preset;
    // Proposes a file in the documents folder named after the preset, made legal for the file
    // system.
    const auto proposed = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
                              .getChildFile(juce::File::createLegalFileName(chosen.name) + ".vrnpreset");
    juce::Component::SafePointer<PresetsPage> safe(this);
    requestFile("Preset exportieren", true, proposed, "*.vrnpreset", [safe, chosen](const juce::File& file) {
        if (safe == nullptr || file == juce::File())
            return;
        // Adds the extension when the user left it off, so "Bass" becomes "Bass.vrnpreset", while
        // a name already ending in .vrnpreset is kept as it is.
        const auto target = file.hasFileExtension("vrnpreset") ? file : file.withFileExtension("vrnpreset");
        if (const auto message = safe->state.exportPreset(chosen, target); message.isNotEmpty())
            warn("Preset exportieren", message);
    });
}

void PresetsPage::shareSelected()
{
    const auto* preset = selectedPreset();
    if (preset == nullptr)
        return;
    // The code goes straight to the clipboard, and the message only confirms it, with each
    // sentence translated separately around the preset's name.
    const auto code = makeShareCode(*preset);
    juce::SystemClipboard::copyTextToClipboard(code);
    inform("Preset teilen", tr(german("Der Code für \"") + preset->name + german("\" ist in der Zwischenablage.")) + "\n\n"
                                + tr(german("Füge ihn mit Strg+V in Discord, WhatsApp & Co. ein – deine Freunde nutzen dann „Code von "
                                            "Freunden einfügen“."))
                                + "\n\n" + tr(german("Geteilt werden nur Klangeinstellungen – keine Geräte, keine persönlichen Daten.")));
}

void PresetsPage::pasteCode()
{
    auto clip = juce::SystemClipboard::getTextFromClipboard().trim();
    // The clipboard prefills the field only when it starts with "VRN1-" and is at most 64 KiB;
    // otherwise the field starts empty and the user can still paste into it.
    if (!clip.startsWith("VRN1-") || clip.getNumBytesAsUTF8() > maxPrefillBytes)
        clip = {};
    auto window = std::make_shared<juce::AlertWindow>(tr("Preset-Code einfügen"),
                                                      tr("Füge den Code ein, den du bekommen hast (beginnt mit VRN1-)."),
                                                      juce::MessageBoxIconType::NoIcon);
    window->addTextEditor("code", clip, tr("Code:"));
    window->addButton(tr("Hinzufügen & laden"), 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton(tr("Abbrechen"), 0, juce::KeyPress(juce::KeyPress::escapeKey));
    juce::Component::SafePointer<PresetsPage> safe(this);
    // As in saveAs, the shared window lives until the callback and is not deleted by the modal
    // state.
    window->enterModalState(true, juce::ModalCallbackFunction::create([safe, window](int result) {
                                if (safe != nullptr && result == 1)
                                    safe->addSharedCode(window->getTextEditorContents("code"));
                            }),
                            false);
}

void PresetsPage::addSharedCode(const juce::String& code)
{
    // A non-empty message means the import failed, so nothing is reloaded or applied.
    const auto imported = state.importShareCode(code);
    if (imported.message.isNotEmpty())
    {
        warn("Preset-Code", imported.message);
        return;
    }
    reload(true);
    // The imported preset is found by its file after the reload, then applied and selected; the
    // success message follows even when no listed preset matches that file.
    for (const auto& preset : presets)
        if (preset.file == imported.file)
        {
            state.applyPreset(preset);
            selectPreset(preset.name);
            break;
        }
    inform("Preset-Code", tr("\"" + imported.name + german("\" wurde hinzugefügt und ist jetzt aktiv.")));
}

void PresetsPage::defaultFileRequest(const juce::String& title, bool save, const juce::File& proposed, const juce::String& pattern,
                                     std::function<void(const juce::File&)> done)
{
    // The member keeps the chooser alive while it runs asynchronously, and a new request replaces,
    // and so destroys, the previous chooser.
    chooser = std::make_unique<juce::FileChooser>(tr(title), proposed, pattern);
    // Save mode asks before overwriting, while open mode lets the user pick only existing files.
    const int chooserFlags = (save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                            : juce::FileBrowserComponent::openMode)
                      | juce::FileBrowserComponent::canSelectFiles;
    chooser->launchAsync(chooserFlags, [done = std::move(done)](const juce::FileChooser& fc) { done(fc.getResult()); });
}

// ---------------------------------------------------------------------------------------------

int PresetsPage::layoutContent(int w)
{
    // A is the section width inside 20 px page margins, and inner is A minus 16 px of padding on
    // each side. At w = 1000, A = 960, inner = 928, listWidth = min(380, 389) = 380, rightX = 412
    // and rightWidth = 532.
    const int A = w - 40;
    const int inner = A - 32;
    const int listWidth = std::min(380, inner * 42 / 100);
    const int rightX = 16 + listWidth + 16;
    const int rightWidth = inner - listWidth - 16;

    // Beside the list: the active preset, the selected one's details and the buttons below them.
    active.setBounds(rightX, 78, rightWidth, 26);
    const int detailsHeight = std::max(60, labelHeightFor(details, rightWidth));
    details.setBounds(rightX, 78 + 32, rightWidth, detailsHeight);
    int x = rightX, y = details.getBottom() + 12;
    // Buttons flow left to right with 10 px gaps, each as wide as its translated text plus 36 px
    // but never wider than the right column. A button wraps to a new row 44 px lower only when it
    // is not the first on its row.
    for (auto& b : buttons)
    {
        const int width = std::min(rightWidth, juce::GlyphArrangement::getStringWidthInt(uiFont(14.0f, true), tr(b->getButtonText())) + 36);
        if (x > rightX && x + width > rightX + rightWidth)
        {
            x = rightX;
            y += 44;
        }
        b->setBounds(x, y, width, 36);
        x += width + 10;
    }
    // The list is at least 300 px tall and otherwise reaches the bottom of the last button row,
    // which is y + 36 measured from the list's top at 78.
    const int listHeight = std::max(300, y + 36 - 78);
    listBox.setBounds(16, 78, listWidth, listHeight);
    presetSection.setBounds(20, 20, A, 78 + listHeight + 16);

    rulesEditor.setBounds(20, presetSection.getBottom() + 16, A, rulesEditor.heightFor(A));
    // The content height is the bottom of the rules editor plus an 18 px margin.
    return rulesEditor.getBottom() + 18;
}

}  // namespace vrn::ui
