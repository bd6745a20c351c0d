#include "context/AppContext.h"

#include "context/AppState.h"
#include "config/IniFile.h"

namespace quorvel {

IniFile AppContext::ini() const
{
    return IniFile(state.iniPath);
}

} // namespace quorvel
