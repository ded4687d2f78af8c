/*
 * Drives the sync settings page: a snapshot of the sync state and the time become a plain list of
 * rows, and the row model is changed step by step to match it. Every update takes that one path,
 * through SyncPageModel::rebuild(). An activated row is found by its id, which picks the dialog or
 * request to start. A SyncDialog gathers the fields, sends one request at a time and reports done
 * only on success; the page follows the popup's answer and the sync state's updates. A helper
 * asking for a source's password is here too.
 */
#include "screens/settings/sync_page.h"

#include "controls/confirm_dialog.h"
#include "controls/popup_layer.h"
#include "controls/toast.h"
#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"
#include "services/net/redact.h"
#include "state/app_state.h"
#include "state/sync_state.h"

#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace brintle {

// Shows the password popup and stores what was typed. The source is taken by value, so it outlives
// the wait even if the caller's rows are rebuilt meanwhile.
QCoro::Task<> askSourcePassword(QQuickItem *context, AppState *app, Source source)
{
    QPointer<AppState> state(app);
    // The table's key, its quotes included.
    const QString title = QStringLiteral("Password for \"{name}\"");
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), brintle::trf(title, {{QStringLiteral("name"), source.name}}));
    const QVariant answer = co_await openPopup(context, Popup::Kind::SourcePassword, std::move(properties));
    // An answer that is no text, an empty password or an app destroyed during the wait ends here,
    // and nothing is stored.
    if (!state || answer.typeId() != QMetaType::QString || answer.toString().isEmpty())
        co_return;
    co_await state->setSourcePassword(std::move(source), answer.toString());
}

SyncSnapshot SyncSnapshot::of(const SyncState &sync)
{
    // The values go in by position, so their order has to follow that of the fields; several share
    // a type, and a swap of those would still compile.
    return {sync.signedIn(),      sync.busy(),   sync.error(), sync.lastSync(),
            sync.keptFavorites(), sync.server(), sync.email(), sync.autoSync()};
}

QString syncAgo(const QDateTime &last, const QDateTime &now)
{
    const qint64 seconds = last.secsTo(now);
    if (seconds < 45)
        return brintle::tr(QStringLiteral("just now"));
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return brintle::trf(QStringLiteral("{n} min ago"), {{QStringLiteral("n"), minutes}});
    const qint64 hours = minutes / 60;
    // Whole days, cut off: 50 hours read as 2 days, while 23 hours still read as hours.
    if (hours > 23)
        return brintle::trf(QStringLiteral("{n} days ago"), {{QStringLiteral("n"), hours / 24}});
    return brintle::trf(QStringLiteral("{n} h ago"), {{QStringLiteral("n"), hours}});
}

QString syncServerShown(const QString &server)
{
    static const QRegularExpression scheme(QStringLiteral("^https?://"));
    QString shown = server;
    return shown.remove(scheme);
}

QString syncServerTyped(const QString &server)
{
    static const QString secure = QStringLiteral("https://");
    // Takes off https only. A plain http address keeps its scheme in the field, so submitting it
    // again does not lose which of the two it was.
    return server.startsWith(secure) ? server.mid(secure.size()) : server;
}

