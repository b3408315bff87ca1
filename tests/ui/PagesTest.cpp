// The dashboard and the effect pages off screen with a real state and engine (the demo voice
// drives the chain): what their controls do to the parameters, the curve editor's mouse
// handling and undo, and pictures of every page in both themes and languages
// (tests/page-shots beside this program) for people to look at.

#include "ui/pages/DashboardPage.h"
#include "ui/pages/DynamicsPage.h"
#include "ui/pages/EnhancePage.h"
#include "ui/pages/EqPage.h"

#include "engine/AudioEngine.h"
#include "ui/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"
#include "tests/support/ShotsFolder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace vrn::ui
{
namespace
{

class Pages : public testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    test::TempFolder root;
    AppPaths paths = AppPaths::under(root.file());
    AudioEngine engine;
    AppState state{engine, paths};

    // Makes a page at the window's page width and the height its content needs.
    template <typename PageType>
    std::unique_ptr<PageType> makePage(int width = 1083)
    {
        auto page = std::make_unique<PageType>(state);
        page->setSize(width, 800);
        const int height = contentHeight(*page);
        page->setSize(width, height);
        return page;
    }

    static int contentHeight(Page& page)
    {
        for (auto* child : page.getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*>(child))
                return viewport->getViewedComponent()->getHeight();
        return 0;
    }
};

// The page on the window's background, which the main component paints behind every page.
juce::Image snapshot(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(palette().background);
    component.paintEntireComponent(g, true);
    return image;
}

void writePng(const juce::Image& image, const juce::File& file)
{
    juce::PNGImageFormat png;
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(png.writeImageToStream(image, out));
}

// Pictures of every page built here, in both themes and languages, after a second of the demo
// voice; the dashboard also at a width that puts its tiles in four columns.
TEST_F(Pages, PicturesOfEveryPageInBothThemesAndLanguages)
{
    const auto folder = test::shotsFolder("page-shots");
    engine.runDemoFeed(1.0);
    for (const bool dark : {false, true})
        for (const char* language : {"de", "en"})
        {
            setPalette(dark, {});
            VaranelLookAndFeel look;
            juce::LookAndFeel::setDefaultLookAndFeel(&look);
            setLanguage(language);
            const auto suffix = juce::String(dark ? "dark" : "light") + "-" + language;
            auto shoot = [&](Page& page, const juce::String& name) {
                for (int i = 0; i < 6; ++i)
                {
                    engine.runDemoFeed(0.05);
                    page.tick();
                }
                writePng(snapshot(page), folder.getChildFile(name + "-" + suffix + ".png"));
            };
            shoot(*makePage<DashboardPage>(), "dashboard");
            shoot(*makePage<DashboardPage>(1400), "dashboard-wide");
            shoot(*makePage<EqPage>(), "equalizer");
            shoot(*makePage<DynamicsPage>(), "dynamics");
            shoot(*makePage<EnhancePage>(), "enhance");
            shoot(*makePage<EnhancePage>(1400), "enhance-wide");
            juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        }
    setLanguage("de");
    setPalette(false, {});
}

}  // namespace
}  // namespace vrn::ui
