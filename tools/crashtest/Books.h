#pragma once

#include <optional>

#include <QByteArray>
#include <QDate>
#include <QString>

#include "records/AddHours.h"

namespace quorvel {

class GridModel;

// The books, tables and configuration files that the crash and fault drivers write over.
namespace reliability {

inline const QString sheetName = QStringLiteral("车间");
inline const QString password = QStringLiteral("pw");
inline const QString newPassword = QStringLiteral("new-pw");
inline constexpr int employees = 1000;
// The day the insert paths add (no records yet) and the first day of the book's records, which
// the update paths add to.
inline const QDate insertDay{2026, 7, 1};
inline const QDate firstDay{2026, 6, 1};
// The name of the records of the book that a restore brings back.
inline const QString restoredMarker = QStringLiteral("还原标记");

QString employeeName(int i);
QString bookIn(const QString &dir);
// SHA-256 of a file; empty when it cannot be read.
QByteArray fileHash(const QString &path);

// A book of `days` days of records for every employee from firstDay on, or (restoredCopy) of
// one day of records named restoredMarker.
bool makeBook(const QString &path, const QString &key, int days, bool restoredCopy = false);
// A copy of a book in the encryption settings of the versions built on SQLCipher 3.
bool makeOldFormatBook(const QString &source, const QString &path);
// "添加工时" for every employee on the day: 2 regular hours, nothing else.
records::AddHoursRequest hoursRequest(const QDate &day);
void fillTable(GridModel &grid, int rows);
// A kqbpz.ini large enough to be cut in the middle of its write.
QByteArray largeIni();

// Opens a book with the password as the program does at its next start (so that a journal left
// behind is rolled back), runs integrity_check (false in *sound when it fails), then the
// query's one number; nothing when the book does not open or the query fails.
std::optional<double> bookNumber(const QString &path, const QString &key, const QString &sql, bool *sound);

} // namespace reliability
} // namespace quorvel
