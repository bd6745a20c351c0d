/*
 * Decides whether a window can be shown: always on Windows and macOS, elsewhere from environment
 * variables.
 */
#include "platform/Session.h"

#include <QtGlobal>

namespace quorvel::platform {

bool hasGraphicalSession()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    // A variable set to an empty value counts as unset.
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

} // namespace quorvel::platform
