// Whether the display the environment names can be reached, tried before the window
// toolkit starts: Qt aborts the program at the first window when it cannot open its
// display, so an unreachable one is met here and the program runs without it.
#pragma once

#include <string>

namespace orv {

// True when WAYLAND_DISPLAY or DISPLAY names a display server that accepts a connection.
// `named` receives the display that was tried (for the warning).
bool DisplayReachable(std::string& named);

}  // namespace orv
