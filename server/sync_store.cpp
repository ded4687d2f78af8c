/*
 * Keeps accounts, token digests and revisioned values in one SQLite database. open() creates the
 * file, connects and lets setUp() bring the schema up to date before anyone gets the store. The
 * public calls share a single connection, and a transaction belongs to the connection, so they
 * hold m_mutex from start to end; otherwise one thread's statement could land in another's
 * transaction. Calls that must change or read several things together add a Transaction, which
 * undoes their writes on an early return or an exception. Reads and writes of items also report a
 * StoreMark, by which a client can tell that the data went back.
 */
#include "sync_store.h"

#include "sqlite_statement.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace brintle::syncserver {

namespace {

constexpr int schemaVersion = 1;

// Runs at each opening, so each statement must leave existing data alone. CREATE TABLE IF NOT
// EXISTS does not alter a table that is there: a new column needs a step of its own. item_count
// and item_bytes are running totals kept by put(). An item whose value is NULL still has its row
// and revision. The value column of meta has no type, so it holds the text name and the integer
// revision as they are.
constexpr const char *schema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL,
  email_key TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  created INTEGER NOT NULL,
  item_count INTEGER NOT NULL DEFAULT 0,
  item_bytes INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS tokens (
  digest BLOB PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  device TEXT NOT NULL,
  created INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS tokens_account ON tokens(account_id);
CREATE TABLE IF NOT EXISTS items (
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  key TEXT NOT NULL,
  value TEXT,
  rev INTEGER NOT NULL,
  bytes INTEGER NOT NULL,
  PRIMARY KEY (account_id, key)
);
-- The database's name, made with it, and a revision that grows with every stored value: a
-- device that sees another name, or a revision below one it saw, knows the data went back.
CREATE TABLE IF NOT EXISTS meta (
  name TEXT PRIMARY KEY,
  value NOT NULL
);
INSERT OR IGNORE INTO meta (name, value) VALUES ('store', lower(hex(randomblob(16))));
INSERT OR IGNORE INTO meta (name, value) VALUES ('revision', 0);
)sql";

std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// For queries that yield one number; no row counts as 0.
std::int64_t singleInteger(sqlite3 *db, const char *sql)
{
    Statement st(db, sql);
    return st.step() ? st.integer(0) : 0;
}

// The account's part of the mark, a random name of its own: a deleted account's number may be
// given to the next one.
std::string accountPart(sqlite3 *db, std::int64_t accountId)
{
    Statement st(db, "SELECT value FROM meta WHERE name = 'account:' || ?");
    st.bind(1, accountId);
    if (!st.step())
        throw SqliteError("the account is gone");
    return st.text(0);
}

// Id 7 gets the row 'account:7' with 16 random hex digits. REPLACE matters when an id is used
// again: a leftover name must not pass to the new account.
void nameAccount(sqlite3 *db, std::int64_t accountId)
{
    Statement(db, "INSERT OR REPLACE INTO meta (name, value) VALUES ('account:' || ?, lower(hex(randomblob(8))))")
        .bind(1, accountId)
        .run();
}

// Expects the columns id, email, email_key and password_hash in this order, so the queries that
// feed it must select them so.
AccountRecord readAccount(const Statement &st)
{
    return {st.integer(0), st.text(1), st.text(2), st.text(3)};
}

// The digest is bound as a blob here and wherever it is looked up, because SQLite never treats a
// blob and a text as equal, even with the same bytes. Takes no lock; the callers hold it.
void insertToken(sqlite3 *db, std::int64_t accountId, const std::string &digest, const std::string &device)
{
    Statement(db, "INSERT INTO tokens (digest, account_id, device, created) VALUES (?, ?, ?, ?)")
        .bindBlob(1, digest)
        .bind(2, accountId)
        .bindText(3, device)
        .bind(4, nowSeconds())
        .run();
}

} // namespace

