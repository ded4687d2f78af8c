#pragma once

#include "models/profile.h"

#include <QAbstractListModel>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QQuickItem;

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("navigation/navigator.h")
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/profiles_state.h")

namespace brintle {

class AppState;
class Navigator;
class ProfilesState;

// The most profiles one device keeps.
inline constexpr int kMaxProfiles = 8;

// What sets a profile apart, as its row says it: "Kids", "PIN to open" (only while a PIN is
// set), "Own settings", joined by " · "; a profile with none of them owns its lists. Not
// translated.
[[nodiscard]] QString profileTags(const Profile &profile, bool hasPin);

// The profiles as the profiles page lists them, in stored order. Rows of the same profiles in
// the same order change in place, so the row that has the focus keeps it.
class ProfileRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by ProfilesPageModel")

public:
    struct Row {
        Profile profile;
        // The name, and "  ·  in use" after the current one's, translated.
        QString title;
        QString tags;
        QColor color;
        QString letter;
        bool operator==(const Row &other) const;
    };
    enum Roles { TitleRole = Qt::UserRole + 1, TagsRole, DiscColorRole, LetterRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const std::vector<Row> &rows() const { return m_rows; }
    void setRows(std::vector<Row> rows);

private:
    std::vector<Row> m_rows;
};

// The edit dialog's view of one profile: looked up again by id whenever the profiles change,
// the profile it was opened with while that id is gone. Its switches store at once.
class ProfileEditModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by ProfilesPageModel")
    Q_PROPERTY(QString name READ name NOTIFY changed FINAL)
    // "Use this profile": only for another than the current one.
    Q_PROPERTY(bool canUse READ canUse NOTIFY changed FINAL)
    Q_PROPERTY(bool kids READ kids NOTIFY changed FINAL)
    Q_PROPERTY(bool ownSettings READ ownSettings NOTIFY changed FINAL)
    Q_PROPERTY(bool locked READ locked NOTIFY changed FINAL)
    // "Needs PIN to open" shows only while a PIN is set.
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY changed FINAL)
    // "Delete": never for the last profile.
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed FINAL)

public:
    // What the dialog answers: the option chosen that runs once it is closed.
    enum class Choice { none, use, rename, remove };

    ProfileEditModel(ProfilesState *profiles, Profile opened, QObject *parent = nullptr);

    [[nodiscard]] Profile profile() const;
    [[nodiscard]] QString name() const { return profile().name; }
    [[nodiscard]] bool canUse() const;
    [[nodiscard]] bool kids() const { return profile().kids; }
    [[nodiscard]] bool ownSettings() const { return profile().ownSettings; }
    [[nodiscard]] bool locked() const { return profile().locked; }
    [[nodiscard]] bool hasPin() const;
    [[nodiscard]] bool canDelete() const;

    Q_INVOKABLE void setKids(bool on);
    Q_INVOKABLE void setOwnSettings(bool on);
    Q_INVOKABLE void setLocked(bool on);

    // The dialog's answer ("use", "rename", "delete") as a choice.
    [[nodiscard]] static Choice choiceOf(const QVariant &answer);

Q_SIGNALS:
    void changed();

private:
    void store(const Profile &profile);

    QPointer<ProfilesState> m_profiles;
    Profile m_opened;
};

// The "Profiles & PIN" page: one row per profile, adding one (up to eight), editing and
// deleting them, the profile picker, and setting, changing or removing the PIN. It holds nothing
// of its own; the rows are read from ProfilesState again whenever it changes.
class ProfilesPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ app WRITE setApp NOTIFY appChanged FINAL)
    Q_PROPERTY(brintle::ProfilesState *profiles READ profiles WRITE setProfiles NOTIFY profilesChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)

    Q_PROPERTY(brintle::ProfileRows *rows READ rows CONSTANT FINAL)
    // Whether there are profiles to show at all.
    Q_PROPERTY(bool shown READ shown NOTIFY changed FINAL)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed FINAL)
    Q_PROPERTY(QString addSubtitle READ addSubtitle NOTIFY changed FINAL)
    // "Who's watching?" from two profiles.
    Q_PROPERTY(bool canPick READ canPick NOTIFY changed FINAL)
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY changed FINAL)

public:
    explicit ProfilesPageModel(QObject *parent = nullptr);
    ~ProfilesPageModel() override;

    [[nodiscard]] AppState *app() const { return m_app; }
    void setApp(AppState *app);
    [[nodiscard]] ProfilesState *profiles() const { return m_profiles; }
    void setProfiles(ProfilesState *profiles);
    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);

    [[nodiscard]] ProfileRows *rows() { return &m_rows; }
    [[nodiscard]] bool shown() const { return m_profiles != nullptr; }
    [[nodiscard]] bool canAdd() const;
    [[nodiscard]] QString addSubtitle() const;
    [[nodiscard]] bool canPick() const;
    [[nodiscard]] bool hasPin() const;

    Q_INVOKABLE void addProfile(QQuickItem *context);
    Q_INVOKABLE void editProfile(QQuickItem *context, int row);
    Q_INVOKABLE void pickProfile();
    Q_INVOKABLE void setPin(QQuickItem *context);
    Q_INVOKABLE void changePin(QQuickItem *context);
    Q_INVOKABLE void removePin(QQuickItem *context);

    // What the invokables start, for code that awaits them. `add` answers the new profile.
    QCoro::Task<std::optional<Profile>> add(QQuickItem *context);
    QCoro::Task<> edit(QQuickItem *context, Profile profile);
    QCoro::Task<> choosePin(QQuickItem *context);
    QCoro::Task<> replacePin(QQuickItem *context);
    QCoro::Task<> dropPin(QQuickItem *context);
    // Asks before deleting the profile; true when it is gone and its lists with it.
    QCoro::Task<bool> remove(QQuickItem *context, Profile profile);

Q_SIGNALS:
    void changed();
    void appChanged();
    void profilesChanged();
    void navigatorChanged();

private:
    void rebuild();

    QPointer<AppState> m_app;
    QPointer<ProfilesState> m_profiles;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_profilesWatch;
    ProfileRows m_rows;
};

} // namespace brintle
