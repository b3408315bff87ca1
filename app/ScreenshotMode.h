#pragma once

// Screenshot mode: every page of the main component drawn off screen with the demo voice running
// through the chain, written as PNG files (2640 x 1720 each) into one folder. No window, no tray,
// no real device. Message thread.

#include "app/CommandLine.h"
#include "state/AppState.h"

namespace vrn::ui
{
class VaranelLookAndFeel;
}

namespace vrn
{

// Returns false (and logs "Screenshot fehlgeschlagen: " + path) when the folder or a picture
// could not be written. The user's "uiMode" is left as it was, also after a failure.
bool runScreenshotMode(const CommandLine& commandLine, AppState& state, ui::VaranelLookAndFeel& lookAndFeel);

}  // namespace vrn