// The result depends on the arguments and the current language. SyncRows::setRows() matches rows
// by id and SyncPageModel::activate() looks them up by it, so an id must be unique within a list
// and stay the same between calls. Rows that both states share come in the same order, so signing
// in or out leaves them standing.
std::vector<SyncRow> syncPageRows(const SyncSnapshot &state, const QDateTime &now)
{
    using Kind = SyncRow::Kind;
    auto tr = [](const char *text) { return brintle::tr(QString::fromUtf8(text)); };
    auto header = [](const char *id, const char *english) {
        return SyncRow{.id = QString::fromLatin1(id), .kind = Kind::header, .title = QString::fromUtf8(english)};
    };
    auto action = [&](const char *id, const char *icon, const char *title, const char *subtitle) {
        return SyncRow{.id = QString::fromLatin1(id),
                       .kind = Kind::action,
                       .title = tr(title),
                       .subtitle = tr(subtitle),
                       .icon = QString::fromLatin1(icon)};
    };

    std::vector<SyncRow> rows;
    rows.push_back({.id = QStringLiteral("intro"),
                    .kind = Kind::paragraph,
                    .title = tr("Keep your settings, My List, resume positions, profiles and saved sources the same on "
                                "all your devices. This needs a Brintle sync server of your own (the server folder of "
                                "the project has one that runs with Docker). Provider passwords and the playlist links "
                                "that carry one never leave this device: enter them once on each device.")});
    if (!state.signedIn) {
        rows.push_back(header("account", "Account"));
        if (state.error)
            rows.push_back({.id = QStringLiteral("error"), .kind = Kind::error, .title = *state.error});
        SyncRow signIn = action("signIn", "login", "Sign in", "To an account you already have on your sync server");
        SyncRow create = action("create", "person_add", "Create an account",
                                "On your own sync server; the first account is the owner");
        signIn.enabled = create.enabled = !state.busy;
        rows.push_back(std::move(signIn));
        rows.push_back(std::move(create));
    } else {
        rows.push_back(header("account", "Account"));
        rows.push_back({.id = QStringLiteral("email"),
                        .kind = Kind::info,
                        .title = QStringLiteral("E-mail"),
                        .value = state.email,
                        .icon = QStringLiteral("alternate_email")});
        rows.push_back({.id = QStringLiteral("server"),
                        .kind = Kind::info,
                        .title = QStringLiteral("Server"),
                        .value = syncServerShown(state.server),
                        .icon = QStringLiteral("dns")});
        rows.push_back(header("sync", "Sync"));
        SyncRow syncRow = action("syncNow", "sync", state.busy ? "Syncing…" : "Sync now", "");
        if (state.error)
            syncRow.subtitle = *state.error;
        else if (!state.lastSync)
            syncRow.subtitle = tr("Not synced yet");
        else
            syncRow.subtitle = brintle::trf(QStringLiteral("Last synced {when}"),
                                            {{QStringLiteral("when"), syncAgo(*state.lastSync, now)}});
        syncRow.enabled = !state.busy;
        rows.push_back(std::move(syncRow));
        if (state.keptFavorites)
            rows.push_back({.id = QStringLiteral("kept"),
                            .kind = Kind::note,
                            .title = tr("Another device emptied My List, so this one kept it.")});
        rows.push_back({.id = QStringLiteral("auto"),
                        .kind = Kind::toggle,
                        .title = tr("Sync by itself"),
                        .subtitle = tr("When Brintle opens and closes, a little after you change something, and every "
                                       "few minutes"),
                        .icon = QStringLiteral("autorenew"),
                        .on = state.autoSync});
        // A second heading with the same title needs its own id: with "account" again, setRows()
        // and find() could not tell the two apart.
        rows.push_back(header("account2", "Account"));
        rows.push_back(
            action("changePassword", "vpn_key", "Change password", "The other devices have to sign in again"));
        rows.push_back(action("signOut", "logout", "Sign out", "This device keeps its data and stops syncing"));
        SyncRow remove = action("delete", "delete_forever", "Delete the account",
                                "Removes your account and what the server holds. Your devices keep their data");
        remove.accent = true;
        rows.push_back(std::move(remove));
    }
    rows.push_back(header("syncedHeader", "What is synced"));
    rows.push_back({.id = QStringLiteral("synced"),
                    .kind = Kind::paragraph,
                    .title = tr("Synced: settings (not the ones that depend on the device, such as the screen size, "
                                "the decoder and the layout), saved sources without their passwords, profiles and "
                                "their PIN, My List, collections, watched marks, resume positions, edited channels "
                                "and reminders. Not synced: passwords, the recently watched list, downloaded "
                                "libraries and pictures.")});
    return rows;
}

// data() gives the kind out as a plain number, to be read by the names in SyncRows. If the two
// enumerations drifted apart, a row would pass for another kind; toggle and paragraph are compared
// here at compile time.
static_assert(int(SyncRow::Kind::toggle) == SyncRows::Toggle && int(SyncRow::Kind::paragraph) == SyncRows::Paragraph,
              "the two lists of kinds are one");

int SyncRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SyncRows::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SyncRow &row = m_rows[std::size_t(index.row())];
    switch (role) {
    case IdRole:
        return row.id;
    case KindRole:
        return int(row.kind);
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case ValueRole:
        return row.value;
    case IconRole:
        return row.icon;
    case EnabledRole:
        return row.enabled;
    case AccentRole:
        return row.accent;
    case OnRole:
        return row.on;
    default:
        return {};
    }
}

QHash<int, QByteArray> SyncRows::roleNames() const
{
    // The id goes out as "rowId" and the enabled flag as "active", because "id" and "enabled"
    // already have a meaning of their own on a QML item.
    return {{IdRole, "rowId"},          {KindRole, "kind"},     {TitleRole, "title"},
            {SubtitleRole, "subtitle"}, {ValueRole, "value"},   {IconRole, "icon"},
            {EnabledRole, "active"},    {AccentRole, "accent"}, {OnRole, "on"}};
}

// The pointer leads into m_rows and is good only until the next setRows(). An unknown id gives
// null.
const SyncRow *SyncRows::find(const QString &id) const
{
    const auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const SyncRow &row) { return row.id == id; });
    return it == m_rows.end() ? nullptr : &*it;
}

// With no error or note to show, signing in turns 6 rows into 13: intro and account match, signIn
// and create are removed, nine rows are inserted before syncedHeader, and the last two match
// again. The model is not reset, so a view can keep the delegates of the four rows that stay.
void SyncRows::setRows(std::vector<SyncRow> rows)
{
    auto inNew = [&](const QString &id) {
        return std::any_of(rows.begin(), rows.end(), [&](const SyncRow &row) { return row.id == id; });
    };
    // Walks both lists in order: rows gone from the new list are removed, new ones inserted
    // where they stand, and those in both change in place.
    std::size_t at = 0;
    for (std::size_t next = 0; next < rows.size();) {
        if (at < m_rows.size() && m_rows[at].id == rows[next].id) {
            if (!(m_rows[at] == rows[next])) {
                // Copied rather than moved, as inNew() goes on reading the ids in rows.
                m_rows[at] = rows[next];
                const QModelIndex changed = index(int(at));
                Q_EMIT dataChanged(changed, changed);
            }
            ++at;
            ++next;
        } else if (at < m_rows.size() && !inNew(m_rows[at].id)) {
            beginRemoveRows({}, int(at), int(at));
            m_rows.erase(m_rows.begin() + qsizetype(at));
            endRemoveRows();
        } else {
            // A new row, or one that moved: rows of the page keep their order, so a moved one
            // only ever meets its older copy further down, which is removed when reached.
            beginInsertRows({}, int(at), int(at));
            m_rows.insert(m_rows.begin() + qsizetype(at), rows[next]);
            endInsertRows();
            ++at;
            ++next;
        }
    }
    if (at < m_rows.size()) {
        beginRemoveRows({}, int(at), int(m_rows.size()) - 1);
        m_rows.erase(m_rows.begin() + qsizetype(at), m_rows.end());
        endRemoveRows();
    }
}

SyncPageModel::SyncPageModel(QObject *parent) : QObject(parent)
{
    connect(L10n::instance(), &L10n::changed, this, &SyncPageModel::rebuild);
}

SyncPageModel::~SyncPageModel() = default;

SyncState *SyncPageModel::sync() const
{
    return m_sync;
}

void SyncPageModel::setSync(SyncState *sync)
{
    if (sync == m_sync)
        return;
    if (m_sync)
        disconnect(m_sync, nullptr, this, nullptr);
    m_sync = sync;
    if (m_sync)
        connect(m_sync, &SyncState::updated, this, &SyncPageModel::rebuild);
    rebuild();
    Q_EMIT syncChanged();
}

void SyncPageModel::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    rebuild();
}

void SyncPageModel::rebuild()
{
    const SyncSnapshot state = m_sync ? SyncSnapshot::of(*m_sync) : SyncSnapshot{};
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    // Compared with the previous rebuild and remembered before any signal, so a rebuild set off by
    // one of them does not report the same change twice.
    const bool switched = state.signedIn != m_signedIn;
    m_signedIn = state.signedIn;
    m_rows.setRows(syncPageRows(state, now));
    Q_EMIT changed();
    // Comes last, when the rows of the new state are in the model and firstFocusable() gives an
    // index into them.
    if (switched)
        Q_EMIT settle();
}

