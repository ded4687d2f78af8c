#pragma once

// Pure parts of the player API client: addresses, sign-in answers and the catalog lists.
// Nothing here touches the network or an event loop.

#include "models/media.h"
#include "services/provider/provider_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <optional>
#include <utility>

namespace brintle {

// The six list bodies, in request order; the catalog cache keeps them in this order too.
enum class XtreamList { liveCategories, live, movieCategories, movies, seriesCategories, series };
inline constexpr std::size_t kXtreamListCount = 6;
using XtreamBodies = std::array<QByteArray, kXtreamListCount>;

// The "action" parameter of each list request, in body order.
[[nodiscard]] const char *xtreamListAction(XtreamList list);

// Builds every address of one account. Credentials and ids go into paths unescaped except
// for characters that would change the address ("/", "?", "#", "%", blanks, controls,
// non-ASCII), so ordinary accounts get exactly the addresses the provider expects.
class XtreamLogin
{
public:
    XtreamLogin(const QString &base, QString username, QString password);

    // Trimmed, with every trailing "/" removed.
    [[nodiscard]] static QString normalizeBase(const QString &base);
    [[nodiscard]] static QString pathSegment(const QString &text);

    [[nodiscard]] const QString &base() const { return m_base; }
    [[nodiscard]] const QString &username() const { return m_username; }
    [[nodiscard]] const QString &password() const { return m_password; }

    // {base}/player_api.php?username=..&password=..[&action=..][&extra..]
    [[nodiscard]] QString apiUrl(const QString &action = {},
                                 const QList<std::pair<QString, QString>> &extra = {}) const;
    [[nodiscard]] QString liveUrl(const QString &streamId) const;
    [[nodiscard]] QString movieUrl(const QString &streamId, const QString &extension) const;
    [[nodiscard]] QString episodeUrl(const QString &episodeId, const QString &extension) const;
    [[nodiscard]] QString xmltvUri() const;
    // The catch-up address of a programme; the stamp is the provider's wall clock.
    [[nodiscard]] QString timeshiftUrl(const QString &streamId, const QDateTime &start,
                                       std::chrono::milliseconds duration, std::chrono::seconds clockOffset) const;

private:
    [[nodiscard]] QString accountPath(const char *kind) const;

    QString m_base;
    QString m_username;
    QString m_password;
    // "{base}/live/{user}/{pass}/" and the like, made once: catalogs build 100,000s of addresses.
    QString m_livePrefix;
    QString m_moviePrefix;
    QString m_seriesPrefix;
};

// The account as the sign-in answer describes it.
struct AccountInfo {
    QString status = QStringLiteral("Active");
    std::optional<QDateTime> expiry;
    std::optional<qint64> maxConnections;
    std::optional<qint64> activeConnections;
    bool trial = false;

    // Reads a "user_info" object given as JSON text; other shapes give the defaults.
    [[nodiscard]] static AccountInfo fromUserInfo(const QByteArray &json);
    [[nodiscard]] QStringList describe(const QDateTime &now = QDateTime::currentDateTime()) const;
    // Whole days from now to the expiry, truncated toward zero.
    [[nodiscard]] std::optional<qint64> daysLeft(const QDateTime &now = QDateTime::currentDateTime()) const;
};

// The provider's clock offset, in whole quarter hours, read from a "server_info" value
// given as JSON text; zero when it cannot be told or is beyond 14 hours.
[[nodiscard]] std::chrono::seconds serverClockOffset(const QByteArray &json);

struct SignIn {
    AccountInfo account;
    std::chrono::seconds clockOffset{0};
};

// The sign-in answer: none when the login was refused or the answer has another shape.
// Throws ProviderError when the body is not JSON.
[[nodiscard]] std::optional<SignIn> readSignIn(const QByteArray &body);

// The six list bodies as one catalog. Throws ProviderError (with a sentence for the
// user) when a body is not UTF-8 JSON, is neither a list nor null, or holds a non-object.
[[nodiscard]] CatalogPtr parseCatalog(const QString &base, const QString &username, const QString &password,
                                      const XtreamBodies &bodies);

// A job holding only plain values, so that it can run on a background worker.
[[nodiscard]] inline auto xtreamParseJob(QString base, QString username, QString password, XtreamBodies bodies)
{
    return [base = std::move(base), username = std::move(username), password = std::move(password),
            bodies = std::move(bodies)]() { return parseCatalog(base, username, password, bodies); };
}

} // namespace brintle
