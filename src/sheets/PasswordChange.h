#pragma once

#include <QString>

#include "common/Secret.h"

namespace quorvel {

struct AppContext;

namespace sheets {

// What the password window is told after it asked for the change.
enum class PasswordChange {
    Changed,
    NoBook,           // no book is open
    WrongPassword,    // the current password does not open the book
    Mismatch,         // the new password was typed differently twice
    Failed,           // the book could not be rewritten; it keeps its old password
    ChangedNotOpened, // the book has the new password but did not open again
    Busy,             // another program held the book for the whole busy timeout; nothing changed
};

// "修改密码": the open book gets the new password. The book is rewritten with the new key
// beside itself, checked and renamed over the old file, so that a failure or a crash at any
// point leaves it with exactly one of the two passwords; it is opened again with whichever it
// has. The book's exclusive lock is held from before it is read until the new file is in place,
// so no other program's commit is lost; another program's connection opened before finds the
// book replaced. A password remembered for the book follows. Copies made before (backups) keep the old one.
PasswordChange changePassword(AppContext &ctx, const Secret &current, const Secret &newPassword,
                              const Secret &newPasswordAgain);

// The message for an outcome; empty for Changed.
QString passwordChangeMessage(PasswordChange outcome);

} // namespace sheets
} // namespace quorvel
