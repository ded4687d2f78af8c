/*
 * Turns what the user types, taps or sends from a phone into source operations on AppState, and
 * shows the saved sources. Connect and pairing meet in addAsking, which asks before it replaces
 * another account; a tapped row goes through openSource. The button commands detach a coroutine
 * and return at once, so the outcome comes back by signal: follow() copies the source list and
 * emits stateChanged when AppState changes. A dialog may outlive the screen, so code after such a
 * wait touches no member of the model.
 */
#include "screens/setup/setup_screen.h"

#include "controls/confirm_dialog.h"
#include "controls/popup_layer.h"
#include "controls/toast.h"
#include "l10n/added_texts.h"
#include "l10n/l10n.h"
#include "navigation/navigator.h"
#include "screens/settings/sync_page.h"
#include "screens/setup/connection_test.h"
#include "services/diagnostics/detach.h"
#include "services/provider/provider_url.h"
#include "state/app_state.h"
#include "state/sync_state.h"

#include <QQuickItem>

#include <algorithm>
#include <array>
#include <mutex>

namespace brintle {

namespace {

std::mutex doorsLock;
// Callers hold doorsLock for as long as they use the reference, since it is the shared pointer
// itself and not a copy.
std::shared_ptr<SetupDoors> &installedDoors()
{
    static std::shared_ptr<SetupDoors> doors;
    return doors;
}

// Another account under the same name: what replacing it would lose. The stored list carries
// no passwords, so they are no part of the comparison.
bool otherAccount(const Source &saved, const Source &added)
{
    return saved.type != added.type || saved.url != added.url || saved.user != added.user;
}

// Adds a source the way Connect does: a saved source of the same name that is another account
// is replaced only after the user agreed. Ends once handed over; the load's outcome reaches the
// screen through the state.
QCoro::Task<> addAsking(QQuickItem *context, QPointer<AppState> app, Source source)
{
    // Both the item and the state can go away while the question is open, so they are held weakly
    // and the state is checked again after the answer.
    const QPointer<QQuickItem> caller(context);
    if (!app)
        co_return;
    const std::vector<Source> &saved = app->sourceBook().sources();
    const auto same =
        std::find_if(saved.begin(), saved.end(), [&](const Source &other) { return other.name == source.name; });
    // A saved \"Home\" with another address, user or type is asked about; one that differs only in
    // its password goes straight through. The iterator is not used after the wait, as the saved
    // list may have changed by then.
    if (same != saved.end() && otherAccount(*same, source)) {
        auto asking = confirmDialog(
            caller, brintle::trf(QString::fromUtf8(kReplaceSourceTitle), {{QStringLiteral("name"), source.name}}),
            brintle::tr(QString::fromUtf8(kReplaceSourceText)), brintle::tr(QString::fromUtf8(kReplace)));
        const bool replace = co_await std::move(asking);
        if (!replace || !app)
            co_return;
    }
    // Detached, not awaited: the caller's coroutine ends here while the load goes on.
    detach(app->addSource(std::move(source)), QStringLiteral("source setup"));
}

} // namespace

SetupDoors::~SetupDoors() = default;

bool SetupDoors::pairingAvailable() const
{
    return false;
}

QCoro::Task<std::optional<Source>> SetupDoors::pair(QQuickItem *)
{
    co_return std::nullopt;
}

bool SetupDoors::accountAvailable() const
{
    return false;
}

QCoro::Task<> SetupDoors::signIn(QQuickItem *)
{
    co_return;
}

void SetupDoors::install(std::shared_ptr<SetupDoors> doors)
{
    const std::lock_guard lock(doorsLock);
    // The replaced doors may be destroyed here while the lock is held, so a destructor of theirs
    // must not call install() or current().
    installedDoors() = std::move(doors);
}

std::shared_ptr<SetupDoors> SetupDoors::current()
{
    const std::lock_guard lock(doorsLock);
    // Made on first use, and again after a null was installed, so callers get doors they can use
    // without a check. The returned copy keeps them alive even when others are installed
    // meanwhile.
    if (!installedDoors())
        installedDoors() = std::make_shared<SetupDoors>();
    return installedDoors();
}

std::optional<QUrl> connectionTestTarget(SourceType type, const QString &address)
{
    QString text = address.trimmed();
    if (type == SourceType::xtream) {
        if (const std::optional<ProviderLogin> login = parseProviderLink(text))
            text = login->base;
    } else {
        // The whole text was trimmed first, so blank lines at the top are gone and section 0 is
        // the first line with something in it. The second trim drops what surrounds that line,
        // such as a carriage return.
        text = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    }
    if (text.isEmpty())
        return std::nullopt;
    // Without a scheme, \"host:8080\" would parse with \"host\" as its scheme; with the prefix, it
    // is the host and 8080 the port.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    QUrl url(text);
    // A valid URL can still lack a host, as a local file's does, and then there is no server to
    // test.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

SavedSourcesModel::SavedSourcesModel(QObject *parent) : QAbstractListModel(parent)
{
    connect(L10n::instance(), &L10n::changed, this, [this] {
        // Only the line is translated; the names are the user's. An empty list has no first or
        // last index to report.
        if (!m_sources.empty())
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {LineRole});
    });
}

void SavedSourcesModel::setSources(std::vector<Source> sources)
{
    // Compares length, names and order. From A, B to A, B only the data is announced, so a
    // password that was entered still updates its row; from A, B to B, A the model resets.
    const bool sameRows = std::equal(sources.begin(), sources.end(), m_sources.begin(), m_sources.end(),
                                     [](const Source &a, const Source &b) { return a.name == b.name; });
    if (sameRows) {
        m_sources = std::move(sources);
        if (!m_sources.empty())
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    beginResetModel();
    m_sources = std::move(sources);
    endResetModel();
}

int SavedSourcesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sources.size());
}

