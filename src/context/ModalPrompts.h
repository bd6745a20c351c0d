#pragma once

namespace quorvel {

struct AppState;

// The modal windows that hand back a result through AppState. The program shows the real
// windows; tests answer with scripted values.
class ModalPrompts
{
public:
    virtual ~ModalPrompts() = default;

    // The password prompt ("管理员登录"): sets enteredPassword and loginCancelled, and
    // remembers or forgets the password for dbPath.
    virtual void askPassword(AppState &state) = 0;

    // The new-sheet window ("新建考勤表"): sets newSheetName ("" when cancelled),
    // newSheetPassword and newSheetDbPath.
    virtual void askNewSheet(AppState &state) = 0;
};

} // namespace quorvel
