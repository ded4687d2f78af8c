#pragma once

#include "models/media.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("navigation/navigator.h")
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class AppState;
class Navigator;
class SettingsState;

// The size of the saved libraries as their row shows it: "(2.5 MB) " with its own trailing
// blank, or nothing below 0.05 MB (and while it is still being measured).
[[nodiscard]] QString savedSizeText(std::optional<qint64> bytes);
// How long ago `then` was, in whole minutes from it to `now`: "just now", "59 min ago",
// "47 h ago", "2 days ago".
[[nodiscard]] QString savedAgo(const QDateTime &then, const QDateTime &now);

// The saved sources as the source page lists them. Rows of the same sources in the same order
// change in place, so the row that has the focus keeps it.
class SourceRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SourcePageModel")

public:
    struct Row {
        Source source;
        QString subtitle;
        bool active = false;
        bool needsPassword = false;
        // Three lines: a load error under the name.
        bool failed = false;
        bool hasSwitch = false;
        bool extra = false;
        bool operator==(const Row &other) const;
    };
    enum Roles { NameRole = Qt::UserRole + 1, SubtitleRole, ActiveRole, FailedRole, HasSwitchRole, ExtraRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const std::vector<Row> &rows() const { return m_rows; }
    void setRows(std::vector<Row> rows);

private:
    std::vector<Row> m_rows;
};

// The "Source & library" page: the active source and its account, reloading the library and the
// guide, the saved copy of the library, the live check and hiding what it found, and the saved
// sources. It holds nothing of its own but the saved copy's size, measured once and again after
// each clear; everything else is read from the state objects and announced again whenever they
// change.
class SourcePageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ app WRITE setApp NOTIFY appChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY settingsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)

    // The current source tile: the name, the type line and the counts line.
    Q_PROPERTY(QString sourceTitle READ sourceTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString typeLine READ typeLine NOTIFY changed FINAL)
    Q_PROPERTY(QString countsLine READ countsLine NOTIFY changed FINAL)
    // The account tile, shown only for a source signed in through the player API.
    Q_PROPERTY(bool accountShown READ accountShown NOTIFY changed FINAL)
    Q_PROPERTY(QString accountText READ accountText NOTIFY changed FINAL)
    // A week or less left, or expired: the icon takes the second accent.
    Q_PROPERTY(bool accountEnding READ accountEnding NOTIFY changed FINAL)
    Q_PROPERTY(bool canReload READ canReload NOTIFY changed FINAL)
    Q_PROPERTY(bool hasGuide READ hasGuide NOTIFY changed FINAL)
    Q_PROPERTY(QString guideSubtitle READ guideSubtitle NOTIFY changed FINAL)
    Q_PROPERTY(QString savedSubtitle READ savedSubtitle NOTIFY changed FINAL)
    // The check row: while a check runs, its title, progress (done ÷ total; below zero while the
    // total is not known) and the channels found offline so far; otherwise an action.
    Q_PROPERTY(bool checking READ checking NOTIFY changed FINAL)
    Q_PROPERTY(QString checkingTitle READ checkingTitle NOTIFY changed FINAL)
    Q_PROPERTY(qreal checkProgress READ checkProgress NOTIFY changed FINAL)
    Q_PROPERTY(QString offlineSoFar READ offlineSoFar NOTIFY changed FINAL)
    Q_PROPERTY(QString checkTitle READ checkTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString checkSubtitle READ checkSubtitle NOTIFY changed FINAL)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY changed FINAL)
    Q_PROPERTY(bool hideDead READ hideDead NOTIFY changed FINAL)
    Q_PROPERTY(QString hideDeadSubtitle READ hideDeadSubtitle NOTIFY changed FINAL)
    Q_PROPERTY(bool canForget READ canForget NOTIFY changed FINAL)
    // The saved sources; the help paragraph shows with two or more.
    Q_PROPERTY(brintle::SourceRows *sources READ sources CONSTANT FINAL)
    Q_PROPERTY(bool helpShown READ helpShown NOTIFY changed FINAL)