// Ignores an unknown id and a disabled row, which stops a second sign-in from the page while the
// state is busy. Dialogs and requests run on after this returns. Ids without an action, such as
// "email", match nothing below.
void SyncPageModel::activate(const QString &id, QQuickItem *context)
{
    const SyncRow *row = m_rows.find(id);
    if (!m_sync || !row || !row->enabled)
        return;
    // account() does not report its end, so ended() adds the settle signal. changePassword() and
    // deleteAccount() emit it themselves, and signing out brings it through rebuild() when the
    // signed-in state flips.
    if (id == QLatin1String("signIn") || id == QLatin1String("create"))
        detach(ended(account(context, m_sync, id == QLatin1String("create"))), QStringLiteral("sync account"));
    else if (id == QLatin1String("syncNow"))
        detach(m_sync->syncNow(false), QStringLiteral("sync now"));
    else if (id == QLatin1String("auto"))
        m_sync->setAuto(!m_sync->autoSync());
    else if (id == QLatin1String("changePassword"))
        detach(changePassword(context), QStringLiteral("sync password"));
    else if (id == QLatin1String("signOut"))
        detach(signOut(context), QStringLiteral("sync sign-out"));
    else if (id == QLatin1String("delete"))
        detach(deleteAccount(context), QStringLiteral("sync account deletion"));
}

// Signed in without the note about My List, the answer is 5, the sync row; while a sync is busy
// that row is disabled and the answer moves to 6, the switch. Signed out and busy, nothing
// qualifies and it is -1.
int SyncPageModel::firstFocusable() const
{
    const std::vector<SyncRow> &rows = m_rows.rows();
    const auto it = std::find_if(rows.begin(), rows.end(), [](const SyncRow &row) {
        return (row.kind == SyncRow::Kind::action && row.enabled) || row.kind == SyncRow::Kind::toggle;
    });
    return it == rows.end() ? -1 : int(it - rows.begin());
}

QCoro::Task<> SyncPageModel::ended(QCoro::Task<> dialog)
{
    QPointer<SyncPageModel> self(this);
    co_await std::move(dialog);
    if (self)
        Q_EMIT self->settle();
}

namespace {

// Opens one of the dialogs over `context`: true when its request succeeded.
QCoro::Task<bool> openSyncDialog(QQuickItem *context, Popup::Kind kind, std::unique_ptr<SyncDialog> dialog)
{
    QVariantMap properties;
    // The plain pointer is taken before the next statement moves the dialog away. Moving a
    // unique_ptr hands over ownership but leaves the object at its address, so the property still
    // points to it.
    properties.insert(QStringLiteral("dialog"), QVariant::fromValue(static_cast<QObject *>(dialog.get())));
    const QVariant answer = co_await openPopup(context, kind, std::move(properties), std::move(dialog));
    co_return answer.typeId() == QMetaType::Bool &&answer.toBool();
}

} // namespace

QCoro::Task<> SyncPageModel::account(QQuickItem *context, SyncState *sync, bool create)
{
    if (!sync)
        co_return;
    co_await openSyncDialog(context, Popup::Kind::SyncAccount,
                            std::make_unique<SyncDialog>(SyncDialog::Kind::account, sync, create));
}

QCoro::Task<> SyncPageModel::changePassword(QQuickItem *context)
{
    if (!m_sync)
        co_return;
    // The page and the calling item can each go away during the dialog, so each has its own guard:
    // the notice needs the item, the signal needs the page.
    QPointer<SyncPageModel> self(this);
    QPointer<QQuickItem> caller(context);
    const bool changed = co_await openSyncDialog(context, Popup::Kind::SyncPassword,
                                                 std::make_unique<SyncDialog>(SyncDialog::Kind::password, m_sync));
    if (changed && caller)
        toast(caller, brintle::tr(QStringLiteral("Password changed")));
    if (self)
        Q_EMIT self->settle();
}

