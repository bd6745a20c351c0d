/*
 * Makes a new IniFile for state.iniPath on each call.
 */
#include "context/AppContext.h"

#include "config/IniFile.h"
#include "context/AppState.h"

namespace quorvel {

IniFile AppContext::ini() const
{
    return IniFile(state.iniPath);
}

} // namespace quorvel
