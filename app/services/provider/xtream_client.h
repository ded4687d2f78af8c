#pragma once

#include "services/provider/xtream_details.h"
#include "services/provider/xtream_parse.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace brintle {

class HttpBodyBudget;
class HttpClient;

// The client of one account on a provider's player API. Calls may outlive the client: each
// holds the shared state it needs, so replacing the client mid-call is safe.
class XtreamClient
{
public:
    static constexpr std::chrono::milliseconds kRequestLimit{30000};
    // The six list bodies of one load together: ten times a 135,000-item catalog (about 45 MB),
    // and two lists at their own cap.
    static constexpr qint64 kListsBudget = qint64(512) << 20;

    // `http` defaults to the shared provider client; `limit` bounds the wait for each answer and
    // any stall within it (see setProgressLimits).
    XtreamClient(const QString &base, const QString &username, const QString &password);
    XtreamClient(const QString &base, const QString &username, const QString &password, HttpClient &http,
                 std::chrono::milliseconds limit = kRequestLimit);

    [[nodiscard]] const QString &base() const { return m_state->login.base(); }
    [[nodiscard]] const QString &username() const { return m_state->login.username(); }
    [[nodiscard]] const QString &password() const { return m_state->login.password(); }
    [[nodiscard]] const XtreamLogin &login() const { return m_state->login; }
    [[nodiscard]] const std::optional<AccountInfo> &account() const { return m_state->account; }
    [[nodiscard]] std::chrono::seconds clockOffset() const { return m_state->clockOffset; }

    // Signs in and sets account() and clockOffset(); a refused login or an answer of any
    // other shape fails with "Invalid credentials" and leaves both as they were.
    [[nodiscard]] QCoro::Task<> authenticate();
    // The six list bodies, requested at once; fails with the first failure in list order
    // once all six have finished. Their bodies together stay within `budget` bytes, or the
    // fetch fails with the size sentence.
    [[nodiscard]] QCoro::Task<XtreamBodies> fetchRaw(qint64 budget = kListsBudget);

    [[nodiscard]] QCoro::Task<TmdbInfoPtr> vodInfo(QString filmId);
    [[nodiscard]] QCoro::Task<TmdbInfoPtr> seriesInfo(QString seriesId);
    [[nodiscard]] QCoro::Task<std::vector<Episode>> episodes(QString seriesId);
    [[nodiscard]] QCoro::Task<std::vector<EpgEntry>> shortEpg(QString streamId);

    [[nodiscard]] QString xmltvUri() const { return m_state->login.xmltvUri(); }
    [[nodiscard]] QString timeshiftUrl(const QString &streamId, const QDateTime &start,
                                       std::chrono::milliseconds duration) const;

private:
    struct State {
        XtreamLogin login;
        HttpClient *http;
        std::chrono::milliseconds limit;
        std::optional<AccountInfo> account;
        std::chrono::seconds clockOffset{0};
    };
    using Parameters = QList<std::pair<QString, QString>>;

    // The body of a 200 answer; any other status fails with "Server returned <code>".
    static QCoro::Task<QByteArray> getBytes(std::shared_ptr<const State> state, QString action, Parameters extra,
                                            qint64 maxBodyBytes, std::shared_ptr<HttpBodyBudget> budget = {});
    static QCoro::Task<> signIn(std::shared_ptr<State> state);
    static QCoro::Task<XtreamBodies> fetchLists(std::shared_ptr<const State> state, qint64 budget);

    std::shared_ptr<State> m_state;
};

} // namespace brintle