std::unique_ptr<SyncStore> SyncStore::open(const std::string &path, Options options, std::string &error)
{
    // Create the file ourselves so it never exists with wider rights; SQLite gives its
    // journal files the rights of the database file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // The descriptor was needed just to create the file. EEXIST is the normal case of a later
    // start, and the existing file keeps its rights.
    if (fd >= 0) {
        ::close(fd);
    } else if (errno != EEXIST) {
        error = std::strerror(errno);
        return nullptr;
    }
    sqlite3 *db = nullptr;
    // SQLITE_OPEN_CREATE is left out because the file exists by now.
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may hand out a connection even when opening fails. Its message has to be read
        // before the close, and closing a null pointer does nothing.
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return nullptr;
    }
    // The store owns the connection from here on, so a failing setUp() closes it too.
    std::unique_ptr<SyncStore> store(new SyncStore(db));
    try {
        store->setUp(options);
    } catch (const SqliteError &e) {
        error = e.what();
        return nullptr;
    }
    return store;
}

SyncStore::SyncStore(sqlite3 *db) : m_db(db) {}

SyncStore::~SyncStore()
{
    // SQLite refuses to close a connection that still has unfinalized statements, so no Statement
    // may outlive the store.
    sqlite3_close(m_db);
}

void SyncStore::setUp(const Options &options)
{
    sqlite3_busy_timeout(m_db, 5000);
    execute(m_db, "PRAGMA foreign_keys = ON");
    // Deleted accounts, tokens and values are overwritten, not left in free pages.
    execute(m_db, "PRAGMA secure_delete = ON");
    {
        Statement wal(m_db, "PRAGMA journal_mode = WAL");
        if (!wal.step() || wal.text(0) != "wal")
            throw SqliteError("the database cannot use write-ahead logging");
    }
    execute(m_db, options.syncEveryCommit ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = OFF");

    // A new file has version 0 and passes. The check stands before the first schema write, so a
    // newer database keeps its tables as they are.
    if (singleInteger(m_db, "PRAGMA user_version") > schemaVersion)
        throw SqliteError("the database was made by a newer version of this server");
    Transaction t(m_db);
    execute(m_db, schema);
    execute(m_db, "PRAGMA user_version = 1");
    // Accounts made before the names were given get theirs now.
    execute(m_db,
            "INSERT OR IGNORE INTO meta (name, value) "
            "SELECT 'account:' || id, lower(hex(randomblob(8))) FROM accounts");
    {
        Statement st(m_db, "SELECT value FROM meta WHERE name = 'store'");
        if (!st.step())
            throw SqliteError("the database has no name");
        // Kept in memory because markOf() puts it in front of each mark.
        m_storeId = st.text(0);
    }
    t.commit();
}

// Joins the store's 32 hex digits, a dot and the account's 16, and adds the revision shared by all
// accounts. Takes no lock: items() and put() call it with the mutex held and inside their
// transaction, so the mark fits what they read or wrote.
StoreMark SyncStore::markOf(std::int64_t accountId)
{
    return {m_storeId + "." + accountPart(m_db, accountId),
            singleInteger(m_db, "SELECT value FROM meta WHERE name = 'revision'")};
}

std::int64_t SyncStore::accountCount()
{
    std::lock_guard lock(m_mutex);
    return singleInteger(m_db, "SELECT count(*) FROM accounts");
}

std::optional<AccountRecord> SyncStore::accountByEmail(const std::string &emailKey)
{
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "SELECT id, email, email_key, password_hash FROM accounts WHERE email_key = ?");
    st.bindText(1, emailKey);
    if (!st.step())
        return std::nullopt;
    return readAccount(st);
}

std::optional<AccountRecord> SyncStore::account(std::int64_t id)
{
    std::lock_guard lock(m_mutex);
    Statement st(m_db, "SELECT id, email, email_key, password_hash FROM accounts WHERE id = ?");
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    return readAccount(st);
}

