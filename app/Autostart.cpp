/*
 * Manages the desktop autostart entry. It builds the entry's path under the user config folder and
 * composes a desktop entry whose Exec line runs the given executable with --minimized. It then
 * writes that entry atomically, or deletes it. It also reads the entry back to tell whether the
 * desktop has switched it off. setEnabled and isEnabled take the entry file as a parameter, so
 * they work on any path; entryFile() is only their default.
 */
#include "app/Autostart.h"

#include "state/AppPaths.h"
#include "state/TextFile.h"

namespace vrn::autostart
{

juce::File entryFile()
{
    return userConfigFolder()
        .getChildFile("autostart")
        .getChildFile("varanel-pro.desktop");
}

juce::File runningExecutable()
{
    return juce::File::getSpecialLocation(juce::File::hostApplicationPath);
}

juce::String execValue(const juce::File& executable)
{
    juce::String quoted;
    // Characters are copied one at a time, and a backslash goes before each of the four characters
    // that are special inside the entry's double quotes.
    for (const auto c : executable.getFullPathName())
    {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted << '\\';
        quoted << juce::String::charToString(c);
    }
    // The order matters: doubling runs after the quoting step, so the backslashes just added are
    // doubled too. For example, /opt/a$b becomes /opt/a\$b and then /opt/a\\$b, and /x%y becomes
    // /x%%y.
    const auto escaped = quoted.replace("\\", "\\\\").replace("%", "%%");
    return "\"" + escaped + "\" --minimized";
}

bool setEnabled(bool on, const juce::File& executable, const juce::File& entry)
{
    // Switching off an entry that does not exist counts as success.
    if (!on)
        return !entry.exists() || entry.deleteFile();
    const auto path = executable.getFullPathName();
    // The Exec value must stay on one line, because a CR or LF would end the key and start a new
    // line of the file.
    if (path.containsAnyOf("\r\n"))
        return false;
    if (!entry.getParentDirectory().createDirectory())
        return false;
    // The literal is UTF-8 (the German comment): read as such, not as Latin-1.
    const juce::String text = juce::String::fromUTF8("[Desktop Entry]\n"
                                                     "Type=Application\n"
                                                     "Name=Varanel Pro\n"
                                                     "Comment=Voice processor for the virtual microphone\n"
                                                     "Comment[de]=Sprachprozessor für das virtuelle Mikrofon\n"
                                                     "Exec=")
                              + execValue(executable) + "\n"
                              "Icon=varanel-pro\n"
                              "Terminal=false\n"
                              "X-GNOME-Autostart-enabled=true\n";
    return writeTextFileAtomically(entry, text, false);
}

bool isEnabled(const juce::File& entry)
{
    if (!entry.existsAsFile())
        return false;
    juce::StringArray lines;
    entry.readLines(lines);
    for (const auto& line : lines)
    {
        // Blanks, tabs and CR are removed anywhere in the line, and case is ignored. So "Hidden =
        // TRUE" and a CRLF line still switch the entry off.
        const auto trimmed = line.removeCharacters(" \t\r");
        if (trimmed.equalsIgnoreCase("Hidden=true") || trimmed.equalsIgnoreCase("X-GNOME-Autostart-enabled=false"))
            return false;
    }
    // A file that exists but has neither key, even an empty one, counts as enabled.
    return true;
}

}  // namespace vrn::autostart
