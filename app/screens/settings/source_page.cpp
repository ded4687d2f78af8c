/*
 * Turns the state of the app, its library and the settings into the texts, flags and rows that a
 * settings page shows, and passes the page's actions back to those objects. Reading goes one way:
 * a change signal runs rebuild(), which refills the row model and emits one signal, after which
 * the getters compute their values afresh. Longer actions check their conditions, then start a
 * coroutine that is left to run by itself. What such a coroutine needs after waiting is copied or
 * held by a guarded pointer, as rows and page may have changed.
 */
#include "screens/settings/source_page.h"

#include "controls/confirm_dialog.h"
#include "controls/toast.h"
#include "l10n/l10n.h"
#include "navigation/navigator.h"
#include "screens/settings/sync_page.h"
#include "services/diagnostics/detach.h"
#include "services/provider/catalog_cache.h"
#include "services/provider/xtream_client.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <cmath>

namespace brintle {

namespace {

// The parts of a source row's subtitle are joined with this; it never ends a line.
const QString kJoin = QStringLiteral(" · ");

} // namespace

// Divides by 1048576, the bytes in a binary megabyte, and rounds to one decimal: 2621440 bytes
// give "(2.5 MB) ". An unknown size counts as 0 and so gives no text.
QString savedSizeText(std::optional<qint64> bytes)
{
    const double megabytes = double(bytes.value_or(0)) / 1048576.0;
    // Below this the one decimal would round to 0.0: 52428 bytes give nothing, 52429 give "(0.1
    // MB) ".
    if (megabytes < 0.05)
        return {};
    return QStringLiteral("(") + QString::number(megabytes, 'f', 1) + QStringLiteral(" MB) ");
}

QString savedAgo(const QDateTime &then, const QDateTime &now)
{
    // Cut off rather than rounded, so 119 seconds are 1 minute. A time later than now gives zero
    // or less and reads as "just now".
    const qint64 minutes = then.secsTo(now) / 60;
    if (minutes < 1)
        return QStringLiteral("just now");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min ago");
    // Days start at 48 hours and are tested before hours: 2879 minutes read as "47 h ago" and 2880
    // as "2 days ago".
    if (minutes >= 2880)
        return QString::number(minutes / 1440) + QStringLiteral(" days ago");
    return QString::number(minutes / 60) + QStringLiteral(" h ago");
}

// Includes the address and login although no role exposes them, so setRows() also refreshes the
// copy that sourceAt() hands to the actions. A new field of Row has to be added here, or a change
// in it alone would be missed.
bool SourceRows::Row::operator==(const Row &other) const
{
    return source.name == other.source.name && source.type == other.source.type && source.url == other.source.url
        && source.user == other.source.user && source.pass == other.source.pass && subtitle == other.subtitle
        && active == other.active && needsPassword == other.needsPassword && failed == other.failed
        && hasSwitch == other.hasSwitch && extra == other.extra;
}

int SourceRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SourceRows::data(const QModelIndex &index, int role) const
{
    // Rejects an index that is out of range, nested or from another model, so the access to m_rows
    // below stays within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[std::size_t(index.row())];
    switch (role) {
    case NameRole:
        return row.source.name;
    case SubtitleRole:
        return row.subtitle;
    case ActiveRole:
        return row.active;
    case FailedRole:
        return row.failed;
    case HasSwitchRole:
        return row.hasSwitch;
    case ExtraRole:
        return row.extra;
    default:
        return {};
    }
}

QHash<int, QByteArray> SourceRows::roleNames() const
{
    // QML delegates bind to these names. needsPassword has no role; it shows only through the
    // subtitle.
    return {{NameRole, "name"},     {SubtitleRole, "line"},       {ActiveRole, "active"},
            {FailedRole, "failed"}, {HasSwitchRole, "hasSwitch"}, {ExtraRole, "extra"}};
}

// Compares the names in order. The same names update only the rows that differ, each with its own
// dataChanged; an added, removed or reordered source resets the model, which makes views build
// their delegates anew.
void SourceRows::setRows(std::vector<Row> rows)
{
    const bool sameSources = rows.size() == m_rows.size()
        && std::equal(rows.begin(), rows.end(), m_rows.begin(),
                      [](const Row &a, const Row &b) { return a.source.name == b.source.name; });
    if (!sameSources) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = std::move(rows[i]);
        const QModelIndex at = index(int(i));
        Q_EMIT dataChanged(at, at);
    }
}

