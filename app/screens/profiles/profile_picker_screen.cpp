/*
 * Turns the stored profiles into picker tiles and carries the choice of a tile through to a
 * profile switch. The model keeps its own copy of the profiles and refreshes it from ProfilesState
 * on each change signal, so a view reads the copy while the current id and the PIN state are asked
 * live. A choice starts a detached coroutine that asks for the PIN where one is needed, selects
 * the profile and then reports back through a signal. Both the model and the state may be
 * destroyed while the PIN dialog is open, so they are watched through QPointer.
 */
#include "screens/profiles/profile_picker_screen.h"

#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"
#include "state/profiles_state.h"
#include "widgets/pin_dialog.h"

#include <QQuickItem>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace brintle {

namespace {

constexpr std::array<QRgb, 6> kAvatarColors = {0xFFFF3D71, 0xFFFFB02E, 0xFF2FBF8F, 0xFF5B8CFF, 0xFF9D4EDD, 0xFFFF7B00};

} // namespace

QColor avatarColor(const QString &profileId)
{
    // The id "ab" gives 97 + 98 = 195, and 195 % 6 = 3 picks the fourth colour. The sum is
    // unsigned, so the index stays within the array even if it wraps.
    unsigned sum = 0;
    for (const QChar unit : profileId)
        sum += unit.unicode();
    return QColor::fromRgba(kAvatarColors[sum % kAvatarColors.size()]);
}

QString avatarLetter(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // Cutting by QChar could split a surrogate pair or a joined emoji. toNextBoundary() gives -1
    // when there is no further boundary, and then the whole trimmed name is used. Upper-casing
    // comes last because it may lengthen the text: "ß" becomes "SS".
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    return trimmed.left(end > 0 ? end : trimmed.size()).toUpper();
}

std::optional<QString> switchPinHint(const ProfilesState &profiles, const Profile &profile)
{
    // Choosing the profile that is already current asks for nothing, even when that profile is
    // locked.
    if (profile.id == profiles.currentId() || !profiles.needsPinToEnter(profile))
        return std::nullopt;
    // The lock is named first, so a locked profile gets this hint even when the switch also leaves
    // a Kids profile.
    if (profile.locked)
        return profile.name + QStringLiteral(" is locked.");
    return brintle::tr(QStringLiteral("Leaving a Kids profile needs the PIN."));
}

// The profile is taken by value because the coroutine may suspend in the PIN dialog, and a
// reference into the model's rows could dangle after a rebuild.
QCoro::Task<bool> switchProfile(QQuickItem *context, ProfilesState *profiles, Profile profile)
{
    const QPointer<ProfilesState> state(profiles);
    if (!state)
        co_return false;
    if (const std::optional<QString> hint = switchPinHint(*state, profile)) {
        auto asking = askPin(context, state, brintle::tr(QStringLiteral("Enter PIN")), *hint);
        const bool entered = co_await std::move(asking);
        // The state is tested again after the wait, since it can be destroyed while the dialog is
        // open.
        if (!entered || !state)
            co_return false;
    }
    state->select(profile.id);
    co_return true;
}

ProfilePickerModel::ProfilePickerModel(QObject *parent) : QAbstractListModel(parent) {}

void ProfilePickerModel::setProfiles(ProfilesState *profiles)
{
    if (profiles == m_profiles)
        return;
    // The old state is cut off first, or its signal would go on rebuilding a model that now shows
    // another one.
    if (m_profiles)
        disconnect(m_profiles, nullptr, this, nullptr);
    m_profiles = profiles;
    if (m_profiles)
        connect(m_profiles, &ProfilesState::changed, this, &ProfilePickerModel::rebuild);
    // The rows are refilled before the signal, so a handler of profilesChanged already sees the
    // new tiles.
    rebuild();
    Q_EMIT profilesChanged();
}

int ProfilePickerModel::currentRow() const
{
    if (!m_profiles)
        return -1;
    const QString current = m_profiles->currentId();
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].id == current)
            return int(row);
    return -1;
}

int ProfilePickerModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent reports no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProfilePickerModel::data(const QModelIndex &index, int role) const
{
    // Rejects an invalid index, a row past the end, an index of another model and one with a
    // parent, so the unchecked access to m_rows below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Profile &profile = m_rows[std::size_t(index.row())];
    switch (role) {
    case ProfileIdRole:
        return profile.id;
    case NameRole:
        return profile.name;
    case KidsRole:
        return profile.kids;
    case LockBadgeRole:
        // A locked profile shows its badge only while a PIN exists.
        return profile.locked && m_profiles && m_profiles->hasPin();
    case CurrentRole:
        return m_profiles && profile.id == m_profiles->currentId();
    case ColorRole:
        return avatarColor(profile.id);
    case LetterRole:
        return avatarLetter(profile.name);
    default:
        return {};
    }
}

QHash<int, QByteArray> ProfilePickerModel::roleNames() const
{
    return {{ProfileIdRole, "profileId"}, {NameRole, "name"},       {KidsRole, "kids"},    {LockBadgeRole, "lockBadge"},
            {CurrentRole, "current"},     {ColorRole, "discColor"}, {LetterRole, "letter"}};
}

void ProfilePickerModel::choose(QQuickItem *context, int row)
{
    if (!m_profiles || row < 0 || row >= rowCount())
        return;
    // The lambda captures nothing and takes its values as parameters: those are copied into the
    // coroutine frame, while captures would die with the lambda object at the first suspension.
    auto run = [](QPointer<ProfilePickerModel> self, QQuickItem *context, ProfilesState *profiles,
                  Profile profile) -> QCoro::Task<> {
        auto switching = switchProfile(context, profiles, std::move(profile));
        const bool switched = co_await std::move(switching);
        if (switched && self)
            Q_EMIT self->chosen();
    };
    detach(run(this, context, m_profiles, m_rows[std::size_t(row)]), QStringLiteral("profile switch"));
}

void ProfilePickerModel::rebuild()
{
    std::vector<Profile> rows = m_profiles ? m_profiles->profiles() : std::vector<Profile>{};
    // Compares ids in order, so a renamed profile counts as the same tile, while an added, removed
    // or moved one leads to a reset.
    const bool sameTiles = std::equal(rows.begin(), rows.end(), m_rows.begin(), m_rows.end(),
                                      [](const Profile &a, const Profile &b) { return a.id == b.id; });
    if (sameTiles) {
        // The profiles notify on every PIN try as well: tiles, and the focus on them, stay.
        m_rows = std::move(rows);
        // With no rows there is no valid index range to announce.
        if (!m_rows.empty())
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    } else {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    // Sent in both cases, because the current profile can change while the tiles stay the same.
    Q_EMIT currentRowChanged();
}

} // namespace brintle