QVariant SavedSourcesModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid and out-of-range indexes, which keeps the subscript below within the
    // list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Source &source = m_sources[std::size_t(index.row())];
    switch (role) {
    case NameRole:
        return source.name;
    case LineRole:
        return SourceBook::needsPassword(source)
            ? brintle::tr(QStringLiteral("password needed on this device, tap to enter it"))
            : sourceTypeName(source.type);
    case NeedsPasswordRole:
        return SourceBook::needsPassword(source);
    default:
        return {};
    }
}

QHash<int, QByteArray> SavedSourcesModel::roleNames() const
{
    return {{NameRole, "name"}, {LineRole, "line"}, {NeedsPasswordRole, "needsPassword"}};
}

SetupModel::SetupModel(QObject *parent)
    : QObject(parent), m_name(brintle::tr(QStringLiteral("My Provider"))), m_sources(this)
{
    // The language change makes QML read the form again, but m_name keeps the text it has, which
    // may be the user's own.
    connect(L10n::instance(), &L10n::changed, this, &SetupModel::formChanged);
}

SetupModel::~SetupModel() = default;

void SetupModel::setApp(AppState *app)
{
    if (app == m_app)
        return;
    // Without this, the former state would go on calling follow(). One already destroyed reads as
    // null here, and Qt has dropped its connections.
    if (m_app)
        disconnect(m_app, nullptr, this, nullptr);
    m_app = app;
    if (m_app)
        connect(m_app, &AppState::changed, this, &SetupModel::follow);
    // Called before appChanged, so whoever handles that signal finds the new state's sources in
    // the list. With no state, the list becomes empty.
    follow();
    Q_EMIT appChanged();
}

void SetupModel::setSync(SyncState *sync)
{
    if (sync == m_sync)
        return;
    if (m_sync)
        disconnect(m_sync, nullptr, this, nullptr);
    m_sync = sync;
    if (m_sync)
        connect(m_sync, &SyncState::updated, this, &SetupModel::stateChanged);
    Q_EMIT syncChanged();
    Q_EMIT stateChanged();
}

void SetupModel::setTv(bool tv)
{
    if (tv == m_tv)
        return;
    m_tv = tv;
    Q_EMIT tvChanged();
    // pairingFirst depends on m_tv but is announced by stateChanged, so both signals are needed.
    Q_EMIT stateChanged();
}

