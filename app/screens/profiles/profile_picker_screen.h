#pragma once

#include "models/profile.h"

#include <QAbstractListModel>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

class QQuickItem;

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/profiles_state.h")

namespace brintle {

class ProfilesState;

// A profile's colour: the UTF-16 code units of its id summed, modulo the six avatar colours,
// so renaming a profile keeps its colour.
[[nodiscard]] QColor avatarColor(const QString &profileId);
// The letter on a profile's disc: the first user-perceived character of the trimmed name in
// upper case (a flag or a joined emoji whole), "?" for a blank name.
[[nodiscard]] QString avatarLetter(const QString &name);

// The hint of the PIN asked before `profile` becomes the current one, or nothing when no PIN
// is needed.
[[nodiscard]] std::optional<QString> switchPinHint(const ProfilesState &profiles, const Profile &profile);
// Makes `profile` the current one, asking for the PIN when the profiles' rules want it: true
// when it is now current, false when the PIN was wrong or the dialog was left.
QCoro::Task<bool> switchProfile(QQuickItem *context, ProfilesState *profiles, Profile profile);

// The tiles of "Who's watching?": one per profile in stored order. Rebuilt whenever the
// profiles change.
class ProfilePickerModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::ProfilesState *profiles READ profiles WRITE setProfiles NOTIFY profilesChanged FINAL)
    // The row of the current profile, which takes the first focus.
    Q_PROPERTY(int currentRow READ currentRow NOTIFY currentRowChanged FINAL)

public:
    enum Roles {
        ProfileIdRole = Qt::UserRole + 1,
        NameRole,
        KidsRole,
        LockBadgeRole,
        CurrentRole,
        ColorRole,
        LetterRole
    };

    explicit ProfilePickerModel(QObject *parent = nullptr);

    [[nodiscard]] ProfilesState *profiles() const { return m_profiles; }
    void setProfiles(ProfilesState *profiles);
    [[nodiscard]] int currentRow() const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Switches to the profile of `row` (see switchProfile); `chosen` follows when it worked.
    Q_INVOKABLE void choose(QQuickItem *context, int row);

Q_SIGNALS:
    void profilesChanged();
    void currentRowChanged();
    void chosen();

private:
    void rebuild();

    QPointer<ProfilesState> m_profiles;
    std::vector<Profile> m_rows;
};

} // namespace brintle
