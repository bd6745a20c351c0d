#include "app/AppContext.h"

#include "app/AppState.h"
#include "app/IniFile.h"

namespace quorvel {

IniFile AppContext::ini() const
{
    return IniFile(state.iniPath);
}

} // namespace quorvel
