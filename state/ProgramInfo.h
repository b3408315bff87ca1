#pragma once

// The program's name and version, as the window, the log and the settings page show them.

namespace vrn
{

inline constexpr const char* programName = "Varanel Pro";
inline constexpr const char* programVersion = "1.1.2";

}  // namespace vrn