CreateOutcome SyncStore::createAccount(const std::string &email, const std::string &emailKey,
                                       const std::string &passwordHash, bool onlyFirst, const std::string &digest,
                                       const std::string &device)
{
    std::lock_guard lock(m_mutex);
    Transaction t(m_db);
    // The count and the insert share one transaction that holds the write lock from its start, so
    // two first registrations cannot both find the table empty.
    if (onlyFirst && singleInteger(m_db, "SELECT count(*) FROM accounts") > 0)
        return CreateOutcome::closed;
    {
        // Asking first turns a taken address into an outcome of its own; without it the UNIQUE
        // constraint would make the insert throw.
        Statement exists(m_db, "SELECT 1 FROM accounts WHERE email_key = ?");
        exists.bindText(1, emailKey);
        if (exists.step())
            return CreateOutcome::exists;
    }
    Statement(m_db, "INSERT INTO accounts (email, email_key, password_hash, created) VALUES (?, ?, ?, ?)")
        .bindText(1, email)
        .bindText(2, emailKey)
        .bindText(3, passwordHash)
        .bind(4, nowSeconds())
        .run();
    // Must be read before nameAccount(), whose insert into meta would replace the connection's
    // last row id.
    const std::int64_t id = sqlite3_last_insert_rowid(m_db);
    nameAccount(m_db, id);
    // Account, name and first token are committed together, so a failure here leaves no account
    // without a token.
    insertToken(m_db, id, digest, device);
    t.commit();
    return CreateOutcome::created;
}

void SyncStore::addToken(std::int64_t accountId, const std::string &digest, const std::string &device)
{
    std::lock_guard lock(m_mutex);
    insertToken(m_db, accountId, digest, device);
}

// The join makes a known token and its account one lookup; an unknown digest gives no row and so
// nullopt.
std::optional<AccountRecord> SyncStore::tokenOwner(const std::string &digest)
{
    std::lock_guard lock(m_mutex);
    Statement st(m_db,
                 "SELECT a.id, a.email, a.email_key, a.password_hash FROM tokens t "
                 "JOIN accounts a ON a.id = t.account_id WHERE t.digest = ?");
    st.bindBlob(1, digest);
    if (!st.step())
        return std::nullopt;
    return readAccount(st);
}

void SyncStore::removeToken(const std::string &digest)
{
    std::lock_guard lock(m_mutex);
    Statement(m_db, "DELETE FROM tokens WHERE digest = ?").bindBlob(1, digest).run();
}

// Stores the new hash and signs out the account's other devices in one step; the token with
// keepDigest stays valid.
void SyncStore::changePassword(std::int64_t accountId, const std::string &passwordHash, const std::string &keepDigest)
{
    std::lock_guard lock(m_mutex);
    Transaction t(m_db);
    Statement(m_db, "UPDATE accounts SET password_hash = ? WHERE id = ?")
        .bindText(1, passwordHash)
        .bind(2, accountId)
        .run();
    Statement(m_db, "DELETE FROM tokens WHERE account_id = ? AND digest <> ?")
        .bind(1, accountId)
        .bindBlob(2, keepDigest)
        .run();
    t.commit();
}

// Unlike changePassword(), this leaves all tokens in place.
void SyncStore::replaceHash(std::int64_t accountId, const std::string &passwordHash)
{
    std::lock_guard lock(m_mutex);
    Statement(m_db, "UPDATE accounts SET password_hash = ? WHERE id = ?")
        .bindText(1, passwordHash)
        .bind(2, accountId)
        .run();
}

void SyncStore::deleteAccount(std::int64_t accountId)
{
    std::lock_guard lock(m_mutex);
    Transaction t(m_db);
    // The foreign keys take the items and tokens along.
    Statement(m_db, "DELETE FROM accounts WHERE id = ?").bind(1, accountId).run();
    // The account's name in meta has no foreign key and must be removed by hand.
    Statement(m_db, "DELETE FROM meta WHERE name = 'account:' || ?").bind(1, accountId).run();
    t.commit();
}

std::vector<StoredItem> SyncStore::items(std::int64_t accountId, StoreMark &mark)
{
    std::lock_guard lock(m_mutex);
    // One read transaction, so the mark belongs to exactly these items.
    Transaction t(m_db);
    mark = markOf(accountId);
    Statement st(m_db, "SELECT key, value, rev FROM items WHERE account_id = ? ORDER BY key");
    st.bind(1, accountId);
    std::vector<StoredItem> out;
    while (st.step()) {
        StoredItem item{st.text(0), std::nullopt, st.integer(2)};
        // An item with a NULL value is still listed, with its revision and no value, so a client
        // can tell it from a key that was never stored.
        if (!st.isNull(1))
            item.value = st.text(1);
        out.push_back(std::move(item));
    }
    t.commit();
    return out;
}

