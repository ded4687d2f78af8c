#pragma once

#include "server_limits.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace brintle::syncserver {

struct AccountRecord {
    std::int64_t id = 0;
    std::string email;    // as registered, trimmed
    std::string emailKey; // lower case, for comparing
    std::string passwordHash;
};

struct StoredItem {
    std::string key;
    std::optional<std::string> value; // none: deleted, kept so other devices learn of it
    std::int64_t rev = 0;
};

// What a device keeps between syncs to notice that the server's data is not what it synced with:
// the store's name (random names of the database and of the account, each made with it) and the
// database's revision, which only grows.
struct StoreMark {
    std::string store;
    std::int64_t revision = 0;
};

enum class CreateOutcome { created, exists, closed };
enum class PutOutcome { stored, conflict, tooManyKeys, tooMuchData };

struct PutResult {
    PutOutcome outcome = PutOutcome::stored;
    std::int64_t rev = 0;             // the new revision, or the current one on a conflict
    std::optional<std::string> value; // the current value on a conflict
    StoreMark mark;                   // after the put; on a conflict, the current one
};

// Accounts, device tokens (as digests) and items in one SQLite database. Every call is
// one transaction; calls from several threads take turns.
class SyncStore
{
public:
    struct Options {
        // Wait for the disk on every commit. Tests that write thousands of rows turn it off.
        bool syncEveryCommit = true;
    };

    // Opens the database or creates it (a new file readable by its owner only). Null, with
    // `error` set, when the file cannot be used.
    [[nodiscard]] static std::unique_ptr<SyncStore> open(const std::string &path, Options options, std::string &error);
    ~SyncStore();
    SyncStore(const SyncStore &) = delete;
    SyncStore &operator=(const SyncStore &) = delete;

    [[nodiscard]] std::int64_t accountCount();
    [[nodiscard]] std::optional<AccountRecord> accountByEmail(const std::string &emailKey);
    [[nodiscard]] std::optional<AccountRecord> account(std::int64_t id);
    // Adds the account and its first device token. `onlyFirst`: refuse when any account exists.
    [[nodiscard]] CreateOutcome createAccount(const std::string &email, const std::string &emailKey,
                                              const std::string &passwordHash, bool onlyFirst,
                                              const std::string &digest, const std::string &device);
    void addToken(std::int64_t accountId, const std::string &digest, const std::string &device);
    // The account a token digest belongs to.
    [[nodiscard]] std::optional<AccountRecord> tokenOwner(const std::string &digest);
    void removeToken(const std::string &digest);
    // New password; every token of the account but `keepDigest` stops working.
    void changePassword(std::int64_t accountId, const std::string &passwordHash, const std::string &keepDigest);
    // The same password hashed with other limits; tokens stay.
    void replaceHash(std::int64_t accountId, const std::string &passwordHash);
    // Removes the account with its items and tokens.
    void deleteAccount(std::int64_t accountId);

    [[nodiscard]] std::vector<StoredItem> items(std::int64_t accountId, StoreMark &mark);
    // Stores `value` under the next revision when `base` is the key's current revision
    // (0 for a key never stored), within the account's limits.
    [[nodiscard]] PutResult put(std::int64_t accountId, std::string_view key, const std::optional<std::string> &value,
                                std::int64_t base, const Limits &limits);

private:
    explicit SyncStore(sqlite3 *db);
    void setUp(const Options &options);
    // Inside a transaction and the lock.
    [[nodiscard]] StoreMark markOf(std::int64_t accountId);

    sqlite3 *m_db;
    std::string m_storeId;
    std::mutex m_mutex;
};

} // namespace brintle::syncserver
