#pragma once

#include <optional>
#include <string>

#include <QString>

#include "Report.h"

namespace quorvel::bench {

// The command line's CSV of a whole sheet: `quorvel records ... > file` as a process, against
// the sqlcipher shell running the same SELECT with the same key into a file, in turns. Round 0
// fills the caches and is not counted. The table row with the medians, or nothing (and the
// reason) when a run failed or printed the wrong number of rows.
std::optional<Row> recordsCsvFigure(const QString &dbPath, const QString &sheet, const QString &password,
                                    int repetitions, std::string *error);

} // namespace quorvel::bench
