#pragma once

namespace quorvel::platform {

// False when a window could not be shown: on Linux and other X11/Wayland systems no DISPLAY nor
// WAYLAND_DISPLAY and no Qt platform chosen by QT_QPA_PLATFORM.
bool hasGraphicalSession();

} // namespace quorvel::platform
