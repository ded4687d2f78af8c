#pragma once

#include "models/media.h"
#include "navigation/navigator.h"
#include "state/media_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariantMap>

#include <functional>
#include <optional>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

class QQuickItem;

namespace brintle {

class AppState;
class SettingsState;

// Asks a collection's name over `context` (its title and start text as given) and hands an answer
// to `use` while `owner` is still there; the notice `use` answers is shown while `context` is.
QCoro::Task<> askListName(QQuickItem *context, QObject *owner, QString initial, QString title,
                          std::function<std::optional<QString>(const QString &)> use);

// What the pages of the user's lists share: the state they read, the titles they show as a grid of
// 2:3 tiles at most `tileWidth` times the poster size wide, and a rebuild whenever the state
// announces a change. They keep nothing of the lists themselves.
class ListPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The base of the list pages' models")
    Q_PROPERTY(brintle::AppState *app READ app WRITE setApp NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::MediaListModel *items READ items CONSTANT FINAL)
    Q_PROPERTY(int count READ count NOTIFY shownChanged FINAL)
    // Moves on with every rebuild, so that the tiles read their marks again.
    Q_PROPERTY(int revision READ revision NOTIFY shownChanged FINAL)
    Q_PROPERTY(double maxTile READ maxTile NOTIFY looksChanged FINAL)

public:
    ListPage(double tileWidth, QObject *parent);

    [[nodiscard]] AppState *app() const;
    void setApp(AppState *app);
    [[nodiscard]] SettingsState *settings() const;
    void setSettings(SettingsState *settings);
    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    [[nodiscard]] MediaListModel *items() { return &m_items; }
    [[nodiscard]] int count() const { return m_items.count(); }
    [[nodiscard]] int revision() const { return m_revision; }
    [[nodiscard]] double maxTile() const;

    // The titles in the order the grid shows them.
    [[nodiscard]] const MediaList &titles() const { return *m_items.list(); }
    [[nodiscard]] MediaItemPtr at(int index) const;
    Q_INVOKABLE [[nodiscard]] bool isFavorite(int index) const;
    // The grid's columns and tile size for a width.
    Q_INVOKABLE [[nodiscard]] QVariantMap geometry(double width) const;

Q_SIGNALS:
    void inputsChanged();
    void shownChanged();
    void looksChanged();

protected:
    // Reads what the page shows from the state and hands the titles on with showTitles.
    virtual void rebuild() = 0;
    void showTitles(MediaList titles);
    // Rebuilds and announces it.
    void refresh();

private:
    double m_tileWidth;
    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_appChanges;
    QMetaObject::Connection m_settingsChanges;
    MediaListModel m_items;
    int m_revision = 0;
};

} // namespace brintle
