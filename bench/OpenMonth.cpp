// The start-up baseline: opens the database with its key and runs the month query, reading
// every column of every row as text. No Qt, no window; the password comes on standard input.
//
//   quorvel-bench-open FILE SHEET MONTH < password

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <sqlcipher/sqlite3.h>

namespace {

int fail(sqlite3 *db, const char *what)
{
    std::fprintf(stderr, "quorvel-bench-open: %s: %s\n", what, db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: quorvel-bench-open FILE SHEET MONTH < password\n", stderr);
        return 2;
    }
    std::string password;
    std::getline(std::cin, password);

    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail(db, "open");
    if (!password.empty() && sqlite3_key(db, password.data(), static_cast<int>(password.size())) != SQLITE_OK)
        return fail(db, "key");
    // As the program does: the key shows whether it is right only at the first read.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(db, "key check");

    const std::string sql = std::string("SELECT * FROM \"") + argv[2] + "\" WHERE \"月\" = ?";
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return fail(db, "prepare");
    sqlite3_bind_int64(statement, 1, std::atoll(argv[3]));
    long long rows = 0;
    long long bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            sqlite3_column_text(statement, i);
            bytes += sqlite3_column_bytes(statement, i);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    std::printf("%lld rows, %lld bytes\n", rows, bytes);
    return rows > 0 ? 0 : 1;
}
