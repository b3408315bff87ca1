#pragma once

// The equaliser page's undo history: whole equaliser settings, at most 100, and the position of
// the one in force. A snapshot equal to the current one is not recorded again.

#include "dsp/ChainParams.h"

#include <deque>
#include <optional>

namespace vrn::ui
{

class EqUndoHistory
{
public:
    static constexpr size_t limit = 100;

    // Records the settings unless they equal the current snapshot; drops what could be redone.
    // True when a snapshot was recorded.
    bool push(const EqParams& eq)
    {
        if (position >= 0 && snapshots[static_cast<size_t>(position)] == eq)
            return false;
        snapshots.resize(static_cast<size_t>(position + 1));
        snapshots.push_back(eq);
        if (snapshots.size() > limit)
            snapshots.pop_front();
        position = static_cast<int>(snapshots.size()) - 1;
        return true;
    }

    bool canUndo() const { return position > 0; }
    bool canRedo() const { return position + 1 < static_cast<int>(snapshots.size()); }

    std::optional<EqParams> undo()
    {
        if (!canUndo())
            return std::nullopt;
        return snapshots[static_cast<size_t>(--position)];
    }

    std::optional<EqParams> redo()
    {
        if (!canRedo())
            return std::nullopt;
        return snapshots[static_cast<size_t>(++position)];
    }

    size_t size() const { return snapshots.size(); }

private:
    std::deque<EqParams> snapshots;
    int position = -1;
};

}  // namespace vrn::ui