QCoro::Task<> SyncPageModel::deleteAccount(QQuickItem *context)
{
    if (!m_sync)
        co_return;
    QPointer<SyncPageModel> self(this);
    co_await openSyncDialog(context, Popup::Kind::SyncDelete,
                            std::make_unique<SyncDialog>(SyncDialog::Kind::remove, m_sync));
    if (self)
        Q_EMIT self->settle();
}

QCoro::Task<> SyncPageModel::signOut(QQuickItem *context)
{
    QPointer<SyncPageModel> self(this);
    const bool sure = co_await confirmDialog(
        context, brintle::tr(QStringLiteral("Sign out?")),
        brintle::tr(QStringLiteral("This device keeps everything it has and stops syncing. Other devices are not "
                                   "affected.")),
        brintle::tr(QStringLiteral("Sign out")));
    // The state is looked up afresh after the question, since it may have been exchanged or
    // removed while the dialog was open.
    if (!sure || !self || !self->m_sync)
        co_return;
    co_await self->m_sync->signOut();
}

SyncDialog::SyncDialog(Kind kind, SyncState *sync, bool create, QObject *parent)
    : QObject(parent), m_kind(kind), m_sync(sync), m_create(create)
{
    // Only this kind sends a server and an e-mail, so only it starts with the last known ones; the
    // other two send just passwords.
    if (m_kind == Kind::account && m_sync) {
        m_server = syncServerTyped(m_sync->server());
        m_email = m_sync->email();
    }
}

SyncDialog::~SyncDialog() = default;

void SyncDialog::setServer(const QString &server)
{
    // Leaving early on an equal value keeps a two-way binding from going round in circles; the
    // other setters do the same.
    if (server == m_server)
        return;
    m_server = server;
    Q_EMIT fieldsChanged();
}

void SyncDialog::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    Q_EMIT fieldsChanged();
}

void SyncDialog::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    Q_EMIT fieldsChanged();
}

void SyncDialog::setNewPassword(const QString &password)
{
    if (password == m_newPassword)
        return;
    m_newPassword = password;
    Q_EMIT fieldsChanged();
}

void SyncDialog::submit()
{
    detach(run(), QStringLiteral("sync dialog"));
}

void SyncDialog::togglePasswordShown()
{
    m_passwordShown = !m_passwordShown;
    Q_EMIT stateChanged();
}

// Closing is final: run() starts no request afterwards, and one already waiting ends without a
// signal. The dialog drops its passwords, while server and e-mail stay.
void SyncDialog::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_password.clear();
    m_newPassword.clear();
    m_password.squeeze();
    m_newPassword.squeeze();
    Q_EMIT fieldsChanged();
}

QCoro::Task<> SyncDialog::run()
{
    // m_working is set before the first wait, so a second press during a request ends here and
    // sends nothing.
    if (m_working || m_closed || !m_sync)
        co_return;
    QPointer<SyncDialog> self(this);
    const QPointer<SyncState> sync = m_sync;
    m_error.clear();
    m_working = true;
    Q_EMIT stateChanged();

    // None means success, a text is the reason to show. Refusals returned by the state and caught
    // exceptions both end up here and share one way out.
    std::optional<QString> refused;
    try {
        switch (m_kind) {
        case Kind::account:
            refused = co_await sync->signIn(m_server, m_email, m_password, m_create);
            break;
        case Kind::password:
            refused = co_await sync->changePassword(m_password, m_newPassword);
            break;
        case Kind::remove:
            refused = co_await sync->deleteAccount(m_password);
            break;
        }
    } catch (const std::exception &failure) {
        // No sentence of the server's: what broke, without addresses or secrets.
        refused = redactUrls(redactSecrets(QString::fromUtf8(failure.what())));
    }
    // A dialog closed meanwhile has nothing left to show it on.
    if (!self || self->m_closed)
        co_return;
    // Cleared before the signals so that the form reads as ready again; after a refusal the fields
    // are still filled and can be corrected.
    m_working = false;
    if (refused) {
        m_error = *refused;
        Q_EMIT stateChanged();
        co_return;
    }
    Q_EMIT stateChanged();
    Q_EMIT done();
}

} // namespace brintle