SourcePageModel::SourcePageModel(QObject *parent) : QObject(parent)
{
    // Row texts are translated while they are built, so a new language needs the rows built again.
    connect(L10n::instance(), &L10n::changed, this, &SourcePageModel::rebuild);
}

SourcePageModel::~SourcePageModel() = default;

void SourcePageModel::setApp(AppState *app)
{
    if (app == m_app)
        return;
    disconnect(m_appWatch);
    m_app = app;
    if (m_app)
        m_appWatch = connect(m_app, &AppState::changed, this, &SourcePageModel::rebuild);
    Q_EMIT appChanged();
    rebuild();
    // The row's size is measured when the page is first built, not on every change.
    if (m_app && !m_savedBytes && m_measuring == 0)
        measure();
}

void SourcePageModel::setSettings(SettingsState *settings)
{
    if (settings == m_settings)
        return;
    disconnect(m_settingsWatch);
    m_settings = settings;
    if (m_settings)
        m_settingsWatch = connect(m_settings, &SettingsState::changed, this, &SourcePageModel::rebuild);
    Q_EMIT settingsChanged();
    rebuild();
}

void SourcePageModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

QDateTime SourcePageModel::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

// Builds every row from scratch and leaves it to setRows() to find what differs. Without an app
// the list becomes empty. The signal comes after the rows, as helpShown counts them.
void SourcePageModel::rebuild()
{
    std::vector<SourceRows::Row> rows;
    if (m_app) {
        const SourceBook &book = m_app->sourceBook();
        const std::optional<Source> &active = m_app->library().active();
        const std::map<QString, QString> &errors = m_app->library().extraErrors();
        for (const Source &source : book.sources()) {
            SourceRows::Row row;
            row.source = source;
            row.active = active && active->name == source.name;
            row.needsPassword = SourceBook::needsPassword(source);
            row.extra = book.extraSources().contains(source.name);
            // The switch adds a source to the main one, so it needs an active source and is
            // missing on the active row itself.
            row.hasSwitch = active && !row.active;
            QStringList parts{sourceTypeName(source.type).toUpper()};
            // At most one of these states is named, a missing password first: an active row that
            // lacks its password asks for it rather than saying "main source".
            if (row.needsPassword)
                parts << brintle::tr(QStringLiteral("password needed on this device, tap to enter it"));
            else if (row.active)
                parts << QStringLiteral("main source");
            else if (row.extra)
                parts << QStringLiteral("also in the library");
            if (const auto error = errors.find(source.name); error != errors.end()) {
                parts << QStringLiteral("\nCould not load: ") + error->second;
                row.failed = true;
            }
            // The error part begins with a line break, so the join leaves a separator hanging
            // before it: "main source · " and then the break. Replacing both by the break alone
            // ends the first line at "main source".
            row.subtitle = parts.join(kJoin).replace(kJoin + QLatin1Char('\n'), QStringLiteral("\n"));
            rows.push_back(std::move(row));
        }
    }
    m_sources.setRows(std::move(rows));
    Q_EMIT changed();
}

QString SourcePageModel::sourceTitle() const
{
    return m_app && m_app->hasActive() ? m_app->activeName() : QStringLiteral("None");
}

// True for an Xtream source and for any other whose library has a client, such as an M3U link
// served through the provider's API. checkSubtitle() uses it to add the note on simultaneous
// streams.
bool SourcePageModel::playerApi() const
{
    return m_app && m_app->hasActive()
        && (m_app->library().active()->type == SourceType::xtream || m_app->library().client() != nullptr);
}

