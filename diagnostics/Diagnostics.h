#pragma once

// The health check of the dashboard: one pure function turns measured facts about the setup
// into an ordered list of issues in plain words, and a tracker keeps the short memories
// (voice heard, clipping, dropouts) that the facts need between the dashboard's refreshes.

#include <juce_core/juce_core.h>

#include <vector>

namespace vrn
{

struct DiagnosticIssue
{
    int severity = 0;  // 0 hint, 1 warning, 2 error
    juce::String id;
    juce::String title;  // German; translated when shown
    juce::String text;   // German; translated when shown
};

struct DiagnosticInput
{
    bool inputOpen = false;
    bool inputLost = false;
    bool cablePresent = false;
    bool cableActive = false;
    bool monitoringOn = false;
    bool monitorOnSpeakers = false;
    bool monitorIsCable = false;
    float voiceLevel = -100.0f;            // dBFS, the input peak with a falling hold
    float noiseFloor = -100.0f;            // dBFS, the microphone's floor before noise suppression
    float calibrationNoiseFloor = 0.0f;    // dBFS from the last calibration; 0 when there is none
    bool voiceRecent = false;
    bool clipRecent = false;
    bool underrunRecent = false;
    float cpuLoad = 0.0f;                  // 0 … 1
    bool formatError = false;
    bool digitalSilence = false;
};

std::vector<DiagnosticIssue> diagnose(const DiagnosticInput& input);

// "FEHLER  Title\n    Text\n" per issue (translated), or the all-good line.
juce::String presentIssues(const std::vector<DiagnosticIssue>& issues);

// A monitoring device named as speakers ("Lautsprecher", "Speaker") and not as headphones
// ("Headphone", "Kopfh"), ignoring case.
bool namesSpeakers(const juce::String& deviceName);

// What the engine and the settings say at one refresh (see readDiagnostics).
struct DiagnosticReadings
{
    bool inputRunning = false, inputLost = false;
    juce::String inputError;
    bool cableInstalled = false, cableRunning = false, cableRouting = false;
    bool monitoring = false;
    juce::String monitorDevice, cableDevice;  // the settings' device names
    float inputPeak = 0.0f;                   // linear, taken once by the dashboard for all its uses
    bool voiceActive = false;
    int clipCount = 0;                        // the chain's input clips since start
    int dropouts = 0;                         // cable and monitoring underruns since start
    float inputNoiseFloorDb = -100.0f;
    float calibrationNoiseFloor = 0.0f;
    float cpuLoad = 0.0f;
    bool inputSilent = false;
};

// The memories between refreshes, counted in refreshes: voice heard within 10, a new clip
// within 90, a new dropout within 150; the voice level falls by 0.3 dB a refresh. Counts seen
// before the tracker was made (a dashboard rebuilt after a language change) are no news.
class DiagnosticTracker
{
public:
    DiagnosticTracker(int clipCountNow, int dropoutsNow);

    // One refresh: the facts, the issues, and the holds moved on.
    std::vector<DiagnosticIssue> refresh(const DiagnosticReadings& readings);
    const DiagnosticInput& lastInput() const { return input; }

private:
    DiagnosticInput input;
    int lastClips, lastDropouts;
    int voiceHold = 0, clipHold = 0, underrunHold = 0;
    float voiceLevel = -100.0f;
};

class AppState;
struct EngineStatus;

// The readings of one refresh from the state's engine and settings. inputPeak is the input
// meter's peak, which the dashboard takes once per refresh for all its views (taking it here
// too would steal it from the meter). Message thread; never talks to the sound server.
DiagnosticReadings readDiagnostics(AppState& state, float inputPeak);
// The same from a status the caller has already taken for this refresh.
DiagnosticReadings readDiagnostics(AppState& state, const EngineStatus& status, float inputPeak);

}  // namespace vrn