public:
    explicit SourcePageModel(QObject *parent = nullptr);
    ~SourcePageModel() override;

    [[nodiscard]] AppState *app() const { return m_app; }
    void setApp(AppState *app);
    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    // The wall clock of the saved copy's age and the account's days; empty: the system's.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Where the saved libraries are (as AppState's loader keeps them); empty: the application's.
    void setSavedFolder(QString folder) { m_savedFolder = std::move(folder); }

    [[nodiscard]] QString sourceTitle() const;
    [[nodiscard]] QString typeLine() const;
    [[nodiscard]] QString countsLine() const;
    [[nodiscard]] bool accountShown() const;
    [[nodiscard]] QString accountText() const;
    [[nodiscard]] bool accountEnding() const;
    [[nodiscard]] bool canReload() const;
    [[nodiscard]] bool hasGuide() const;
    [[nodiscard]] QString guideSubtitle() const;
    [[nodiscard]] QString savedSubtitle() const;
    [[nodiscard]] bool checking() const;
    [[nodiscard]] QString checkingTitle() const;
    [[nodiscard]] qreal checkProgress() const;
    [[nodiscard]] QString offlineSoFar() const;
    [[nodiscard]] QString checkTitle() const;
    [[nodiscard]] QString checkSubtitle() const;
    [[nodiscard]] bool canCheck() const;
    [[nodiscard]] bool hideDead() const;
    [[nodiscard]] QString hideDeadSubtitle() const;
    [[nodiscard]] bool canForget() const;
    [[nodiscard]] SourceRows *sources() { return &m_sources; }
    [[nodiscard]] bool helpShown() const { return m_sources.rowCount() >= 2; }
    // True once the saved copy's size is known.
    [[nodiscard]] bool measured() const { return m_savedBytes.has_value(); }

    // Loads the active source again in the foreground.
    Q_INVOKABLE void reloadLibrary();
    // Loads the guide again without waiting for it and says so at the bottom of the window.
    Q_INVOKABLE void reloadGuide(QQuickItem *context);
    Q_INVOKABLE void startCheck();
    Q_INVOKABLE void stopCheck();
    Q_INVOKABLE void forgetCheck();
    // Turning it off always works; turning it on waits for a check to mark channels offline.
    Q_INVOKABLE void setHideDead(bool on);
    Q_INVOKABLE void clearSaved(QQuickItem *context);
    // A source row: its password asked for when this device lacks it, else made the main
    // source; the active one's row does nothing more.
    Q_INVOKABLE void openSource(QQuickItem *context, int row);
    Q_INVOKABLE void setExtra(int row, bool on);
    Q_INVOKABLE void askRemove(QQuickItem *context, int row);
    Q_INVOKABLE void addFreeChannels();
    Q_INVOKABLE void addAnotherSource();

    // What the invokables start, for code that awaits them.
    QCoro::Task<> clearSavedLibrary(QQuickItem *context);
    QCoro::Task<> enterSource(QQuickItem *context, int row);
    // True when the source was removed.
    QCoro::Task<bool> removeSource(QQuickItem *context, int row);

Q_SIGNALS:
    void changed();
    void appChanged();
    void settingsChanged();
    void navigatorChanged();

private:
    [[nodiscard]] QDateTime now() const;
    [[nodiscard]] std::optional<Source> sourceAt(int row) const;
    [[nodiscard]] int deadCount() const;
    [[nodiscard]] bool playerApi() const;
    void rebuild();
    void measure();

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_appWatch;
    QMetaObject::Connection m_settingsWatch;
    std::function<QDateTime()> m_clock;
    QString m_savedFolder;
    SourceRows m_sources;
    // None while it is being measured.
    std::optional<qint64> m_savedBytes;
    // Counts measurements, so an older one that ends late is dropped.
    int m_measuring = 0;
};

} // namespace brintle