QString SourcePageModel::typeLine() const
{
    if (!m_app || !m_app->hasActive())
        return QStringLiteral("-");
    const Source &active = *m_app->library().active();
    QString line = active.type == SourceType::m3u && m_app->library().client()
        ? brintle::tr(QStringLiteral("M3U link (using the provider's Xtream API)"))
        : sourceTypeName(active.type).toUpper();
    // The count includes the active source, so 3 sources read as " + 2 more" and a single one adds
    // nothing.
    const int count = m_app->sourceCount();
    if (count >= 2)
        line += brintle::trf(QStringLiteral(" + {n} more"), {{QStringLiteral("n"), QString::number(count - 1)}});
    return line;
}

QString SourcePageModel::countsLine() const
{
    if (!m_app)
        return {};
    const Catalog &loaded = *m_app->library().catalog();
    QString line = brintle::trf(QStringLiteral("{live} channels · {movies} movies · {series} series"),
                                {{QStringLiteral("live"), QString::number(loaded.live->size())},
                                 {QStringLiteral("movies"), QString::number(loaded.movies->size())},
                                 {QStringLiteral("series"), QString::number(loaded.series->size())}});
    const std::size_t shown = m_app->views().shown()->size();
    // Tested before subtracting because the sizes are unsigned. With 1200 entries loaded and 1150
    // shown, 50 are hidden; equal sizes add nothing.
    if (shown < loaded.size()) {
        const std::size_t hidden = loaded.size() - shown;
        line +=
            brintle::trf(QStringLiteral(" · {n} hidden by filter"), {{QStringLiteral("n"), QString::number(hidden)}});
    }
    return line;
}

bool SourcePageModel::accountShown() const
{
    return m_app && m_app->hasActive() && m_app->library().client() && m_app->library().client()->account();
}

QString SourcePageModel::accountText() const
{
    if (!accountShown())
        return {};
    return m_app->library().client()->account()->describe(now().toLocalTime()).join(QLatin1Char('\n'));
}

bool SourcePageModel::accountEnding() const
{
    if (!accountShown())
        return false;
    const std::optional<qint64> days = m_app->library().client()->account()->daysLeft(now().toLocalTime());
    // An unknown number of days is not an ending. 7 gives true, 8 gives false, and a negative
    // count is true as well.
    return days && *days <= 7;
}

bool SourcePageModel::canReload() const
{
    return m_app && m_app->hasActive();
}

bool SourcePageModel::hasGuide() const
{
    // The guide addresses outlive a sign-out (the dropped source's client stays): no source, no guide.
    return m_app && m_app->hasActive() && !m_app->guideUris().isEmpty();
}

QString SourcePageModel::guideSubtitle() const
{
    return hasGuide() ? QStringLiteral("Download the programme guide again")
                      : QStringLiteral("This source has no guide");
}

// The first sentence depends on the refresh: running, failed, or neither. A running one wins, so
// an earlier error is not shown while a new attempt is under way.
QString SourcePageModel::savedSubtitle() const
{
    QString first;
    if (m_app && m_app->library().refreshing()) {
        const std::optional<QDateTime> &savedAt = m_app->library().savedAt();
        first = QStringLiteral("Showing the copy saved ")
            + (savedAt ? savedAgo(*savedAt, now()) : QStringLiteral("earlier")) + QStringLiteral("; updating it now.");
    } else if (m_app && m_app->library().refreshError()) {
        first = QStringLiteral("Could not update the saved copy: ") + *m_app->library().refreshError();
    } else {
        first = QStringLiteral("The library is saved on this device so the next start is quick.");
    }
    return brintle::tr(first) + QLatin1Char(' ') + savedSizeText(m_savedBytes)
        + brintle::tr(QStringLiteral("The next start loads from the provider again."));
}

bool SourcePageModel::checking() const
{
    return m_app && m_app->liveCheck().checking();
}

