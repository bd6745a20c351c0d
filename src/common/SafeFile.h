#pragma once

#include <QByteArray>
#include <QString>

// Whole-file operations that never leave a half-written target behind.
namespace quorvel::safefile {

// Writes the bytes to a temporary file beside the target and renames it over the target.
bool writeAtomically(const QString &path, const QByteArray &bytes);

// Copies source over target through a temporary file and a rename: the old target stays
// intact until the copy is complete. The copy gets the source's permissions. Copying a file onto
// itself fails and changes nothing.
bool copyOver(const QString &source, const QString &target);

// True when both paths name the same existing file (after links and relative parts).
bool sameFile(const QString &a, const QString &b);

} // namespace quorvel::safefile
