#pragma once

// The eight smart controls: positions 0 .. 100 (50 neutral) in the base record's macros
// group, each moving several stages at once. applyMacros derives the record the chain runs;
// the base record never holds the controls' effect, so returning a control to 50 restores it.

#include "dsp/ChainParams.h"

#include <array>

namespace vrn
{

struct SmartControl
{
    float MacroParams::*position;
    const char* key;      // parameter key of its position
    const char* label;    // interface text, UTF-8 (German; translated when shown)
    const char* tooltip;  // UTF-8
};

inline constexpr int numSmartControls = 8;

// The controls in the order of the macros group and of the dashboard.
const std::array<SmartControl, numSmartControls>& smartControls();

using MacroPositions = std::array<float, numSmartControls>;

// The positions stored in a record's macros group, in control order.
MacroPositions macroPositions(const ChainParams& params);

// The effective record: base with the positions written into its macros group and their
// effect applied, then sanitised. Pure.
ChainParams applyMacros(const ChainParams& base, const MacroPositions& positions);

}  // namespace vrn