QString SourcePageModel::checkingTitle() const
{
    if (!checking())
        return {};
    const LiveCheck &check = m_app->liveCheck();
    return brintle::trf(QStringLiteral("Checking… {done} of {total}"),
                        {{QStringLiteral("done"), QString::number(check.done())},
                         {QStringLiteral("total"), QString::number(check.total())}});
}

qreal SourcePageModel::checkProgress() const
{
    // Also keeps a zero total out of the division below. 30 of 120 channels done give 0.25.
    if (!checking() || m_app->liveCheck().total() <= 0)
        return -1;
    return qreal(m_app->liveCheck().done()) / qreal(m_app->liveCheck().total());
}

QString SourcePageModel::offlineSoFar() const
{
    return checking() ? QString::number(m_app->liveCheck().dead()) + QStringLiteral(" offline so far") : QString();
}

int SourcePageModel::deadCount() const
{
    return m_app ? int(m_app->views().deadKeys().size()) : 0;
}

QString SourcePageModel::checkTitle() const
{
    return m_app && m_app->checkedCount() > 0 ? QStringLiteral("Check live channels again")
                                              : QStringLiteral("Check live channels");
}

QString SourcePageModel::checkSubtitle() const
{
    if (m_app && m_app->checkedCount() > 0) {
        return QStringLiteral("Last check: ") + QString::number(m_app->checkedCount()) + QStringLiteral(" channels, ")
            + QString::number(deadCount()) + QStringLiteral(" offline");
    }
    const qsizetype live = m_app ? m_app->library().catalog()->live->size() : 0;
    QString text = QStringLiteral("Tests every channel and flags the ones that do not answer. ") + QString::number(live)
        + QStringLiteral(" channels");
    if (playerApi())
        text += QStringLiteral(", two at a time because logins limit simultaneous streams");
    return text;
}

bool SourcePageModel::canCheck() const
{
    return m_app && m_app->canCheck();
}

bool SourcePageModel::hideDead() const
{
    return m_settings && m_settings->hideDead();
}

QString SourcePageModel::hideDeadSubtitle() const
{
    const int dead = deadCount();
    if (dead == 0)
        return QStringLiteral("Run a check first");
    return QStringLiteral("Removes the ") + QString::number(dead)
        + QStringLiteral(" channels that failed the last check");
}

bool SourcePageModel::canForget() const
{
    return m_app && m_app->checkedCount() > 0 && !checking();
}

void SourcePageModel::reloadLibrary()
{
    if (canReload())
        detach(m_app->activate(*m_app->library().active()), QStringLiteral("library reload"));
}

void SourcePageModel::reloadGuide(QQuickItem *context)
{
    if (!hasGuide())
        return;
    detach(m_app->loadGuide(true), QStringLiteral("guide reload"));
    toast(context, QStringLiteral("Reloading the guide…"));
}

void SourcePageModel::startCheck()
{
    if (canCheck())
        detach(m_app->checkLive(), QStringLiteral("live check"));
}

void SourcePageModel::stopCheck()
{
    if (m_app)
        m_app->liveCheck().cancel();
}

void SourcePageModel::forgetCheck()
{
    if (m_app)
        m_app->forgetCheck();
}

void SourcePageModel::setHideDead(bool on)
{
    // Refuses only switching on with nothing marked offline, so a setting that is still on with 0
    // offline can be turned off.
    if (!m_settings || (on && deadCount() == 0))
        return;
    m_settings->set(QStringLiteral("hideDead"), on);
}

// Forgets the known size, so the row shows none until the result arrives. The folder is read here,
// so setSavedFolder() has to come before the setApp() that starts the first run. m_measuring is
// back at 0 when no run is under way, which setApp() tests.
void SourcePageModel::measure()
{
    if (!m_app)
        return;
    const int serial = ++m_measuring;
    m_savedBytes.reset();
    // The lambda captures nothing: its closure is gone when measure() returns, while parameters
    // live on in the coroutine's frame across the wait.
    auto run = [](QPointer<SourcePageModel> self, QString folder, int serial) -> QCoro::Task<> {
        auto measuring = CatalogCache::size(std::move(folder));
        const qint64 bytes = co_await std::move(measuring);
        if (!self || serial != self->m_measuring)
            co_return;
        self->m_measuring = 0;
        self->m_savedBytes = bytes;
        Q_EMIT self->changed();
    };
    detach(run(this, m_savedFolder, serial), QStringLiteral("saved library size"));
}

