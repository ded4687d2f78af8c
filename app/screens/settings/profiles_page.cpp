/*
 * Lists the profiles and runs the dialogs that add, edit and delete them or manage the PIN.
 * ProfilesState owns the data: its change signal leads to rebuild(), which derives fresh rows and
 * lets ProfileRows work out the smallest update. The invokables for QML start coroutines and
 * detach them, while the coroutines can also be awaited directly. Page, state and on-screen item
 * can all vanish while a dialog is open, so the coroutines hold them through QPointers and check
 * those they still need after a wait. ProfileEditModel serves the edit dialog, storing its
 * switches at once and leaving the other options to the page.
 */
#include "screens/settings/profiles_page.h"

#include "controls/confirm_dialog.h"
#include "controls/popup_layer.h"
#include "controls/toast.h"
#include "l10n/l10n.h"
#include "navigation/navigator.h"
#include "screens/profiles/profile_picker_screen.h"
#include "screens/settings/settings_pages.h"
#include "services/diagnostics/detach.h"
#include "state/app_state.h"
#include "state/profiles_state.h"
#include "widgets/pin_dialog.h"

#include <QQuickItem>
#include <QVariantMap>

#include <algorithm>

namespace brintle {

namespace {

// Returns a copy, so the result stays valid when the state's vector changes later; nullopt when
// the id is gone.
std::optional<Profile> findProfile(const ProfilesState &profiles, const QString &id)
{
    const std::vector<Profile> &all = profiles.profiles();
    const auto found = std::find_if(all.begin(), all.end(), [&](const Profile &p) { return p.id == id; });
    if (found == all.end())
        return std::nullopt;
    return *found;
}

// The page that asked is still shown: a dialog that follows another opens only then.
bool stillShown(const QPointer<QQuickItem> &context)
{
    return context && context->window();
}

} // namespace

// A locked profile gets its tag only while a PIN exists. With kids, locked and ownSettings set but
// no PIN, the result is "Kids · Own settings".
QString profileTags(const Profile &profile, bool hasPin)
{
    QStringList tags;
    if (profile.kids)
        tags << QStringLiteral("Kids");
    if (profile.locked && hasPin)
        tags << QStringLiteral("PIN to open");
    if (profile.ownSettings)
        tags << QStringLiteral("Own settings");
    if (tags.isEmpty())
        return QStringLiteral("Own My List, history and resume positions");
    return tags.join(QStringLiteral(" \u00B7 "));
}

// The derived texts and the colour are compared as well as the profile, because a row can change
// while its profile does not: choosing another current profile moves the "in use" mark, and
// another language rewrites it.
bool ProfileRows::Row::operator==(const Row &other) const
{
    return profile.id == other.profile.id && profile.name == other.profile.name && profile.kids == other.profile.kids
        && profile.locked == other.profile.locked && profile.ownSettings == other.profile.ownSettings
        && title == other.title && tags == other.tags && color == other.color && letter == other.letter;
}

int ProfileRows::rowCount(const QModelIndex &parent) const
{
    // A list has no children, so a valid parent has zero rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProfileRows::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[std::size_t(index.row())];
    switch (role) {
    case TitleRole:
        return row.title;
    case TagsRole:
        return row.tags;
    case DiscColorRole:
        return row.color;
    case LetterRole:
        return row.letter;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProfileRows::roleNames() const
{
    return {{TitleRole, "shownName"}, {TagsRole, "tags"}, {DiscColorRole, "discColor"}, {LetterRole, "letter"}};
}

void ProfileRows::setRows(std::vector<Row> rows)
{
    // The sizes must be compared first: std::equal gets no end for m_rows and would read past it
    // if the new list were longer. Ids alone decide, so a renamed profile is still the same row,
    // while an added, removed or moved one leads to a reset.
    const bool sameProfiles = rows.size() == m_rows.size()
        && std::equal(rows.begin(), rows.end(), m_rows.begin(),
                      [](const Row &a, const Row &b) { return a.profile.id == b.profile.id; });
    if (!sameProfiles) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Unchanged rows raise no signal, so views refresh only what differs.
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = std::move(rows[i]);
        const QModelIndex at = index(int(i));
        Q_EMIT dataChanged(at, at);
    }
}

// The opened profile is kept as a copy for profile() to fall back on once its id is no longer
// stored.
ProfileEditModel::ProfileEditModel(ProfilesState *profiles, Profile opened, QObject *parent)
    : QObject(parent), m_profiles(profiles), m_opened(std::move(opened))
{
    if (m_profiles)
        connect(m_profiles, &ProfilesState::changed, this, &ProfileEditModel::changed);
}

Profile ProfileEditModel::profile() const
{
    if (!m_profiles)
        return m_opened;
    return findProfile(*m_profiles, m_opened.id).value_or(m_opened);
}

// Compares with the opened id, so the option disappears if this profile becomes the current one
// while the dialog is open.
bool ProfileEditModel::canUse() const
{
    return m_profiles && m_profiles->currentId() != m_opened.id;
}

bool ProfileEditModel::hasPin() const
{
    return m_profiles && m_profiles->hasPin();
}

bool ProfileEditModel::canDelete() const
{
    return m_profiles && m_profiles->profiles().size() >= 2;
}

void ProfileEditModel::store(const Profile &profile)
{
    // A profile deleted meanwhile is not brought back.
    if (m_profiles && findProfile(*m_profiles, profile.id))
        m_profiles->update(profile);
}

void ProfileEditModel::setKids(bool on)
{
    // copyWith() takes its arguments by position, in the order name, kids, locked, ownSettings;
    // nullopt marks those not being set. Starting from profile() rather than m_opened keeps
    // changes stored since the dialog opened.
    store(profile().copyWith(std::nullopt, on));
}

void ProfileEditModel::setOwnSettings(bool on)
{
    store(profile().copyWith(std::nullopt, std::nullopt, std::nullopt, on));
}

void ProfileEditModel::setLocked(bool on)
{
    // Locking needs a PIN, so switching it on without one is ignored. Switching it off works
    // either way.
    if (hasPin() || !on)
        store(profile().copyWith(std::nullopt, std::nullopt, on));
}

ProfileEditModel::Choice ProfileEditModel::choiceOf(const QVariant &answer)
{
    // An answer that is not a string becomes empty text and so ends as Choice::none, as does an
    // unknown word.
    const QString text = answer.typeId() == QMetaType::QString ? answer.toString() : QString();
    if (text == QLatin1String("use"))
        return Choice::use;
    if (text == QLatin1String("rename"))
        return Choice::rename;
    if (text == QLatin1String("delete"))
        return Choice::remove;
    return Choice::none;
}

ProfilesPageModel::ProfilesPageModel(QObject *parent) : QObject(parent)
{
    // Row titles contain translated text, so a language change has to build them again.
    connect(L10n::instance(), &L10n::changed, this, &ProfilesPageModel::rebuild);
}

ProfilesPageModel::~ProfilesPageModel() = default;

void ProfilesPageModel::setApp(AppState *app)
{
    if (app == m_app)
        return;
    m_app = app;
    Q_EMIT appChanged();
}

void ProfilesPageModel::setProfiles(ProfilesState *profiles)
{
    if (profiles == m_profiles)
        return;
    // Drops the watch on the previous state, which would otherwise keep triggering rebuilds of
    // rows it no longer supplies.
    disconnect(m_profilesWatch);
    m_profiles = profiles;
    if (m_profiles)
        m_profilesWatch = connect(m_profiles, &ProfilesState::changed, this, &ProfilesPageModel::rebuild);
    Q_EMIT profilesChanged();
    rebuild();
}

void ProfilesPageModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

// Without a state the rows become empty. Otherwise the order is the one ProfilesState stores.
void ProfilesPageModel::rebuild()
{
    std::vector<ProfileRows::Row> rows;
    if (m_profiles) {
        const QString currentId = m_profiles->currentId();
        const QString inUse = brintle::tr(QStringLiteral("  ·  in use"));
        for (const Profile &profile : m_profiles->profiles()) {
            // The colour comes from the id and the letter from the name, so renaming a profile can
            // change its letter but not its colour.
            rows.push_back({profile, profile.id == currentId ? profile.name + inUse : profile.name,
                            profileTags(profile, m_profiles->hasPin()), avatarColor(profile.id),
                            avatarLetter(profile.name)});
        }
    }
    m_rows.setRows(std::move(rows));
    // Raised after the rows are set, so a handler of changed() that reads them finds the new ones.
    // canAdd, canPick, hasPin and the subtitle all notify through it.
    Q_EMIT changed();
}

bool ProfilesPageModel::canAdd() const
{
    return m_profiles && m_profiles->profiles().size() < std::size_t(kMaxProfiles);
}

QString ProfilesPageModel::addSubtitle() const
{
    // The limit is spelled out in the text, so it has to change together with kMaxProfiles.
    // Without a state the general text is shown, although canAdd() is false then too.
    if (m_profiles && !canAdd())
        return QStringLiteral("The limit is eight profiles");
    return brintle::tr(QStringLiteral("Each profile keeps its own My List, history and resume positions"));
}

bool ProfilesPageModel::canPick() const
{
    return m_profiles && m_profiles->profiles().size() >= 2;
}

bool ProfilesPageModel::hasPin() const
{
    return m_profiles && m_profiles->hasPin();
}

// Answers nullopt when the list is full, there is no state, the dialog is not confirmed or the
// page is gone. Room is checked before the dialog and again after it.
QCoro::Task<std::optional<Profile>> ProfilesPageModel::add(QQuickItem *context)
{
    if (!canAdd())
        co_return std::nullopt;
    const QPointer<ProfilesPageModel> self(this);
    const QPointer<QQuickItem> shown(context);
    QVariantMap properties;
    properties.insert(QStringLiteral("maxLength"), kProfileNameLength);
    auto opening = openPopup(context, Popup::Kind::NewProfile, std::move(properties));
    const QVariantMap answer = (co_await std::move(opening)).toMap();
    // Another device may have filled the list while the dialog was open.
    if (!self || !answer.value(QStringLiteral("ok")).toBool() || !self->canAdd())
        co_return std::nullopt;
    // Not null here: canAdd() was true just above, and nothing is awaited in between.
    ProfilesState *profiles = self->m_profiles;
    const Profile added =
        profiles->add(answer.value(QStringLiteral("name")).toString(), answer.value(QStringLiteral("kids")).toBool());
    if (added.kids && !profiles->hasPin() && stillShown(shown))
        toast(shown, brintle::tr(QStringLiteral("Set a PIN below so children cannot leave this profile")));
    co_return added;
}

void ProfilesPageModel::addProfile(QQuickItem *context)
{
    // The lambda captures nothing and takes its data as parameters, because parameters are copied
    // into the coroutine's frame while captures would die with the lambda at the end of this
    // function. It also drops the result, turning the task into a plain Task<>.
    auto run = [](ProfilesPageModel *self, QQuickItem *context) -> QCoro::Task<> {
        auto adding = self->add(context);
        co_await std::move(adding);
    };
    detach(run(this, context), QStringLiteral("profile add"));
}

// The profile is taken by value, since the row it came from may be rebuilt while the dialog is
// open.
QCoro::Task<> ProfilesPageModel::edit(QQuickItem *context, Profile profile)
{
    if (!m_profiles)
        co_return;
    const QPointer<ProfilesPageModel> self(this);
    const QPointer<QQuickItem> shown(context);
    auto model = std::make_unique<ProfileEditModel>(m_profiles, profile);
    QVariantMap properties;
    // The raw pointer is taken before the model is moved into openPopup() below, which receives
    // its ownership.
    properties.insert(QStringLiteral("edit"), QVariant::fromValue(static_cast<QObject *>(model.get())));
    auto opening = openPopup(context, Popup::Kind::EditProfile, std::move(properties), std::move(model));
    const ProfileEditModel::Choice choice = ProfileEditModel::choiceOf(co_await std::move(opening));
    if (!self || !self->m_profiles || !stillShown(shown) || choice == ProfileEditModel::Choice::none)
        co_return;
    ProfilesState *profiles = self->m_profiles;
    // The dialog's switches may have stored changes meanwhile, so the current version is used; the
    // one passed in serves only if the id is gone.
    const Profile latest = findProfile(*profiles, profile.id).value_or(profile);
    switch (choice) {
    case ProfileEditModel::Choice::use: {
        auto switching = switchProfile(shown, profiles, latest);
        co_await std::move(switching);
        break;
    }
    case ProfileEditModel::Choice::rename: {
        auto asking = askRename(shown, latest.name);
        const std::optional<QString> name = co_await std::move(asking);
        if (!name || name->isEmpty() || !self || !self->m_profiles)
            co_return;
        // Looked up once more after the rename dialog, so that only the name changes and other
        // edits made during the wait survive. A profile deleted by then is left alone.
        if (const std::optional<Profile> now = findProfile(*self->m_profiles, profile.id))
            self->m_profiles->update(now->copyWith(name));
        break;
    }
    case ProfileEditModel::Choice::remove: {
        auto removing = self->remove(shown, latest);
        co_await std::move(removing);
        break;
    }
    case ProfileEditModel::Choice::none:
        break;
    }
}

void ProfilesPageModel::editProfile(QQuickItem *context, int row)
{
    // The row number comes from QML and may be out of date, so it is checked before it indexes the
    // vector.
    if (row < 0 || row >= m_rows.rowCount())
        return;
    detach(edit(context, m_rows.rows()[std::size_t(row)].profile), QStringLiteral("profile edit"));
}

// With fewer than two profiles it answers false without asking, so the last one stays.
QCoro::Task<bool> ProfilesPageModel::remove(QQuickItem *context, Profile profile)
{
    if (!m_profiles || m_profiles->profiles().size() < 2)
        co_return false;
    const QPointer<ProfilesPageModel> self(this);
    // The action's label is shown as composed, in every language.
    auto asking = confirmDialog(
        context, brintle::trf(QStringLiteral("Delete \"{name}\"?"), {{QStringLiteral("name"), profile.name}}),
        brintle::tr(QStringLiteral("Its My List, history and resume positions are deleted from this device.")),
        QStringLiteral("Delete"));
    const bool confirmed = co_await std::move(asking);
    // The profile leaves ProfilesState first. If that is refused, forgetProfile() is not reached
    // and its lists stay.
    if (!confirmed || !self || !self->m_profiles || !self->m_profiles->remove(profile.id))
        co_return false;
    if (self->m_app) {
        auto forgetting = self->m_app->forgetProfile(profile.id);
        co_await std::move(forgetting);
    }
    co_return true;
}

void ProfilesPageModel::pickProfile()
{
    if (m_navigator && canPick())
        m_navigator->openProfilePicker();
}

// The new PIN is stored even when the page is no longer shown; only the toast depends on that.
QCoro::Task<> ProfilesPageModel::choosePin(QQuickItem *context)
{
    const QPointer<ProfilesPageModel> self(this);
    const QPointer<QQuickItem> shown(context);
    auto asking = askNewPin(context);
    const std::optional<QString> pin = co_await std::move(asking);
    if (!pin || !self || !self->m_profiles)
        co_return;
    self->m_profiles->setPin(*pin);
    if (stillShown(shown))
        toast(shown, QStringLiteral("PIN set"));
}

QCoro::Task<> ProfilesPageModel::replacePin(QQuickItem *context)
{
    // hasPin() also covers a missing state, so m_profiles is not null when it goes to askPin().
    if (!hasPin())
        co_return;
    const QPointer<ProfilesPageModel> self(this);
    const QPointer<QQuickItem> shown(context);
    auto checking = askPin(context, m_profiles, brintle::tr(QStringLiteral("Current PIN")));
    // The current PIN has to be confirmed first. The page must still be shown as well, because a
    // second dialog follows.
    if (!co_await std::move(checking) || !self || !self->m_profiles || !stillShown(shown))
        co_return;
    auto asking = askNewPin(shown, brintle::tr(QStringLiteral("Choose a new PIN")));
    const std::optional<QString> pin = co_await std::move(asking);
    if (!pin || !self || !self->m_profiles)
        co_return;
    self->m_profiles->setPin(*pin);
    if (stillShown(shown))
        toast(shown, QStringLiteral("PIN changed"));
}

QCoro::Task<> ProfilesPageModel::dropPin(QQuickItem *context)
{
    if (!hasPin())
        co_return;
    const QPointer<ProfilesPageModel> self(this);
    const QPointer<QQuickItem> shown(context);
    auto checking = askPin(context, m_profiles, brintle::tr(QStringLiteral("Current PIN")));
    // Any failed check leaves the PIN in place; clearPin() runs only after the current one was
    // confirmed.
    if (!co_await std::move(checking) || !self || !self->m_profiles || !stillShown(shown))
        co_return;
    self->m_profiles->clearPin();
    toast(shown, QStringLiteral("PIN removed"));
}

void ProfilesPageModel::setPin(QQuickItem *context)
{
    detach(choosePin(context), QStringLiteral("PIN set"));
}

void ProfilesPageModel::changePin(QQuickItem *context)
{
    detach(replacePin(context), QStringLiteral("PIN change"));
}

void ProfilesPageModel::removePin(QQuickItem *context)
{
    detach(dropPin(context), QStringLiteral("PIN removal"));
}

} // namespace brintle