// Stores a value only if the caller has seen the latest revision. With revision 3 stored, a put
// with base 3 makes it 4; a second put with base 3 then gets a conflict with revision 4 and the
// value stored there. A missing value clears the text but keeps the row, so the revision goes on
// counting.
PutResult SyncStore::put(std::int64_t accountId, std::string_view key, const std::optional<std::string> &value,
                         std::int64_t base, const Limits &limits)
{
    std::lock_guard lock(m_mutex);
    Transaction t(m_db);
    bool exists = false;
    std::int64_t rev = 0;
    std::int64_t oldBytes = 0;
    {
        Statement current(m_db, "SELECT rev, bytes FROM items WHERE account_id = ? AND key = ?");
        current.bind(1, accountId).bindText(2, key);
        if (current.step()) {
            exists = true;
            rev = current.integer(0);
            oldBytes = current.integer(1);
        }
    }

    // A key without a row has revision 0, so base 0 is what creates it, and any other base is a
    // conflict.
    if (base != rev) {
        PutResult conflict{PutOutcome::conflict, rev, std::nullopt, markOf(accountId)};
        if (exists) {
            Statement st(m_db, "SELECT value FROM items WHERE account_id = ? AND key = ?");
            st.bind(1, accountId).bindText(2, key);
            if (st.step() && !st.isNull(0))
                conflict.value = st.text(0);
        }
        // Nothing has been written yet, here or at the limit checks below, so the rollback on
        // leaving merely ends the transaction.
        return conflict;
    }

    std::int64_t count = 0;
    std::int64_t used = 0;
    {
        Statement usage(m_db, "SELECT item_count, item_bytes FROM accounts WHERE id = ?");
        usage.bind(1, accountId);
        if (!usage.step())
            throw SqliteError("the account is gone");
        count = usage.integer(0);
        used = usage.integer(1);
    }
    // The key's length counts as well: a 3-byte key with 10 bytes of value takes 13, and still 3
    // once the value is cleared.
    const auto newBytes = static_cast<std::int64_t>(key.size() + (value ? value->size() : 0));
    // Replacing an existing key is allowed at the limit, since it adds no row.
    if (!exists && count >= static_cast<std::int64_t>(limits.keysPerAccount))
        return {PutOutcome::tooManyKeys, rev, std::nullopt, {}};
    // A put that shrinks what the account holds always goes through.
    if (newBytes > oldBytes && used - oldBytes + newBytes > static_cast<std::int64_t>(limits.bytesPerAccount))
        return {PutOutcome::tooMuchData, rev, std::nullopt, {}};

    {
        Statement write(m_db,
                        "INSERT INTO items (account_id, key, value, rev, bytes) VALUES (?, ?, ?, ?, ?) "
                        "ON CONFLICT (account_id, key) DO UPDATE SET value = excluded.value, "
                        "rev = excluded.rev, bytes = excluded.bytes");
        write.bind(1, accountId).bindText(2, key);
        if (value)
            write.bindText(3, *value);
        else
            write.bindNull(3);
        // A new key starts at revision 1, since rev is 0 without a row.
        write.bind(4, rev + 1).bind(5, newBytes).run();
    }
    // Applies the differences, so the totals match the items without a recount. This must stay in
    // the transaction that writes the item, or the limits would drift away from the data.
    Statement(m_db, "UPDATE accounts SET item_count = item_count + ?, item_bytes = item_bytes + ? WHERE id = ?")
        .bind(1, exists ? 0 : 1)
        .bind(2, newBytes - oldBytes)
        .bind(3, accountId)
        .run();
    execute(m_db, "UPDATE meta SET value = value + 1 WHERE name = 'revision'");
    // Taken after the update above and before the commit, so the mark includes this very put.
    PutResult stored{PutOutcome::stored, rev + 1, std::nullopt, markOf(accountId)};
    t.commit();
    return stored;
}

} // namespace brintle::syncserver
