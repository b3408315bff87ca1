/*
 * Edits the per-program rules. Every row control calls save, which reads all five rows back into
 * rules, keeps them as shownRules, hands them to the state and rewrites the status line. refresh
 * goes the other way: it refills each preset list and copies the stored rules into the rows only
 * when they differ from shownRules and no program field has focus. The menu of running programs is
 * built from a process scan handed to the state's inBackground, whose callback first checks that
 * the editor still exists and shows.
 */
#include "ui/pages/AppRulesEditor.h"

#include "platform/RunningProcesses.h"
#include "translation/Translation.h"
#include "ui/components/LabeledControl.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

namespace vrn::ui
{
namespace
{

// Suggestions for the program field: the names programs have on this desktop first, then the
// Windows names that games and programs run through Wine or Proton have.
constexpr const char* suggestions[] = {
    "discord", "obs", "steam", "teamspeak", "zoom", "teams-for-linux", "chrome", "firefox", "java",
    "discord.exe", "obs64.exe", "tiktok live studio.exe", "ts3client_win64.exe", "teamspeak.exe", "fivem.exe", "javaw.exe",
    "minecraft.windows.exe", "steam.exe", "zoom.exe", "ms-teams.exe", "chrome.exe", "msedge.exe", "streamlabs obs.exe",
    "valorant.exe", "cs2.exe", "fortniteclient-win64-shipping.exe",
};

// Vertical step from one rule row to the next. The controls are 32 px tall, so 8 px stay between
// rows. heightFor and resized both use it, so they agree on where the status line sits.
constexpr int rowHeight = 40;

}  // namespace

AppRulesEditor::AppRulesEditor(AppState& appState)
    : Section("Profile pro Programm",
              german("Läuft eines dieser Programme, lädt Varanel Pro automatisch das passende Preset. Wird es beendet, kommt deine "
                     "vorherige Einstellung zurück. Oben steht die höchste Priorität."),
              false),
      state(appState)
{
    autoSwitch.setButtonText("Automatisch umschalten");
    autoSwitch.onClick = [this] { state.setAppAutoSwitch(autoSwitch.getToggleState()); };
    addAndMakeVisible(autoSwitch);

    for (int i = 0; i < rowCount; ++i)
    {
        auto& row = rows[static_cast<size_t>(i)];
        row.enabled.setTitle(tr("Regel") + " " + juce::String(i + 1));
        row.enabled.onClick = [this] { save(); };
        row.program.setEditableText(true);
        row.program.setTextWhenNothingSelected(german("Programm (z. B. discord)"));
        row.program.setTitle(tr("Programm") + " " + juce::String(i + 1));
        // Item ids start at 1 because a combo box uses id 0 for nothing selected.
        int id = 1;
        for (const char* name : suggestions)
            row.program.addItem(name, id++);
        // Typed text counts when the field is left or Return is pressed; a choice at once.
        row.program.onChange = [this] { save(); };
        row.running.setButtonText(german("Laufende …"));
        row.running.setTooltip(german("Aus den gerade laufenden Programmen auswählen"));
        row.running.onClick = [this, i] { showRunningMenu(i); };
        row.preset.setTextWhenNothingSelected(german("Preset wählen ..."));
        row.preset.setTitle(tr("Preset") + " " + juce::String(i + 1));
        row.preset.onChange = [this] { save(); };
        for (juce::Component* child : std::initializer_list<juce::Component*>{&row.enabled, &row.program, &row.running, &row.preset})
            addAndMakeVisible(child);
    }
    styleHintLabel(status, {});
    addAndMakeVisible(status);
}

// hasKeyboardFocus(true) also counts the box's children, which is where an editable box's typed
// text is edited.
bool AppRulesEditor::isEditing() const
{
    for (const auto& row : rows)
        if (row.program.hasKeyboardFocus(true))
            return true;
    return false;
}

void AppRulesEditor::refresh(const std::vector<Preset>& presets)
{
    autoSwitch.setToggleState(state.isAppAutoSwitch(), juce::dontSendNotification);

    juce::StringArray names;
    for (const auto& preset : presets)
        names.addIfNotAlreadyThere(preset.name);
    for (auto& row : rows)
    {
        // The chosen name is kept across the refill and set back as text, so a row whose preset
        // has left the list still shows it instead of going blank.
        const auto chosen = row.preset.getText();
        row.preset.clear(juce::dontSendNotification);
        for (int i = 0; i < names.size(); ++i)
            row.preset.addItem(names[i], i + 1);
        row.preset.setText(chosen, juce::dontSendNotification);
    }

    // Rules written elsewhere (a restore, the cloud) replace the rows, so that the next change
    // in a row does not save stale rows over them; a row being typed in is left alone.
    const auto stored = state.loadRules();
    // After a save, shownRules already equals what was stored, so the rows are not rewritten with
    // their own values.
    if (stored == shownRules || isEditing())
        return;
    shownRules = stored;
    for (int i = 0; i < rowCount; ++i)
    {
        auto& row = rows[static_cast<size_t>(i)];
        // Rows past the stored rules are cleared to an empty, switched-off rule; with three stored
        // rules, rows 3 and 4 become blank.
        const AppRule rule = i < static_cast<int>(stored.size()) ? stored[static_cast<size_t>(i)] : AppRule{false, {}, {}};
        row.enabled.setToggleState(rule.enabled && i < static_cast<int>(stored.size()), juce::dontSendNotification);
        row.program.setText(rule.process, juce::dontSendNotification);
        row.preset.setText(rule.preset, juce::dontSendNotification);
    }
}

void AppRulesEditor::save()
{
    // Every row goes in, empty ones too, so each rule keeps its row's position. The program is
    // trimmed, so " discord " is stored as "discord". shownRules is set before saving so the next
    // refresh finds nothing new.
    std::vector<AppRule> rules;
    for (auto& row : rows)
        rules.push_back({row.enabled.getToggleState(), row.program.getText().trim(), row.preset.getText()});
    shownRules = rules;
    state.saveRules(rules);
    updateStatus();
}

void AppRulesEditor::chooseProgram(int row, const juce::String& program)
{
    auto& r = rows[static_cast<size_t>(row)];
    // Both setters skip notifications, so the row's own callbacks do not save again; save runs
    // once at the end.
    r.program.setText(program, juce::dontSendNotification);
    r.enabled.setToggleState(true, juce::dontSendNotification);
    save();
}

void AppRulesEditor::showRunningMenu(int row)
{
    // The programs of this user that run now, read off the message thread.
    juce::Component::SafePointer<AppRulesEditor> safe(this);
    state.inBackground<juce::StringArray>(
        [] { return getRunningProcesses(ProcessScan{true, true}); },
        [safe, row](juce::StringArray names) {
            // The scan may end after the editor was closed or hidden; then no menu opens.
            if (safe == nullptr || !safe->isShowing())
                return;
            juce::PopupMenu menu;
            int id = 1;
            for (const auto& name : names)
                menu.addItem(id++, name);
            // An empty scan still opens a menu, with one greyed entry whose id -1 never passes the
            // check below.
            if (names.isEmpty())
                menu.addItem(-1, german("Keine Programme gefunden"), false);
            auto& button = safe->rows[static_cast<size_t>(row)].running;
            // Id n picks names[n - 1] from the copy the menu was built from. A dismissed menu
            // gives 0, which the range check rejects.
            menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&button), [safe, row, names](int chosen) {
                if (safe != nullptr && chosen >= 1 && chosen <= names.size())
                    safe->chooseProgram(row, names[chosen - 1]);
            });
        });
}

