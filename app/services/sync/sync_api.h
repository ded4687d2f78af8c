#pragma once

#include "services/net/http_client.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

namespace brintle {

// Bodies the sync client accepts: all of an account's values, and any other answer.
inline constexpr qint64 kSyncDataCap = qint64(64) << 20;
inline constexpr qint64 kSyncAnswerCap = qint64(1) << 20;

// The server's copy of one key: the envelope text (none when the key was deleted) and its
// revision.
struct RemoteItem {
    std::optional<QString> value;
    qint64 rev = 0;

    friend bool operator==(const RemoteItem &, const RemoteItem &) = default;
};

// How the server names the data it holds: its store (the database and the account) and the
// database's revision, which only grows. A device that later sees another store, or a revision
// below one it saw, knows the server's data is not what it synced with. Older servers send none.
struct ServerMark {
    QString store;
    qint64 revision = 0;

    friend bool operator==(const ServerMark &, const ServerMark &) = default;
};

// An upload based on an old revision: the server's current copy instead.
struct Conflict {
    RemoteItem item;

    friend bool operator==(const Conflict &, const Conflict &) = default;
};

// A failure with a finished sentence for the user; unauthorized only for a 401 answer, which
// ends the sign-in.
class SyncException : public std::exception
{
public:
    explicit SyncException(QString message, bool unauthorized = false);

    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] bool unauthorized() const { return m_unauthorized; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    bool m_unauthorized;
};

// An answer the client cannot read (a member of the wrong type): the caller's run fails, but
// there is no sentence for the user.
class SyncAnswerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct SyncApiOptions {
    // nullptr: plainHttp(). Tests hand in a client that trusts their own certificate.
    const HttpClient *client = nullptr;
    // Until the answer begins, and between any two bytes after that.
    std::chrono::milliseconds answerLimit{25000};
};

// The client of the user's own sync server: one server and one account. The token lives only
// here in memory and travels only in the authorization header; nothing logged names it, a
// password or a body. Awaitable from the UI thread; the object must outlive its tasks.
class SyncApi
{
public:
    // The typed address trimmed, with https:// when it names no scheme and without trailing
    // slashes; throws SyncException when it is blank, no http(s) address with a host, or
    // carries a user name or password.
    [[nodiscard]] static QString normalizeServer(const QString &typed);

    // Throws what normalizeServer throws, and refuses plain http to anything but this computer:
    // the password and the token would cross the network readable.
    explicit SyncApi(const QString &server, std::optional<QString> token = std::nullopt, SyncApiOptions options = {});

    [[nodiscard]] const QString &base() const { return m_base; }
    [[nodiscard]] const std::optional<QString> &token() const { return m_token; }
    // The store and revision of the last fetch's answer, with the highest revision the puts since
    // it answered; none before a fetch and from servers that send none.
    [[nodiscard]] const std::optional<ServerMark> &mark() const { return m_mark; }

    // The server's "registration" ("first" when it names none); a server that does not answer
    // like a sync server throws.
    [[nodiscard]] QCoro::Task<QString> health();
    // Registers (create) or signs in and keeps the token; returns the account's e-mail.
    [[nodiscard]] QCoro::Task<QString> signIn(QString email, QString password, bool create, QString device);
    // Every stored key of the account.
    [[nodiscard]] QCoro::Task<QMap<QString, RemoteItem>> fetch();
    // Stores `value` (none deletes the key) over the revision `baseRev`; the key's new revision,
    // or the server's copy when it holds another revision.
    [[nodiscard]] QCoro::Task<std::variant<qint64, Conflict>> put(QString key, std::optional<QString> value,
                                                                  qint64 baseRev);
    // Never fails: the token is dropped whatever the server does.
    [[nodiscard]] QCoro::Task<> signOut();
    [[nodiscard]] QCoro::Task<> deleteAccount(QString password);
    [[nodiscard]] QCoro::Task<> changePassword(QString oldPassword, QString newPassword);

    // The key as one path segment: every byte but A-Z a-z 0-9 - _ . ! ~ * ' ( ) percent-encoded.
    [[nodiscard]] static QByteArray encodeKey(const QString &key);

private:
    struct Answer {
        int status = 0;
        std::shared_ptr<const nlohmann::json> object; // null: empty body or no JSON object
    };

    // One request; fails only when the exchange or the body's JSON fails, never on a status.
    [[nodiscard]] QCoro::Task<Answer> call(QByteArray method, QByteArray path, bool auth, QByteArray body,
                                           qint64 cap = kSyncAnswerCap);
    // Takes the answer's store and revision when it names both.
    void noteMark(const Answer &answer);
    // The failure for an unexpected status: the answer's "error" sentence when it has one.
    [[nodiscard]] static SyncException error(const Answer &answer);

    QString m_base;
    std::optional<QString> m_token;
    std::optional<ServerMark> m_mark;
    SyncApiOptions m_options;
    const HttpClient *m_client;
};

} // namespace brintle
