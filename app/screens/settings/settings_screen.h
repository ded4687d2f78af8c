#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("navigation/navigator.h")
Q_MOC_INCLUDE("state/profiles_state.h")

namespace brintle {

class Navigator;
class ProfilesState;

// The Settings tab: the sections with their texts in the language in use, which one is
// selected, whether the list and the page sit side by side, and the lock a Kids profile with a
// PIN meets. Each refresh (a change of the profiles, the screen shown again, the lock watch
// running out) reads the lock anew; while unlocked, the watch refreshes again a second after
// the unlock's time is up. A section page pushed in the narrow layout is closed once the lock
// is back, so a Kids profile never keeps one open.
class SettingsScreenModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::ProfilesState *profiles READ profiles WRITE setProfiles NOTIFY profilesChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    // The width the screen has; from kWideWidth on the list and the page sit side by side.
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY wideChanged FINAL)
    Q_PROPERTY(bool wide READ wide NOTIFY wideChanged FINAL)
    Q_PROPERTY(bool locked READ locked NOTIFY lockedChanged FINAL)
    Q_PROPERTY(int selected READ selected NOTIFY selectedChanged FINAL)
    Q_PROPERTY(QString selectedTitle READ selectedTitle NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString selectedSubtitle READ selectedSubtitle NOTIFY textsChanged FINAL)
    // Under the heading for a profile with settings of its own; empty otherwise.
    Q_PROPERTY(QString note READ note NOTIFY textsChanged FINAL)
    // How long after a refresh the lock watch refreshes again.
    Q_PROPERTY(int lockWatchMs READ lockWatchMs WRITE setLockWatchMs NOTIFY lockWatchMsChanged FINAL)

public:
    static constexpr qreal kWideWidth = 860;
    // A second past the unlock's 300 seconds, so the refresh finds it over.
    static constexpr int kLockWatchMs = 301'000;

    enum Roles { TitleRole = Qt::UserRole + 1, SubtitleRole, IconRole, SelectedRole };

    explicit SettingsScreenModel(QObject *parent = nullptr);

    [[nodiscard]] ProfilesState *profiles() const { return m_profiles; }
    void setProfiles(ProfilesState *profiles);
    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    [[nodiscard]] qreal width() const { return m_width; }
    void setWidth(qreal width);
    [[nodiscard]] bool wide() const { return m_width >= kWideWidth; }
    [[nodiscard]] bool locked() const { return m_locked; }
    [[nodiscard]] int selected() const { return m_selected; }
    [[nodiscard]] QString selectedTitle() const;
    [[nodiscard]] QString selectedSubtitle() const;
    [[nodiscard]] QString note() const;
    [[nodiscard]] int lockWatchMs() const { return m_lockWatch.interval(); }
    void setLockWatchMs(int ms);
    // Whether the lock watch is waiting to refresh.
    [[nodiscard]] bool lockWatching() const { return m_lockWatch.isActive(); }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Reads the lock again, as when the screen is shown.
    Q_INVOKABLE void refresh();
    // A tile activated: wide, its section is selected; narrow, its page is pushed.
    Q_INVOKABLE void activate(int row);
    // A tile focused: wide, its section is selected, so moving along the list shows each page.
    Q_INVOKABLE void focusTile(int row);
    // "Enter PIN": asks for the PIN over the window of `context` and, when it is right, opens
    // the settings for the unlock's time.
    Q_INVOKABLE void enterPin(QQuickItem *context);
    // "Who's watching?": the profile picker as a page.
    Q_INVOKABLE void pickProfile();

Q_SIGNALS:
    void profilesChanged();
    void navigatorChanged();
    void wideChanged();
    void lockedChanged();
    void selectedChanged();
    void textsChanged();
    void lockWatchMsChanged();

private:
    void select(int row);
    void watchLock();
    void announceTexts();

    QPointer<ProfilesState> m_profiles;
    QPointer<Navigator> m_navigator;
    qreal m_width = 0;
    bool m_locked = false;
    int m_selected = 0;
    QTimer m_lockWatch;
    // The section page this screen put on the stack, while it is there.
    QPointer<QQuickItem> m_pushed;
};

} // namespace brintle