void AppRulesEditor::updateStatus()
{
    juce::String text;
    if (!state.isAppAutoSwitch())
        text = tr("Automatisches Umschalten ist aus.");
    else if (state.getActiveProcess().isNotEmpty())
        text = tr("Aktiv: ") + state.getActiveProcess() + tr(german(" läuft → Preset ")) + "\"" + state.getPresetName() + "\"";
    else
        text = tr(german("Wartet – keines der Programme läuft gerade."));
    if (text == statusShown)
        return;
    statusShown = text;
    // The flag keeps the look and feel's drawLabel from translating the composed text a second
    // time.
    status.getProperties().set(shownAsIsProperty, true);  // composed from translated pieces and names
    status.setText(text, juce::dontSendNotification);
}

int AppRulesEditor::heightFor(int) const
{
    // The header room, the switch row, five rows and the status line: 78 + 34 + 5 × 40 + 30 + 12 =
    // 354 px, whatever the width.
    return 78 + 34 + rowCount * rowHeight + 30 + 12;
}

void AppRulesEditor::resized()
{
    const int inner = getWidth() - 32;
    int y = 78;
    autoSwitch.setBounds(16, y, std::min(inner, 320), 28);
    y += 34;
    const int switchWidth = 52, runningWidth = 110, gap = 8;
    // The program and preset boxes share what the fixed widths and gaps leave, with 55 % going to
    // the program box. At width 832: inner is 800, rest is 614, the program box gets 337 and the
    // preset box 277.
    const int rest = inner - switchWidth - runningWidth - 3 * gap;
    const int programWidth = rest * 55 / 100;
    for (auto& row : rows)
    {
        row.enabled.setBounds(16, y + 2, switchWidth, 28);
        row.program.setBounds(16 + switchWidth + gap, y, programWidth, 32);
        row.running.setBounds(row.program.getRight() + gap, y, runningWidth, 32);
        row.preset.setBounds(row.running.getRight() + gap, y, inner + 16 - (row.running.getRight() + gap), 32);
        y += rowHeight;
    }
    status.setBounds(16, y + 4, inner, 22);
}

}  // namespace vrn::ui
