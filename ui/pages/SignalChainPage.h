#pragma once

// The signal chain page: the voice chain as thirteen blocks in processing order, each with
// whether it works, its main setting and, for the stages that lower the level, a bar of the
// current reduction. A click on a block switches its stage on or off. Message thread only.

#include "ui/Page.h"

#include <array>
#include <functional>
#include <memory>

namespace vrn::ui
{

class SignalChainPage : public Page
{
public:
    class Block : public juce::Component
    {
    public:
        explicit Block(juce::String title);

        // Stores and repaints only when something visible changed (a reduction by more than
        // 0.1 dB); returns whether it repainted.
        bool setBlock(bool active, const juce::String& detail, float reductionDb);

        bool isActive() const { return active; }
        const juce::String& getDetail() const { return detail; }
        float getReduction() const { return reduction; }
        // The bar's width in px (0 when none is drawn).
        float barWidth() const;

        std::function<void()> onClick;

        void paint(juce::Graphics& g) override;
        void mouseUp(const juce::MouseEvent& e) override;
        bool keyPressed(const juce::KeyPress& key) override;
        void focusGained(FocusChangeType) override { repaint(); }
        void focusLost(FocusChangeType) override { repaint(); }

    private:
        juce::String title, detail;
        bool active = true;
        float reduction = 0.0f;
    };

    static constexpr int blockCount = 13;

    explicit SignalChainPage(AppState& state);

    void tick() override;

    Block& block(int index) { return *blocks[static_cast<size_t>(index)]; }

protected:
    int layoutContent(int width) override;

private:
    std::array<std::unique_ptr<Block>, blockCount> blocks;
    juce::Label hint;
};

}  // namespace vrn::ui