void SetupModel::setTypeIndex(int index)
{
    // Index 1 is M3U; whatever else comes in counts as Xtream.
    const SourceType type = index == 1 ? SourceType::m3u : SourceType::xtream;
    if (type == m_type)
        return;
    m_type = type;
    Q_EMIT formChanged();
}

void SetupModel::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT formChanged();
}

void SetupModel::setAddress(const QString &address)
{
    if (address == m_address)
        return;
    m_address = address;
    Q_EMIT formChanged();
}

void SetupModel::setUser(const QString &user)
{
    if (user == m_user)
        return;
    m_user = user;
    Q_EMIT formChanged();
}

void SetupModel::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    Q_EMIT formChanged();
}

QString SetupModel::addressLabel() const
{
    // Shown as they stand in every language.
    return xtream() ? QStringLiteral("Server URL (http://host:port)") : QStringLiteral("Playlist URL (.m3u)");
}

bool SetupModel::loading() const
{
    return m_app && m_app->library().loading();
}

QString SetupModel::loadError() const
{
    return m_app ? m_app->library().loadError().value_or(QString()) : QString();
}

bool SetupModel::pairingShown() const
{
    return SetupDoors::current()->pairingAvailable();
}

bool SetupModel::accountShown() const
{
    // With no sync state set, the user counts as signed out and the button can show.
    return SetupDoors::current()->accountAvailable() && !(m_sync && m_sync->signedIn());
}

void SetupModel::follow()
{
    m_sources.setSources(m_app ? m_app->sourceBook().sources() : std::vector<Source>{});
    Q_EMIT stateChanged();
}

Source SetupModel::takeForm()
{
    QString address = m_address.trimmed();
    QString user = m_user.trimmed();
    // Not trimmed, unlike the other inputs: a space may be part of the password.
    QString password = m_password;
    if (xtream()) {
        // The link's base replaces the address, but a typed user or password wins over the link's.
        // With \"bob\" typed and \"ann\" in the link, the source gets \"bob\"; with the input
        // empty, it gets \"ann\".
        if (const std::optional<ProviderLogin> login = parseProviderLink(address)) {
            address = login->base;
            if (user.isEmpty())
                user = login->username;
            if (password.isEmpty())
                password = login->password;
            // The form shows what was taken from the link.
            m_address = address;
            // The members are written directly, not through their setters, so QML hears one
            // formChanged once all three agree.
            m_user = user;
            m_password = password;
            Q_EMIT formChanged();
        }
    }
    const QString name = m_name.trimmed();
    return Source{name.isEmpty() ? brintle::tr(QStringLiteral("Source")) : name, m_type, address, user, password};
}

QCoro::Task<> SetupModel::connectSource(QQuickItem *context)
{
    if (!m_app)
        co_return;
    // The form is read before anything waits, so edits made while the question is open don't
    // change the source being added.
    auto adding = addAsking(context, m_app, takeForm());
    co_await std::move(adding);
}

void SetupModel::submit(QQuickItem *context)
{
    detach(connectSource(context), QStringLiteral("connect"));
}

int SetupModel::firstFocus() const
{
    if (pairingFirst())
        return PairingInput;
    // In the order of the Input values from NameInput on, since the loop finds a text by input
    // minus NameInput. An M3U form stops at the address: with a name but no address it answers
    // AddressInput, and its unused login inputs are not looked at.
    const std::array<const QString *, 4> texts{&m_name, &m_address, &m_user, &m_password};
    const int last = xtream() ? PasswordInput : AddressInput;
    for (int input = NameInput; input <= last; ++input) {
        if (texts.at(size_t(input - NameInput))->isEmpty())
            return input;
    }
    return ConnectInput;
}

int SetupModel::inputSubmitted(int input, QQuickItem *context)
{
    if (m_tv || input < NameInput || input > PasswordInput)
        return -1;
    // In an Xtream form, Return in UserInput answers PasswordInput, and in PasswordInput it
    // connects. In an M3U form, AddressInput is already the last.
    const int last = xtream() ? PasswordInput : AddressInput;
    if (input < last)
        return input + 1;
    submit(context);
    return -1;
}

