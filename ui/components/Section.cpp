/*
 * A card with a title, an optional description and an optional "Aktiv" toggle. It lays out its
 * controls in rows that wrap at its width, with an optional chart above them and an optional side
 * component at the right. Controls, chart and side are held by reference or pointer, not owned.
 * heightFor predicts the height the layout needs at a column width. layoutColumns uses it to stack
 * sections, each into the column that currently ends highest.
 */
#include "ui/components/Section.h"

#include "translation/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/VaranelLookAndFeel.h"

namespace vrn::ui
{

namespace
{

// 40 + 38 + 12 make the 90 px that heightFor adds for the header, description and bottom margin.
constexpr int header = 40, descriptionHeight = 38, bottomMargin = 12, margin = 16;
// Control rows are 100 px apart and hold controls 94 px high, with 8 px between controls.
constexpr int rowStride = 100, rowHeight = 94, gap = 8;

}  // namespace

Section::Section(juce::String sectionTitle, juce::String sectionDescription, bool withSwitch)
    : title(std::move(sectionTitle)), description(std::move(sectionDescription))
{
    setTitle(tr(title));
    setFocusContainerType(FocusContainerType::focusContainer);
    if (withSwitch)
    {
        // The toggle is owned by the section; its accessible title pairs the section's title with
        // "Aktiv".
        toggle = std::make_unique<juce::ToggleButton>("Aktiv");
        toggle->setTitle(tr(title) + " – " + tr("Aktiv"));
        addAndMakeVisible(*toggle);
    }
}

void Section::setHeading(juce::String text)
{
    // An unchanged heading returns early, without a repaint.
    if (text == title)
        return;
    title = std::move(text);
    setTitle(tr(title));
    repaint();
}

void Section::addControl(juce::Component& control, int width)
{
    // Controls are laid out in the order they are added, row by row.
    controls.push_back({&control, width});
    addAndMakeVisible(control);
}

void Section::setChart(juce::Component* component, int desiredHeight)
{
    chart = component;
    chartHeight = desiredHeight;
    if (chart != nullptr)
        addAndMakeVisible(*chart);
}

void Section::setSide(juce::Component* component, int desiredWidth)
{
    side = component;
    sideWidth = desiredWidth;
    if (side != nullptr)
        addAndMakeVisible(*side);
}

juce::Rectangle<int> Section::innerArea() const
{
    const int h = getHeight();
    // The header, then the description if there is one, then the bottom margin are each clipped to
    // what remains; e.g. a height of 300 with a description gives an area from y 78 that is 210 px
    // high.
    int y = std::min(h, header);
    int rest = h - y;
    if (description.isNotEmpty())
    {
        const int d = std::min(rest, descriptionHeight);
        y += d;
        rest -= d;
    }
    rest -= std::min(rest, bottomMargin);
    return {margin, y, std::max(0, getWidth() - 2 * margin), rest};
}

int Section::heightFor(int columnWidth) const
{
    // The wrap width excludes both margins and, with a side component, its width plus 12 px. It is
    // never below 100.
    const int wrapAt = std::max(100, columnWidth - 2 * margin - (side != nullptr ? sideWidth + 12 : 0));
    int rows = 0, rowWidth = 0;
    for (const auto& control : controls)
    {
        const int w = control.width + gap;
        // A row starts for the first control, or when the next control would overflow a row that
        // already holds one. A control wider than the row therefore still gets a row of its own.
        if (rows == 0 || (rowWidth > 0 && rowWidth + w > wrapAt))
        {
            ++rows;
            rowWidth = 0;
        }
        rowWidth += w;
    }
    int rowsHeight = rowStride * rows;
    // With a side component, the rows take at least 120 px; one row (100 px) becomes 120.
    if (side != nullptr && rowsHeight < 117)
        rowsHeight = 120;
    // E.g. two rows, no chart and a description give 200 + 90 = 290. Without a description, the
    // description's 38 px is taken off.
    return (chart != nullptr ? chartHeight + gap : 0) + rowsHeight - (description.isEmpty() ? descriptionHeight : 0) + 90;
}

void Section::resized()
{
    if (toggle != nullptr)
        toggle->setBounds(getWidth() - 110, 10, 96, 24);

    const auto inner = innerArea();
    int y = inner.getY(), c = inner.getHeight(), f = inner.getWidth();

    if (chart != nullptr)
    {
        const int g = std::min(chartHeight, c);
        chart->setBounds(margin, y, f, g);
        // The gap after the chart shrinks to whatever height remains.
        const int step = g + std::min(c - g, gap);
        y += step;
        c -= step;
    }
    if (side != nullptr)
    {
        const int s = std::min(sideWidth, f);
        f -= s;
        // The side component is at least 100 px high, even when less height remains.
        side->setBounds(margin + f, y, s, std::max(c, 100));
    }
    int x = margin;
    for (const auto& control : controls)
    {
        // A control that would cross the right edge starts a new row 100 px lower, unless it is
        // the first in its row.
        if (x + control.width > f + margin && x > margin)
        {
            x = margin;
            y += rowStride;
        }
        control.component->setBounds(x, y, control.width, rowHeight);
        x += control.width + gap;
    }
}

void Section::paint(juce::Graphics& g)
{
    const auto& p = palette();
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    g.setColour(p.card);
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 10.0f);
    g.setColour(p.border.withMultipliedAlpha(0.7f));
    g.drawRoundedRectangle(0.5f, 0.5f, w - 1.0f, h - 1.0f, 10.0f, 1.0f);

    g.setColour(p.text);
    g.setFont(uiFont(16.0f, true));
    // The title stops 160 px short of the right edge, where the toggle sits.
    g.drawText(tr(title), juce::Rectangle<int>(margin, 10, getWidth() - 160, 22), juce::Justification::centredLeft, true);
    if (description.isNotEmpty())
    {
        g.setColour(p.textDim);
        g.setFont(uiFont(13.0f));
        g.drawFittedText(tr(description), juce::Rectangle<int>(margin, 36, getWidth() - 2 * margin, 34),
                         juce::Justification::topLeft, 2, 1.0f);
    }
}

int layoutColumns(const std::vector<Section*>& sections, int width, int startY, int columns)
{
    // With 0 or fewer columns requested, widths below 1151 px get one column and wider ones get
    // two.
    if (columns <= 0)
        columns = width < 1151 ? 1 : 2;
    // E.g. a width of 1200 in two columns gives (1200 − 32 − 24) / 2 = 572 px columns at x 20 and
    // 608.
    const int columnWidth = (width - 16 * columns - 24) / columns;
    std::vector<int> bottoms(static_cast<size_t>(columns), startY);
    for (auto* section : sections)
    {
        // Each section goes to the column with the smallest bottom, and to the leftmost one on a
        // tie.
        const auto column = static_cast<int>(std::min_element(bottoms.begin(), bottoms.end()) - bottoms.begin());
        auto& bottom = bottoms[static_cast<size_t>(column)];
        const int height = section->heightFor(columnWidth);
        section->setBounds(20 + column * (columnWidth + 16), bottom, columnWidth, height);
        bottom += height + 16;
    }
    // Returns the lowest bottom, which includes the 16 px gap after that column's last section.
    return *std::max_element(bottoms.begin(), bottoms.end());
}

}  // namespace vrn::ui
