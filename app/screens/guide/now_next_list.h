#pragma once

#include "models/media.h"
#include "services/provider/xtream_details.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace brintle {

class AppState;
class SettingsState;

// The guide's now-and-next list (NowNextList.qml draws it): one row per channel with what is on
// now and what comes next, from the provider's short guide. A channel's short guide is asked for
// when its row is first built, once per channel id for as long as the list lives; the requests go
// through the state's shared queue, so a list scrolled quickly keeps at most its few places busy
// and the rows on screen go first.
class NowNextList : public QAbstractListModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(NowNextModel)
    QML_UNCREATABLE("made by the guide screen")

public:
    enum Roles { NameRole = Qt::UserRole + 1, ChannelRole, NowRole, NextRole, MutedRole };
    using Clock = std::function<QDateTime()>;

    NowNextList(AppState *app, SettingsState *settings, Clock clock, QObject *parent = nullptr);
    ~NowNextList() override;

    void setChannels(MediaListPtr channels);
    // The state objects the screen was given, which may come after the list was made.
    void setStates(AppState *app, SettingsState *settings);
    [[nodiscard]] const MediaListPtr &channels() const { return m_channels; }

    // A row was built: its channel's short guide is asked for unless it was already.
    Q_INVOKABLE void shown(int row);
    // The two lines of a row: the first is "…" or "No guide data" while nothing is on now,
    // the second empty then.
    [[nodiscard]] QString nowLine(int row) const;
    [[nodiscard]] QString nextLine(int row) const;
    // How many short guides this list asked for.
    [[nodiscard]] int asked() const { return static_cast<int>(m_requests.size()); }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    struct Request {
        bool done = false;
        std::vector<EpgEntry> entries;
    };
    struct Lines {
        QString now;
        QString next;
        bool muted = true;
    };

    [[nodiscard]] Lines linesOf(int row) const;
    QCoro::Task<> fetch(QString id, MediaItemPtr channel);
    void rowsChanged(const QString &id);

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    Clock m_clock;
    MediaListPtr m_channels;
    QHash<QString, std::shared_ptr<Request>> m_requests;
    QMetaObject::Connection m_settingsChanged;
};

} // namespace brintle
