#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace brintle::syncserver {

class SqliteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One prepared statement; every outside value goes in through bind().
class Statement
{
public:
    Statement(sqlite3 *db, std::string_view sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, std::int64_t value);
    Statement &bindText(int index, std::string_view value);
    Statement &bindBlob(int index, std::string_view value);
    Statement &bindNull(int index);

    // True while there is a row to read; throws on an error.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    [[nodiscard]] bool isNull(int column) const;
    [[nodiscard]] std::int64_t integer(int column) const;
    [[nodiscard]] std::string text(int column) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// BEGIN IMMEDIATE … COMMIT; rolls back when left without commit().
class Transaction
{
public:
    explicit Transaction(sqlite3 *db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    sqlite3 *m_db;
    bool m_done = false;
};

void execute(sqlite3 *db, const char *sql);

} // namespace brintle::syncserver
