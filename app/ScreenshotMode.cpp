/*
 * Sets theme and language from the command line, then draws an off-screen main component page by
 * page while the demo feed runs, and writes each page as a PNG. Order matters: the theme comes
 * before the palette, and the palette before the look-and-feel colours. The component lives in its
 * own scope, so it is gone before "uiMode" is restored.
 */
#include "app/ScreenshotMode.h"

#include "ui/MainComponent.h"
#include "translation/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

namespace vrn
{
namespace
{

bool writePng(const juce::Image& image, const juce::File& file)
{
    // juce::FileOutputStream appends to an existing file, so an old picture is removed first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk())
        return false;
    juce::PNGImageFormat png;
    if (!png.writeImageToStream(image, out))
        return false;
    // Flushes before reading the status, so that errors in buffered data are counted.
    out.flush();
    return out.getStatus().wasOk();
}

// Always false, so callers can return it or assign it to ok.
bool fail(const juce::File& path)
{
    juce::Logger::writeToLog("Screenshot fehlgeschlagen: " + path.getFullPathName());
    return false;
}

}  // namespace

bool runScreenshotMode(const CommandLine& commandLine, AppState& state, ui::VaranelLookAndFeel& lookAndFeel)
{
    state.setTheme(commandLine.darkTheme() ? "dark" : "light");
    setLanguage(commandLine.english() ? "en" : "de");
    ui::setPaletteFromSettings(state.getTheme(), state.getAccentColour());
    lookAndFeel.applyColours();

    const auto folder = commandLine.screenshotFolder(juce::File::getCurrentWorkingDirectory());
    if (!folder.has_value())
        return fail(juce::File::getCurrentWorkingDirectory());
    if (!folder->createDirectory() || !folder->isDirectory())
        return fail(*folder);

    const int savedMode = state.getUiMode();
    state.setUiMode(2);
    bool ok = true;
    {
        ui::MainComponent component(state);
        // 1320 x 860 drawn at scale 2.0 gives 2640 x 1720 pixels.
        component.setSize(1320, 860);
        // 4.0 of demo feed before the first page, then 12 steps of 0.05 (0.6 in all) per page,
        // with a refresh after each step.
        state.getEngine().runDemoFeed(4.0);
        for (int index = 0; index < ui::pageCount; ++index)
        {
            component.showPage(index);
            // Lays out the newly shown page at the unchanged size before it is drawn.
            component.resized();
            for (int step = 0; step < 12; ++step)
            {
                state.getEngine().runDemoFeed(0.05);
                component.refresh(step == 0, true);
            }
            const auto file = folder->getChildFile(juce::String(ui::pageTable[static_cast<size_t>(index)].screenshotId) + ".png");
            const auto image = component.createComponentSnapshot(component.getLocalBounds(), true, 2.0f);
            if (!writePng(image, file))
                ok = fail(file);
        }
    }
    state.setUiMode(savedMode);
    return ok;
}

}  // namespace vrn
