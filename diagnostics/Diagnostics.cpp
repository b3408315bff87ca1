/*
 * Turns facts about the setup into the dashboard's list of issues. readDiagnostics gathers one
 * refresh's DiagnosticReadings from the AppState, its engine's status and meters.
 * DiagnosticTracker::refresh folds those readings and its own hold counters into a DiagnosticInput
 * and passes it to diagnose. presentIssues then turns the list into text. Issue titles and texts
 * are kept in German and go through tr only in presentIssues. The holds count refreshes, so
 * refresh is meant to run once per dashboard refresh.
 */
#include "diagnostics/Diagnostics.h"

#include "state/AppState.h"
#include "translation/Translation.h"

#include <cmath>

namespace vrn
{

namespace
{

// fromUTF8 is needed because the German literals contain umlauts and dashes outside ASCII.
DiagnosticIssue issue(int severity, const char* id, const char* title, const char* text)
{
    return {severity, id, juce::String::fromUTF8(title), juce::String::fromUTF8(text)};
}

}  // namespace

// The checks run in a fixed order, so the list follows the checks, not severity; each if/else-if
// pair reports at most one of its two issues.
std::vector<DiagnosticIssue> diagnose(const DiagnosticInput& in)
{
    std::vector<DiagnosticIssue> issues;
    // A lost device is reported only as lost, not also as "no microphone active".
    if (in.inputLost)
        issues.push_back(issue(2, "input-lost", "Mikrofonverbindung verloren",
                               "Das ausgewählte Mikrofon ist nicht mehr verfügbar. Sobald es wieder angeschlossen ist, "
                               "verbindet sich Varanel Pro automatisch neu."));
    else if (!in.inputOpen)
        issues.push_back(issue(2, "input-closed", "Kein Mikrofon aktiv",
                               "Wähle unter \"Mikrofon & Geräte\" ein Aufnahmegerät aus."));
    if (in.formatError)
        issues.push_back(issue(2, "format", "Inkompatibles Audioformat",
                               "Das Gerät lässt sich mit der gewählten Abtastrate nicht öffnen. Wähle unter \"Einstellungen\" > "
                               "\"Audio-Engine\" 48000 Hz oder eine andere Abtastrate."));
    // The idle-cable issue is checked only when the cable exists, so a missing cable never also
    // shows as unconnected.
    if (!in.cablePresent)
        issues.push_back(issue(1, "cable-missing", "Virtuelles Mikrofon nicht installiert",
                               "Ohne virtuelles Audiogerät können Discord, OBS & Co. die bearbeitete Stimme nicht "
                               "empfangen. Lege das virtuelle Kabel an (Seite \"Virtuelles Mikrofon\")."));
    else if (!in.cableActive)
        issues.push_back(issue(1, "cable-idle", "Virtuelles Mikrofon nicht verbunden",
                               "Das virtuelle Kabel ist vorhanden, aber die Ausgabe ist nicht aktiv. Klicke auf der Seite "
                               "\"Virtuelles Mikrofon\" auf \"Automatisch verbinden\"."));
    // The loop error does not test monitoringOn, and when it fires it replaces the speaker
    // warning.
    if (in.monitorIsCable)
        issues.push_back(issue(2, "loop", "Rückkopplungsgefahr",
                               "Monitoring und virtuelles Mikrofon nutzen dasselbe Ausgabegerät. Wähle für das Monitoring "
                               "deine Kopfhörer."));
    else if (in.monitoringOn && in.monitorOnSpeakers)
        issues.push_back(issue(1, "feedback", "Monitoring über Lautsprecher",
                               "Das Mithören über Lautsprecher kann vom Mikrofon wieder aufgenommen werden "
                               "(Rückkopplung/Echo). Benutze Kopfhörer."));
    if (in.clipRecent)
        issues.push_back(issue(2, "clip", "Eingang übersteuert",
                               "Das Signal erreicht bereits am Gerät 0 dBFS. Senke die Verstärkung am Mikrofon oder "
                               "Audio-Interface – verzerrte Aufnahmen lassen sich nachträglich nicht reparieren."));
    // Digital silence takes precedence over "too quiet". The quiet check needs recent voice and a
    // held level below -36 dBFS, for example -40 dBFS.
    if (in.inputOpen && in.digitalSilence)
        issues.push_back(issue(1, "digital-silence", "Kein Signal vom Mikrofon",
                               "Das Gerät liefert nur Stille. Prüfe den Stummschalter am Mikrofon/Headset und ob das "
                               "Gerät in den Soundeinstellungen stummgeschaltet ist."));
    else if (in.inputOpen && in.voiceRecent && in.voiceLevel < -36.0f)
        issues.push_back(issue(1, "too-quiet", "Mikrofon zu leise",
                               "Deine Stimme kommt sehr leise an. Erhöhe die Hardware-Verstärkung oder sprich näher am "
                               "Mikrofon. Alternativ die Auto-Kalibrierung durchführen."));
    // The "noisy" and "recalibrate" checks are independent, so both can appear together.
    if (in.inputOpen && in.noiseFloor > -45.0f)
        issues.push_back(issue(1, "noisy", "Hintergrundgeräusche zu laut",
                               "Der Rauschboden ist hoch. Aktiviere eine stärkere Rauschunterdrückung oder reduziere "
                               "Störquellen (Lüfter, Fenster)."));
    // 0 means no calibration. Example: calibrated at -60 dBFS, the floor is now -50, and -50 > -60
    // + 8, so recalibration is suggested.
    if (in.calibrationNoiseFloor != 0.0f && in.inputOpen && in.noiseFloor > in.calibrationNoiseFloor + 8.0f)
        issues.push_back(issue(0, "recalibrate", "Neue Kalibrierung empfohlen",
                               "Die Umgebung ist deutlich lauter als bei der letzten Kalibrierung. Eine erneute "
                               "Kalibrierung passt die Einstellungen an."));
    if (in.underrunRecent)
        issues.push_back(issue(1, "underrun", "Audioaussetzer",
                               "Es gab Pufferunterläufe. Erhöhe in den Einstellungen die Puffergröße oder schließe "
                               "CPU-intensive Programme."));
    if (in.cpuLoad > 0.7f)
        issues.push_back(issue(1, "cpu", "Hohe Audio-Auslastung",
                               "Die Audioverarbeitung nutzt einen Großteil ihres Zeitbudgets. Größere Puffer oder eine "
                               "niedrigere Rauschunterdrückungsstufe entlasten das System."));
    return issues;
}

juce::String presentIssues(const std::vector<DiagnosticIssue>& issues)
{
    // An empty list gives a single translated all-good line instead of an empty string.
    if (issues.empty())
        return tr(juce::String::fromUTF8("Alles in Ordnung – keine Probleme erkannt."));
    juce::String text;
    for (const auto& i : issues)
    {
        // Severity 2 or more is an error, exactly 1 a warning, and anything else, negatives
        // included, a hint.
        const char* label = i.severity >= 2 ? "FEHLER" : i.severity == 1 ? "WARNUNG" : "HINWEIS";
        // The label is translated too, so the German labels must have entries in the translations.
        text << tr(label) << "  " << tr(i.title) << "\n    " << tr(i.text) << "\n";
    }
    return text;
}

bool namesSpeakers(const juce::String& deviceName)
{
    // "Kopfh" as a prefix catches Kopfhörer whatever its ending. A name that mentions both
    // speakers and headphones counts as headphones.
    return (deviceName.containsIgnoreCase("Lautsprecher") || deviceName.containsIgnoreCase("Speaker"))
           && !deviceName.containsIgnoreCase("Headphone") && !deviceName.containsIgnoreCase("Kopfh");
}

// The current counts become the baseline, so clips or dropouts counted before construction start
// no hold.
DiagnosticTracker::DiagnosticTracker(int clipCountNow, int dropoutsNow) : lastClips(clipCountNow), lastDropouts(dropoutsNow) {}

std::vector<DiagnosticIssue> DiagnosticTracker::refresh(const DiagnosticReadings& r)
{
    // Active voice resets the hold to 10, and each inactive refresh lowers it by one. After the
    // last active refresh, voiceRecent stays true for 9 more refreshes.
    voiceHold = r.voiceActive ? 10 : std::max(0, voiceHold - 1);
    // Any change of the count starts the hold, not only a rise, so a counter that restarts from
    // zero also counts as news.
    if (r.clipCount != lastClips)
    {
        lastClips = r.clipCount;
        clipHold = 90;
    }
    if (r.dropouts != lastDropouts)
    {
        lastDropouts = r.dropouts;
        underrunHold = 150;
    }
    // A peak of zero or less maps to -100 dB instead of taking log10 of zero. A peak of 0.5 gives
    // about -6.02 dB.
    const float peakDb = r.inputPeak > 0.0f ? 20.0f * std::log10(r.inputPeak) : -100.0f;
    // The level rises at once and falls 0.3 dB per refresh. From -6 dB, silence takes about 314
    // refreshes to reach the -100 floor.
    voiceLevel = std::max(peakDb, voiceLevel - 0.3f);

    input.inputOpen = r.inputRunning;
    input.inputLost = r.inputLost;
    // Either an installed or a running cable counts as present.
    input.cablePresent = r.cableInstalled || r.cableRunning;
    input.cableActive = r.cableRunning && r.cableRouting;
    input.monitoringOn = r.monitoring;
    input.monitorOnSpeakers = namesSpeakers(r.monitorDevice);
    // An empty monitor name never matches, so two unset device names do not look like a loop.
    input.monitorIsCable = r.monitorDevice.isNotEmpty() && r.monitorDevice == r.cableDevice;
    input.voiceLevel = voiceLevel;
    input.noiseFloor = r.inputNoiseFloorDb;
    input.calibrationNoiseFloor = r.calibrationNoiseFloor;
    input.voiceRecent = voiceHold > 0;
    input.clipRecent = clipHold > 0;
    input.underrunRecent = underrunHold > 0;
    input.cpuLoad = std::clamp(r.cpuLoad, 0.0f, 1.0f);
    // A format error is assumed only when the input is not running and the engine left an error
    // text.
    input.formatError = !r.inputRunning && r.inputError.isNotEmpty();
    input.digitalSilence = r.inputRunning && r.inputSilent;

    // diagnose sees the holds before they are lowered, so a hold set to 90 on this refresh reads
    // true for 90 refreshes, this one included.
    auto issues = diagnose(input);
    clipHold = std::max(0, clipHold - 1);
    underrunHold = std::max(0, underrunHold - 1);
    return issues;
}

DiagnosticReadings readDiagnostics(AppState& state, float inputPeak)
{
    // Takes a fresh status from the engine; callers that already took one for this refresh use the
    // other overload.
    return readDiagnostics(state, state.getEngine().getStatus(), inputPeak);
}

DiagnosticReadings readDiagnostics(AppState& state, const EngineStatus& status, float inputPeak)
{
    auto& engine = state.getEngine();
    const auto& meters = engine.meters();
    DiagnosticReadings r;
    r.inputRunning = status.inputRunning;
    r.inputLost = status.inputLost;
    r.inputError = status.inputError;
    r.cableInstalled = status.cableInstalled;
    r.cableRunning = status.cableRunning;
    r.cableRouting = state.isCableRouting();
    r.monitoring = state.isMonitoring();
    r.monitorDevice = state.getMonitorDeviceName();
    r.cableDevice = state.getCableDeviceName();
    r.inputPeak = inputPeak;
    // Each meter is loaded on its own with relaxed order, so the values need not come from the
    // same audio block.
    r.voiceActive = meters.voiceActive.load(std::memory_order_relaxed);
    r.clipCount = meters.inputClipCount.load(std::memory_order_relaxed);
    r.dropouts = status.dropouts;
    r.inputNoiseFloorDb = meters.inputNoiseFloorDb.load(std::memory_order_relaxed);
    r.calibrationNoiseFloor = state.getNoiseFloor();
    r.cpuLoad = status.cpuLoad;
    r.inputSilent = status.inputSilent;
    return r;
}

}  // namespace vrn
