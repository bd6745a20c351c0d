#include "Baselines.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include <sqlcipher/sqlite3.h>

namespace quorvel::bench {

namespace {

std::string quoted(const std::string &name)
{
    return '"' + name + '"';
}

// The program's date text: 2025年3月9日.
std::string dateText(int year, int month, int day)
{
    return std::to_string(year) + "年" + std::to_string(month) + "月" + std::to_string(day) + "日";
}

long long stepAndRead(sqlite3_stmt *statement)
{
    long long rows = 0;
    long long bytes = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < columns; ++i) {
            sqlite3_column_text(statement, i);
            bytes += sqlite3_column_bytes(statement, i);
        }
    }
    return bytes >= 0 ? rows : -1;
}

const char *const recordColumns = "\"姓名\", \"日期\", \"正班工时\", \"加班工时\", \"件数\", \"旷工天数\", "
                                  "\"迟到分钟\", \"请假天数\", \"年\", \"月\", \"日\"";

// What the program keeps for taking a change back, the plain way: a table of changes, a table of
// the rows as they were and one of the rows as the change left them, of the same shape as the
// program's, made when first needed; one change begun for the command. The change's number, or -1.
long long beginChange(sqlite3 *db, const std::string &sheet, const char *command)
{
    const std::string tables =
        "CREATE TABLE IF NOT EXISTS bench_history (id INTEGER PRIMARY KEY AUTOINCREMENT, sheet TEXT NOT NULL, "
        "command TEXT NOT NULL, changed_at TEXT NOT NULL, row_count INTEGER NOT NULL); "
        "CREATE TABLE IF NOT EXISTS bench_history_rows (change_id INTEGER NOT NULL, row_id INTEGER NOT NULL, "
        "inserted INTEGER NOT NULL, " +
        std::string(recordColumns) +
        ", PRIMARY KEY (change_id, row_id)) WITHOUT ROWID; "
        "CREATE TABLE IF NOT EXISTS bench_history_after (change_id INTEGER NOT NULL, row_id INTEGER NOT NULL, "
        "present INTEGER NOT NULL, " +
        std::string(recordColumns) + ", PRIMARY KEY (change_id, row_id)) WITHOUT ROWID";
    if (sqlite3_exec(db, tables.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return -1;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO bench_history (sheet, command, changed_at, row_count) VALUES (?, ?, "
                           "datetime('now'), 0)",
                           -1, &statement, nullptr) != SQLITE_OK)
        return -1;
    sqlite3_bind_text(statement, 1, sheet.data(), static_cast<int>(sheet.size()), SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, command, -1, SQLITE_STATIC);
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return ok ? sqlite3_last_insert_rowid(db) : -1;
}

// The change's row count and its rows as it left them, as the program notes them before it commits.
bool endChange(sqlite3 *db, const std::string &sheet, long long change)
{
    const std::string id = std::to_string(change);
    std::string afterColumns;
    for (const char *column :
         {"姓名", "日期", "正班工时", "加班工时", "件数", "旷工天数", "迟到分钟", "请假天数", "年", "月", "日"})
        afterColumns += std::string(afterColumns.empty() ? "" : ", ") + "s.\"" + column + "\"";
    const std::string sql = "UPDATE bench_history SET row_count = (SELECT COUNT(*) FROM bench_history_rows WHERE "
                            "change_id = " +
                            id + ") WHERE id = " + id +
                            "; INSERT OR REPLACE INTO bench_history_after (change_id, row_id, present, " +
                            recordColumns + ") SELECT r.change_id, r.row_id, s.\"ID\" IS NOT NULL, " + afterColumns +
                            " FROM bench_history_rows AS r LEFT JOIN \"" + sheet +
                            "\" AS s ON s.\"ID\" = r.row_id WHERE r.change_id = " + id;
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

PlainConnection::~PlainConnection()
{
    close();
}

bool PlainConnection::open(const std::string &path, const std::string &password, std::string *error)
{
    close();
    const auto failed = [&] {
        if (error)
            *error = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        close();
        return false;
    };
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return failed();
    if (!password.empty() && sqlite3_key(m_db, password.data(), static_cast<int>(password.size())) != SQLITE_OK)
        return failed();
    if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(m_db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(m_db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    return true;
}

void PlainConnection::close()
{
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

long long PlainConnection::readRecords(const std::string &sheet, int month)
{
    std::string sql = "SELECT * FROM " + quoted(sheet);
    if (month > 0)
        sql += " WHERE \"月\" = ?";
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return -1;
    if (month > 0)
        sqlite3_bind_int64(statement, 1, month);
    const long long rows = stepAndRead(statement);
    sqlite3_finalize(statement);
    return rows;
}

long long PlainConnection::monthGroups(const std::string &sql, int year, int month)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return -1;
    sqlite3_bind_int64(statement, 1, year);
    sqlite3_bind_int64(statement, 2, month);
    const long long groups = stepAndRead(statement);
    sqlite3_finalize(statement);
    return groups;
}

long long PlainConnection::monthSums(const std::string &sheet, int year, int month)
{
    const std::string sql = "SELECT \"姓名\", TOTAL(\"正班工时\"), TOTAL(\"加班工时\"), TOTAL(\"件数\"), "
                            "TOTAL(\"旷工天数\"), TOTAL(\"迟到分钟\"), TOTAL(\"请假天数\") FROM " +
                            quoted(sheet) + " WHERE \"年\" = ? AND \"月\" = ? GROUP BY \"姓名\"";
    return monthGroups(sql, year, month);
}

long long PlainConnection::monthDays(const std::string &sheet, int year, int month)
{
    const std::string sql = "SELECT \"姓名\", \"日\", MIN(\"ID\"), TOTAL(\"正班工时\"), TOTAL(\"加班工时\"), "
                            "TOTAL(\"旷工天数\"), TOTAL(\"迟到分钟\"), TOTAL(\"请假天数\") FROM " +
                            quoted(sheet) + " NOT INDEXED WHERE \"年\" = ? AND \"月\" = ? GROUP BY \"姓名\", \"日\"";
    return monthGroups(sql, year, month);
}

bool PlainConnection::insertDay(const std::string &sheet, const std::vector<std::string> &names, int year, int month,
                                int day, const double (&values)[5])
{
    const std::string sql = "INSERT INTO " + quoted(sheet) +
                            " (\"姓名\", \"日期\", \"正班工时\", \"加班工时\", \"件数\", \"旷工天数\", \"迟到分钟\", "
                            "\"年\", \"月\", \"日\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    const std::string date = dateText(year, month, day);
    sqlite3_stmt *statement = nullptr;
    sqlite3_stmt *note = nullptr;
    if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    const long long change = beginChange(m_db, sheet, "insert");
    bool ok = change >= 0 && sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(m_db, "INSERT INTO bench_history_rows (change_id, row_id, inserted) VALUES (?, ?, 1)",
                                 -1, &note, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < names.size(); ++i) {
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, names[i].data(), static_cast<int>(names[i].size()), SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, date.data(), static_cast<int>(date.size()), SQLITE_STATIC);
        for (int v = 0; v < 5; ++v)
            sqlite3_bind_double(statement, 3 + v, values[v]);
        sqlite3_bind_int(statement, 8, year);
        sqlite3_bind_int(statement, 9, month);
        sqlite3_bind_int(statement, 10, day);
        ok = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(note);
        sqlite3_bind_int64(note, 1, change);
        sqlite3_bind_int64(note, 2, sqlite3_last_insert_rowid(m_db));
        ok = ok && sqlite3_step(note) == SQLITE_DONE;
    }
    sqlite3_finalize(statement);
    sqlite3_finalize(note);
    ok = ok && endChange(m_db, sheet, change);
    return sqlite3_exec(m_db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
}

bool PlainConnection::updateDay(const std::string &sheet, const std::vector<std::string> &names, int year, int month,
                                int day, const double (&values)[5])
{
    const std::string sql =
        "UPDATE " + quoted(sheet) +
        " SET \"正班工时\" = COALESCE(\"正班工时\", 0) + ?, \"加班工时\" = COALESCE(\"加班工时\", 0) + ?, "
        "\"件数\" = COALESCE(\"件数\", 0) + ?, \"旷工天数\" = COALESCE(\"旷工天数\", 0) + ?, "
        "\"迟到分钟\" = COALESCE(\"迟到分钟\", 0) + ? WHERE \"姓名\" = ? AND \"年\" = ? AND \"月\" = ? AND \"日\" = ?";
    const std::string keepSql = "INSERT INTO bench_history_rows (change_id, row_id, inserted, " +
                                std::string(recordColumns) + ") SELECT ?, \"ID\", 0, " + recordColumns + " FROM " +
                                quoted(sheet) + " WHERE \"姓名\" = ? AND \"年\" = ? AND \"月\" = ? AND \"日\" = ?";
    // A day is found by its numbers, as the program finds it.
    const int dayParts[3] = {year, month, day};
    sqlite3_stmt *statement = nullptr;
    sqlite3_stmt *keep = nullptr;
    if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    const long long change = beginChange(m_db, sheet, "update");
    bool ok = change >= 0 && sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(m_db, keepSql.c_str(), -1, &keep, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < names.size(); ++i) {
        // The record as it was, then the values added.
        sqlite3_reset(keep);
        sqlite3_bind_int64(keep, 1, change);
        sqlite3_bind_text(keep, 2, names[i].data(), static_cast<int>(names[i].size()), SQLITE_STATIC);
        for (int part = 0; part < 3; ++part)
            sqlite3_bind_int(keep, 3 + part, dayParts[part]);
        ok = sqlite3_step(keep) == SQLITE_DONE;
        sqlite3_reset(statement);
        for (int v = 0; v < 5; ++v)
            sqlite3_bind_double(statement, 1 + v, values[v]);
        sqlite3_bind_text(statement, 6, names[i].data(), static_cast<int>(names[i].size()), SQLITE_STATIC);
        for (int part = 0; part < 3; ++part)
            sqlite3_bind_int(statement, 7 + part, dayParts[part]);
        ok = ok && sqlite3_step(statement) == SQLITE_DONE;
    }
    sqlite3_finalize(statement);
    sqlite3_finalize(keep);
    ok = ok && endChange(m_db, sheet, change);
    return sqlite3_exec(m_db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
}

// ---------------------------------------------------------------------------------------------

bool writeCsv(const std::string &path, const Cells &cells)
{
    std::string text;
    for (const auto &row : cells) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += ',';
            const std::string &cell = row[c];
            if (cell.find_first_of(",\"\r\n") == std::string::npos) {
                text += cell;
                continue;
            }
            text += '"';
            for (char ch : cell) {
                if (ch == '"')
                    text += '"';
                text += ch;
            }
            text += '"';
        }
        text += "\r\n";
    }
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    const bool ok = written == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    return ok && std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool readCsv(const std::string &path, Cells &cells)
{
    cells.clear();
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::string text;
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    std::fclose(file);

    std::vector<std::string> row;
    std::string cell;
    bool inQuotes = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (inQuotes) {
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (ch == '"') {
                inQuotes = false;
            } else {
                cell += ch;
            }
        } else if (ch == '"') {
            inQuotes = true;
        } else if (ch == ',') {
            row.push_back(std::move(cell));
            cell.clear();
        } else if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row.push_back(std::move(cell));
            cell.clear();
            cells.push_back(std::move(row));
            row.clear();
            ++i;
        } else {
            cell += ch;
        }
    }
    return true;
}

} // namespace quorvel::bench
