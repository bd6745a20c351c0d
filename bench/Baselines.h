#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace quorvel::bench {

// The same work as the program's, done with the plain SQLCipher C API on a connection of its
// own: statements prepared once, values bound, every column read as the engine's text.
class PlainConnection
{
public:
    PlainConnection() = default;
    ~PlainConnection();
    PlainConnection(const PlainConnection &) = delete;
    PlainConnection &operator=(const PlainConnection &) = delete;

    // Keyed, with the program's journal and sync settings.
    bool open(const std::string &path, const std::string &password, std::string *error);
    void close();

    // SELECT * with the month condition (0 for none), stepped and read; the rows read.
    long long readRecords(const std::string &sheet, int month);

    // The month's sums per employee in one GROUP BY 姓名; the groups read.
    long long monthSums(const std::string &sheet, int year, int month);
    // The month's sums per employee and day, read in file order; the groups read.
    long long monthDays(const std::string &sheet, int year, int month);

    // The hours command keeps what it changes for taking the change back; so do these two, in
    // tables of the same shape as the program's (bench_history, bench_history_rows).
    // One transaction inserting each name's record of the date with the values, each new record's
    // number noted.
    bool insertDay(const std::string &sheet, const std::vector<std::string> &names, int year, int month, int day,
                   const double (&values)[5]);
    // One transaction adding the values to each name's record of the date, each record kept as it
    // was first.
    bool updateDay(const std::string &sheet, const std::vector<std::string> &names, int year, int month, int day,
                   const double (&values)[5]);

private:
    // Runs a grouping SELECT whose two parameters are the year and the month; the groups read.
    long long monthGroups(const std::string &sql, int year, int month);

    sqlite3 *m_db = nullptr;
};

// Cell texts, row by row.
using Cells = std::vector<std::vector<std::string>>;

// Writes the cells as CSV (quoted where needed) to a temporary file beside the path, flushed
// to the disk and renamed over it, as the program saves its own files.
bool writeCsv(const std::string &path, const Cells &cells);
// Reads a CSV file back into cells.
bool readCsv(const std::string &path, Cells &cells);

} // namespace quorvel::bench
