/*
 * Shows two tracks as stacked lanes of precomputed min/max columns, with selection shading and a
 * playhead on top. setTracks rebuilds both envelopes and resets the playhead, anchor and selection
 * to 0. mouseDown sets the anchor, clears the selection and reports the position through onSeek,
 * and mouseDrag then stretches the selection between the anchor and the pointer. Every position is
 * a fraction 0…1 of the inner width, which starts 8 px in from each side.
 */
#include "ui/components/WaveformView.h"

#include "translation/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

#include <cmath>

namespace vrn::ui
{

WaveformView::Envelope WaveformView::makeEnvelope(const std::vector<float>& samples)
{
    Envelope envelope{};
    // long long keeps i * n from overflowing for long tracks, since i reaches 1199.
    const auto n = static_cast<long long>(samples.size());
    if (n == 0)
        return envelope;
    for (long long i = 0; i < columns; ++i)
    {
        // Every column covers at least one sample: a short track repeats its samples.
        const long long from = i * n / columns;
        // Example: with 3 samples, columns 0…399 all get from 0 and to 1, so sample 0 fills the
        // first 400 columns. With 2400 samples, each column covers two.
        const long long to = std::max((i + 1) * n / columns, from + 1);
        // Both bounds start at 0, so every column spans the zero line. A column of only positive
        // samples still gets a minimum of 0.
        float lo = 0.0f, hi = 0.0f;
        for (long long k = from; k < to && k < n; ++k)
        {
            lo = std::min(lo, samples[static_cast<size_t>(k)]);
            hi = std::max(hi, samples[static_cast<size_t>(k)]);
        }
        envelope[static_cast<size_t>(i)] = {lo, hi};
    }
    return envelope;
}

// Each envelope is 1200 pairs of floats held on the heap. setTracks overwrites them in place.
WaveformView::WaveformView() : envelopeA(std::make_unique<Envelope>()), envelopeB(std::make_unique<Envelope>())
{
    setTitle(tr("Aufnahme"));
}

void WaveformView::setTracks(const std::vector<float>& a, const std::vector<float>& b)
{
    *envelopeA = makeEnvelope(a);
    *envelopeB = makeEnvelope(b);
    playhead = anchor = selStart = selEnd = 0.0f;
    repaint();
}

void WaveformView::setPlayhead(float fraction)
{
    playhead = fraction;
    repaint();
}

void WaveformView::setHighlightedTrack(int index)
{
    highlighted = index;
    repaint();
}

float WaveformView::fractionAt(int x) const
{
    const int inner = std::max(0, getWidth() - 16);
    // Width 216 gives an inner span of 200: x 108 maps to 0.5, anything left of 8 maps to 0, and
    // anything right of 208 maps to 1.
    return inner > 0 ? std::clamp(static_cast<float>(x - 8) / static_cast<float>(inner), 0.0f, 1.0f) : 0.0f;
}

void WaveformView::mouseDown(const juce::MouseEvent& e)
{
    if (getWidth() <= 16)
        return;  // no track to point at
    anchor = fractionAt(e.x);
    // A click drops any earlier selection; a drag then rebuilds one from this anchor.
    selStart = selEnd = 0.0f;
    if (onSeek)
        onSeek(anchor);
    repaint();
}

void WaveformView::mouseDrag(const juce::MouseEvent& e)
{
    if (getWidth() <= 16)
        return;
    const float p = fractionAt(e.x);
    // Ordering the two keeps selStart ≤ selEnd whether the drag goes left or right of the anchor.
    selStart = std::min(p, anchor);
    selEnd = std::max(p, anchor);
    repaint();
}

void WaveformView::paintLane(juce::Graphics& g, const Envelope& envelope, juce::Rectangle<float> lane, juce::Colour colour,
                             const juce::String& label) const
{
    const auto& p = palette();
    const float mid = lane.getCentreY();
    g.setColour(p.border.withAlpha(0.4f));
    g.fillRect(lane.getX(), mid, lane.getWidth(), 1.0f);
    g.setColour(colour);
    for (int i = 0; i < columns; ++i)
    {
        const auto [lo, hi] = envelope[static_cast<size_t>(i)];
        // x is floored to whole pixels. In a lane narrower than 1200 px, several columns land on
        // the same x and overlap.
        const float x = std::floor(lane.getX() + static_cast<float>(i) * lane.getWidth() / columns);
        // An amplitude of 1 reaches the lane's edge. With a lane 40 px tall, a maximum of 0.5 puts
        // the top 10 px above the middle.
        const float top = mid - lane.getHeight() * hi / 2.0f;
        // The extra pixel gives a silent column, where both values are 0, a 1 px mark.
        const float bottom = mid - lane.getHeight() * lo / 2.0f + 1.0f;
        if (bottom > top)
            g.fillRect(x, top, 1.0f, bottom - top);
    }
    g.setColour(p.textDim);
    g.setFont(uiFont(11.0f, true));
    g.drawText(label, lane.reduced(4.0f), juce::Justification::topLeft, false);
}

void WaveformView::paint(juce::Graphics& g)
{
    const auto& p = palette();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    g.setColour(p.background);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);

    const float inner = std::max(0.0f, w - 16.0f);
    const float lanes = std::max(0.0f, h - 16.0f);
    // At height 100 there are 84 px of lanes. Lane A starts at y 10 and lane B at y 52, each 38 px
    // tall, with 4 px between them.
    const float halfLanes = std::floor(lanes / 2.0f);
    paintLane(g, *envelopeA, {8.0f, 10.0f, inner, std::max(0.0f, halfLanes - 4.0f)}, highlighted == 0 ? p.accent2 : p.textFaint,
              tr("A  Original"));
    paintLane(g, *envelopeB, {8.0f, halfLanes + 10.0f, inner, std::max(0.0f, lanes - halfLanes - 4.0f)},
              highlighted == 1 ? p.accent : p.textFaint, tr("B  Bearbeitet"));

    if (selEnd != selStart)
    {
        g.setColour(p.accent.withAlpha(0.15f));
        // The selection is drawn after both lanes and spans them, so it tints the waveforms.
        g.fillRect(8.0f + selStart * inner, 8.0f, (selEnd - selStart) * inner, std::max(0.0f, h - 16.0f));
    }
    // The playhead runs from 6 px below the top to 6 px above the bottom, so it needs a height of
    // more than 12 px.
    if (h > 12.0f)
    {
        g.setColour(juce::Colours::white);
        g.fillRect(std::floor(8.0f + playhead * inner), 6.0f, 1.0f, h - 12.0f);
    }
}

}  // namespace vrn::ui
