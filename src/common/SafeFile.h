#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

class QFile;

// Whole-file operations that never leave a half-written target behind.
namespace quorvel::safefile {

// Writes the bytes to a temporary file beside the target and renames it over the target.
// False, with the system's words in *error, when any of it fails; the target is then as it was.
bool writeAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// A new empty file beside target (target.XXXXXX, readable by its owner only), for a writer that
// opens its file by name: the caller renames it over the target with replaceWith once it is
// whole, or removes it. Nothing, with the system's words in *error, when none can be made.
std::optional<QString> reserveBeside(const QString &target, QString *error = nullptr);

// Copies source over target through a temporary file and a rename: the old target stays
// intact until the copy is complete. The copy gets the source's permissions. Copying a file onto
// itself fails and changes nothing.
bool copyOver(const QString &source, const QString &target);

// Copies source into the file at target, replacing what it held, flushes it to the disk and gives
// it the source's permissions where the file system has them. Not atomic: for a temporary file of the caller's that is
// checked and renamed into place afterwards. False, with the system's words in *error, when any of it fails.
bool copyInto(const QString &source, const QString &target, QString *error = nullptr);

// Renames source over target (both in one folder) and makes the new name durable. False, and
// both files as they were, when the rename fails (the system's words in *reason).
bool replaceWith(const QString &source, const QString &target, QString *reason = nullptr);

// The rest of an open file, read in chunks, so that the buffer grows with what is read and a
// device without end (a pipe, /dev/zero) stops at the limit. Nothing when the file holds more
// than maxBytes or a read fails.
std::optional<QByteArray> readAtMost(QFile &file, qint64 maxBytes);

// Flushes the folder holding path to the disk, so that a rename or a new name in it survives a
// power cut; logs a failure (the rename itself has happened either way).
void syncFolderOf(const QString &path);

// Removes what an interrupted save of this program leaves in a folder: temporary books and backups
// (book.mdb.XXXXXX.tmp and its journal, BFqd.bak.XXXXXX.tmp) and the temporaries of the book, the backups and the
// configuration (name.XXXXXX), once unchanged for the given number of seconds, so that another
// running copy's are spared.
// Returns how many were removed.
int removeLeftovers(const QString &folder, qint64 unchangedSeconds);

// Why a file could not be written at path, in the words the user is shown, as far as the folder
// and the disk tell: "文件夹不存在", "没有写入权限", "磁盘已满", "文件正被其他程序使用或无法写入".
// The system's own words go to the log.
QString writeFailureText(const QString &path);

// True when both paths name the same existing file (after links and relative parts).
bool sameFile(const QString &a, const QString &b);

} // namespace quorvel::safefile