bool SetupModel::testConnection(QQuickItem *context)
{
    const std::optional<QUrl> target = connectionTestTarget(m_type, m_address);
    if (!target) {
        toast(context, brintle::tr(QStringLiteral("Enter a server address first.")));
        return false;
    }
    auto test = std::make_unique<ConnectionTest>(*target);
    QVariantMap properties;
    // The pointer, the title and the start all come before the popup call, because moving the test
    // into it leaves this one null.
    properties.insert(QStringLiteral("test"), QVariant::fromValue(static_cast<QObject *>(test.get())));
    properties.insert(QStringLiteral("title"), test->title());
    test->start();
    detach(openPopup(context, Popup::Kind::ConnectionTest, std::move(properties), std::move(test)),
           QStringLiteral("connection test"));
    return true;
}

QCoro::Task<> SetupModel::openSource(QQuickItem *context, int row)
{
    if (!m_app || row < 0 || row >= m_sources.rowCount())
        co_return;
    // A copy, because follow() can replace the list while the coroutine waits.
    Source source = m_sources.sources()[std::size_t(row)];
    if (SourceBook::needsPassword(source)) {
        auto asking = askSourcePassword(context, m_app, std::move(source));
        co_await std::move(asking);
        co_return;
    }
    auto activating = m_app->activate(std::move(source));
    co_await std::move(activating);
}

void SetupModel::tapSource(QQuickItem *context, int row)
{
    detach(openSource(context, row), QStringLiteral("saved source"));
}

QCoro::Task<bool> SetupModel::deleteSource(QQuickItem *context, int row)
{
    // Held in a local, as the model may be gone when the user answers; from the question on, only
    // locals are used.
    QPointer<AppState> app(m_app);
    if (!app || row < 0 || row >= m_sources.rowCount())
        co_return false;
    Source source = m_sources.sources()[std::size_t(row)];
    auto asking = confirmDialog(
        context, brintle::trf(QStringLiteral("Remove \"{name}\"?"), {{QStringLiteral("name"), source.name}}),
        brintle::tr(QString::fromUtf8(kRemoveSourceText)), brintle::tr(QStringLiteral("Remove")));
    const bool remove = co_await std::move(asking);
    // False also when the state went away during the question, since nothing was removed then.
    if (!remove || !app)
        co_return false;
    auto removing = app->removeSource(std::move(source));
    co_await std::move(removing);
    co_return true;
}

void SetupModel::askDelete(QQuickItem *context, int row)
{
    detach(deleteSource(context, row), QStringLiteral("source removal"));
}

void SetupModel::tryDemo()
{
    // Activated directly, so no question about a saved source of the same name comes up.
    if (m_app)
        detach(m_app->activate(Source{QStringLiteral("Demo"), SourceType::demo, {}, {}, {}}),
               QStringLiteral("demo mode"));
}

QCoro::Task<> SetupModel::pairSource(QQuickItem *context)
{
    const QPointer<QQuickItem> caller(context);
    QPointer<AppState> app(m_app);
    // Holding the doors keeps them alive until pair() has ended, even if others are installed
    // while the dialog is open.
    const std::shared_ptr<SetupDoors> doors = SetupDoors::current();
    auto pairing = doors->pair(context);
    std::optional<Source> source = co_await std::move(pairing);
    // A phone's source under a saved name is asked about as Connect asks.
    if (source && app) {
        auto adding = addAsking(caller, app, std::move(*source));
        co_await std::move(adding);
    }
}

void SetupModel::openPairing(QQuickItem *context)
{
    detach(pairSource(context), QStringLiteral("pairing"));
}

void SetupModel::openAccount(QQuickItem *context)
{
    detach(SetupDoors::current()->signIn(context), QStringLiteral("sync sign-in"));
}

void SetupModel::openFreePlaylists()
{
    // Does nothing when no navigator is set or it has been destroyed.
    if (m_navigator)
        m_navigator->openFreePlaylists();
}

void SetupModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

} // namespace brintle