QCoro::Task<> SourcePageModel::clearSavedLibrary(QQuickItem *context)
{
    if (!m_app)
        co_return;
    QPointer<SourcePageModel> self(this);
    QPointer<QQuickItem> shown(context);
    auto clearing = CatalogCache::clear(m_savedFolder);
    co_await std::move(clearing);
    if (!self || !shown)
        co_return;
    measure();
    Q_EMIT changed();
    toast(context, QStringLiteral("Saved library cleared"));
}

void SourcePageModel::clearSaved(QQuickItem *context)
{
    detach(clearSavedLibrary(context), QStringLiteral("saved library clear"));
}

// Hands out a copy, as the rows can be rebuilt while a caller waits for a dialog. A row outside
// the list, such as -1, gives none.
std::optional<Source> SourcePageModel::sourceAt(int row) const
{
    if (row < 0 || row >= m_sources.rowCount())
        return std::nullopt;
    return m_sources.rows()[std::size_t(row)].source;
}

QCoro::Task<> SourcePageModel::enterSource(QQuickItem *context, int row)
{
    std::optional<Source> source = sourceAt(row);
    if (!m_app || !source)
        co_return;
    // Comes before the test for the active source, since an active source can lack its password
    // too and its row must still ask for it.
    if (SourceBook::needsPassword(*source)) {
        auto asking = askSourcePassword(context, m_app, std::move(*source));
        co_await std::move(asking);
        co_return;
    }
    // Opening the active source again would load its library anew; reloadLibrary() is the action
    // for that.
    if (m_app->activeName() == source->name && m_app->hasActive())
        co_return;
    auto activating = m_app->activate(std::move(*source));
    co_await std::move(activating);
}

void SourcePageModel::openSource(QQuickItem *context, int row)
{
    detach(enterSource(context, row), QStringLiteral("saved source"));
}

void SourcePageModel::setExtra(int row, bool on)
{
    // sourceAt() checks the range, so the direct access to the row below is reached only with a
    // valid one. hasSwitch then rules out the active source.
    const std::optional<Source> source = sourceAt(row);
    if (m_app && source && m_sources.rows()[std::size_t(row)].hasSwitch)
        detach(m_app->setExtraSource(source->name, on), QStringLiteral("extra source"));
}

// Gives false when there is no such row, the user declines or the app goes away during the dialog.
// After the waits only local values are used, so the page itself may be gone by then.
QCoro::Task<bool> SourcePageModel::removeSource(QQuickItem *context, int row)
{
    QPointer<AppState> app(m_app);
    std::optional<Source> source = sourceAt(row);
    if (!app || !source)
        co_return false;
    auto asking = confirmDialog(
        context, brintle::trf(QStringLiteral("Remove \"{name}\"?"), {{QStringLiteral("name"), source->name}}),
        brintle::tr(QStringLiteral("The saved login is deleted from this device.")), QStringLiteral("Remove"));
    const bool remove = co_await std::move(asking);
    if (!remove || !app)
        co_return false;
    auto removing = app->removeSource(std::move(*source));
    co_await std::move(removing);
    co_return true;
}

void SourcePageModel::askRemove(QQuickItem *context, int row)
{
    detach(removeSource(context, row), QStringLiteral("source removal"));
}

void SourcePageModel::addFreeChannels()
{
    if (m_navigator)
        m_navigator->openFreePlaylists();
}

void SourcePageModel::addAnotherSource()
{
    if (m_app)
        m_app->signOut();
}

} // namespace brintle
