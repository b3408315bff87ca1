// The pair table: every German interface text with its English form. Rows with "#" stand for
// texts with numbers; the English text carries its "#" in the order the numbers go back in.
// Rows with "{}" stand for texts around one free part (a path, a name), kept as it is.

#include "ui/Translation.h"

namespace vrn
{

// The table is built once, on the first call, as a function-local static and returned by
// reference, so all callers share one vector. Each row holds pointers to string literals, which
// live for the whole program.
const std::vector<TranslationPair>& translationPairs()
{
    // Each German text here must be the same literal the source passes to tr, character for
    // character, including dashes and trailing blanks. Example: the status line "Mikrofon getrennt
    // – warte auf Wiederverbindung" appears both here and in updateStatus. Rows ending in ": " are
    // prefixes; the text after them is translated on its own. In "#" rows the English keeps the
    // same count of "#", e.g. four in the compressor row. German texts must not repeat, but two
    // rows may share an English form, as "Mikrofon stumm" and "Mikrofon stumm geschaltet" do.
    static const std::vector<TranslationPair> pairs = {
        // General
        {"Fehler: ", "Error: "},
        {"Abgebrochen.", "Cancelled."},
        {"Stark", "Strong"},
        {"Dashboard", "Dashboard"},
        {"Equalizer", "Equalizer"},
        {"Presets", "Presets"},
        {"Band 1", "Band 1"},
        {"Gate # dB", "Gate # dB"},
        {"Hochpass # Hz", "High-pass # Hz"},
        {"Kompressor #:# ab # dB", "Compressor #:# from # dB"},
        {"Grundrauschen # dBFS, Sprache # dBFS, Rauschabstand # dB.",
         "Background noise # dBFS, voice # dBFS, signal-to-noise ratio # dB."},

        // Audio devices
        {"Gerät konnte nicht geöffnet werden.", "Device could not be opened."},
        {"Eingang reagiert nicht – Gerät wird neu geöffnet.", "Input not responding – reopening device."},
        {"Latenz Mithören: ca. # ms (berechnet aus Treiberangaben + gemessener Pufferfüllung)",
         "Monitoring latency: approx. # ms (calculated from driver data + measured buffer fill)"},
        {"Kein PipeWire-Server erreichbar.", "No PipeWire server reachable."},
        {"PipeWire-Stream konnte nicht angelegt werden.", "PipeWire stream could not be created."},
        {"PipeWire-Stream konnte nicht verbunden werden.", "PipeWire stream could not be connected."},
        {"Das virtuelle Kabel konnte nicht angelegt werden.", "The virtual cable could not be created."},
        {"Die Kabel-Einstellung konnte nicht geschrieben werden: ", "The cable setting could not be written: "},
        {"Soundserver wieder da – Mithören wird neu geöffnet: ", "Sound server back – reopening monitoring: "},
        {"Kein VB-CABLE gefunden. Bitte zuerst installieren und den PC neu starten.",
         "No VB-CABLE found. Please install it first and restart your PC."},

        // Factory presets
        {"Klar, ausgewogen und natürlich.", "Clear, balanced and natural."},
        {"Voll, warm, kräftig und radiotauglich.", "Full, warm, powerful and radio-ready."},
        {"Konstante Lautstärke und hohe Verständlichkeit.", "Consistent volume and high intelligibility."},
        {"Deutlich, direkt, ohne starke Nebengeräusche.", "Clear, direct, without strong background noise."},
        {"Präsente Stimme für Livestreams.", "Present voice for livestreams."},
        {"Mehr Wärme und Körper.", "More warmth and body."},
        {"Besonders deutliche Artikulation.", "Especially clear articulation."},
        {"Verdichteter Broadcast-Sound.", "Dense broadcast sound."},
        {"Natürlich, sauber und professionell.", "Natural, clean and professional."},
        {"Stärkere Geräuschreduzierung für laute Umgebungen.", "Stronger noise reduction for loud environments."},
        {"Sanfte, wenig aggressive Dynamikbearbeitung.", "Gentle, non-aggressive dynamics processing."},
        {"Ausgangspunkt für dein eigenes Profil.", "Starting point for your own profile."},

        // Presets, calibration, share codes
        {"Bitte einen Namen eingeben.", "Please enter a name."},
        {"Werkspresets können nicht überschrieben werden – bitte einen anderen Namen wählen.",
         "Factory presets cannot be overwritten – please choose a different name."},
        {"Speichern fehlgeschlagen: ", "Saving failed: "},
        {"Export fehlgeschlagen.", "Export failed."},
        {"Keine gültige Varanel-Pro-Presetdatei.", "Not a valid Varanel Pro preset file."},
        {"Import fehlgeschlagen.", "Import failed."},
        {"Kalibriert", "Calibrated"},
        {"Das ist kein Varanel-Pro-Code. Er beginnt immer mit \"VRN1-\".",
         "This is not a Varanel Pro code. It always starts with \"VRN1-\"."},
        {"Der Code ist unvollständig oder beschädigt. Bitte komplett kopieren.",
         "The code is incomplete or damaged. Please copy all of it."},
        {"Geteiltes Preset", "Shared preset"},
        {" (geteilt)", " (shared)"},
        {"Preset konnte nicht gespeichert werden.", "The preset could not be saved."},

        // Backup and restore
        {"Sicherung", "Backup"},
        {"Sicherung erstellen ...", "Create backup ..."},
        {"Sicherung wiederherstellen ...", "Restore backup ..."},
        {"Sicherung speichern", "Save backup"},
        {"Sicherung gespeichert.", "Backup saved."},
        {"Sicherung wiederherstellen", "Restore backup"},
        {"Sicherung fehlgeschlagen.", "Backup failed."},
        {"Keine gültige Sicherungsdatei.", "Not a valid backup file."},
        {"Wiederhergestellt. Bitte Varanel Pro neu starten.", "Restored. Please restart Varanel Pro."},
        {"Wiederherstellung fehlgeschlagen.", "Restore failed."},

        // Settings file
        {"Die Einstellungen waren beschädigt und wurden unter {} gesichert.",
         "The settings were damaged and have been saved as {}."},

        // Parameter files
        {"Die Parameter sind kein JSON-Objekt.", "The parameters are not a JSON object."},
        {"Der Parameter \"{}\" ist keine Zahl.", "The parameter \"{}\" is not a number."},
        {"Die Parameter sind kein gültiges JSON: ", "The parameters are not valid JSON: "},

        // Application, window and tray
        {"Varanel Pro läuft weiter", "Varanel Pro keeps running"},
        {"Deine Stimme wird im Hintergrund weiter verarbeitet. Über das Symbol im Infobereich der Taskleiste "
         "öffnest du das Fenster wieder oder beendest das Programm.",
         "Your voice keeps being processed in the background. Use the icon in the taskbar notification area to "
         "reopen the window or quit the program."},
        {"Varanel Pro – Verarbeitung aktiv", "Varanel Pro – processing active"},
        {"Fenster öffnen", "Open window"},
        {"Mikrofon stumm", "Microphone muted"},
        {"Mithören", "Monitoring"},
        {"An virtuelles Mikrofon senden", "Send to virtual microphone"},
        {"Preset", "Preset"},
        {"Beenden", "Quit"},
        {"Update erfolgreich installiert – Version ", "Update installed successfully – version "},
        {"Das Update konnte nicht installiert werden. Die bisherige Version läuft weiter.",
         "The update could not be installed. The previous version keeps running."},

        // Main component: header, modes, navigation, status
        {"Virtuelles Tonstudio", "Virtual recording studio"},
        {"Update verfügbar", "Update available"},
        {"Update installieren", "Install update"},
        {"Stumm", "Mute"},
        {"Mikrofon stummschalten (Strg+M)", "Mute microphone (Ctrl+M)"},
        {"Einfach", "Simple"},
        {"Erweitert", "Advanced"},
        {"Studio", "Studio"},
        {"Mikrofon & Geräte", "Microphone & devices"},
        {"Auto-Kalibrierung", "Auto-calibration"},
        {"Kompressor & Dynamik", "Compressor & dynamics"},
        {"Rauschen & Klang", "Noise & tone"},
        {"Aufnahme & Vergleich", "Recording & compare"},
        {"Virtuelles Mikrofon", "Virtual microphone"},
        {"virtuelles Mikrofon", "virtual microphone"},
        {"Signalweg", "Signal chain"},
        {"Einstellungen", "Settings"},
        {"Konto", "Account"},
        {"virtuelles Mikrofon nicht verbunden", "virtual microphone not connected"},
        {"Mikrofon stumm geschaltet", "Microphone muted"},
        {"Mikrofon getrennt – warte auf Wiederverbindung", "Microphone disconnected – waiting to reconnect"},
        {"Kein Mikrofon aktiv", "No microphone active"},
        {"Modus", "Mode"},
    };
    // The same vector is returned on every call; the rows are never changed after construction.
    return pairs;
}

}  // namespace vrn
