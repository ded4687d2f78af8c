/*
 * Joins the parts of the central state and runs the operations that cross several of them:
 * start-up, source changes, and switches of profile or settings. The parts reach one another
 * through the callbacks handed out in the constructor, so a question from one part passes through
 * this object to the part that knows the answer. Operations change the parts first and announce
 * afterwards. bindProfiles has to come before init, because it sets only the profile id and init
 * then reads the lists stored under it.
 */
#include "state/app_state.h"

#include "services/diagnostics/detach.h"
#include "services/provider/catalog_cache.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"

#include <QPointer>

namespace brintle {

namespace {

const QString kDemoName = QStringLiteral("Demo");

// A key absent from the defaults gives false, so a misspelt one goes unnoticed.
bool defaultFlag(const char *key)
{
    for (const auto &[name, value] : SettingsState::defaults())
        if (name == QLatin1String(key))
            return value.toBool();
    return false;
}

// The guide shares the loader's HTTP client unless its own options bring one.
GuideOptions guideOptionsOf(const AppStateOptions &options)
{
    GuideOptions guide = options.guide;
    if (!guide.http)
        guide.http = options.loader.http;
    return guide;
}

// The values are matched by position. The constructor lists its defaults in the same order, so a
// reordering has to be made in both places.
ShownSettings shownSettingsOf(const SettingsState &settings)
{
    return ShownSettings{settings.hideAdult(), settings.sortAz(), settings.hideDead(), settings.mergeDuplicates()};
}

Source demoSource()
{
    return Source{kDemoName, SourceType::demo, {}, {}, {}};
}

} // namespace

// Members are built in the order the header declares them, so a callback may name a part that does
// not exist yet: those of m_views use m_lists. A part that called one from its own constructor
// would reach an unbuilt member. prefs is copied into each part that takes it and moved into
// m_reminders, the last of them; a part declared later would receive an empty pointer.
AppState::AppState(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<SecureKeyStore> keys,
                   AppStateOptions options, QObject *parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_sourceBook(prefs, std::move(keys)),
      m_views(ShownViews::Context{
                  [this] { return shownInputs(); },
                  [this]() -> const ChannelEdits & { return m_lists.channelEdits(); },
                  [this](const MediaItemPtr &item) { return m_lists.isFavorite(*item); },
                  [this](const MediaItemPtr &item) { return m_lists.isStarted(*item); },
                  [this](const MediaItemPtr &item) { return !programmesFor(*item)->empty(); },
              },
              &m_release),
      m_lists(prefs,
              PersonalLists::Context{
                  [this](const QString &key) { return m_views.shownFor(key); },
                  [this](const MediaItem &item) { return m_views.alternatesFor(item); },
                  [this](const MediaItem &item) { return passwordOf(item); },
                  [this] { return now().toMSecsSinceEpoch(); },
              }),
      m_guideBook(GuideBook::Context{
                      [this] { return guideUris(); },
                      [this] { return now(); },
                      [this] { notify(); },
                  },
                  guideOptionsOf(m_options)),
      m_details(ProviderDetails::Context{
                    [this](const MediaItem &item) { return m_libraryLoad.clientOf(item); },
                    [this] { return now(); },
                },
                m_options.shortGuideLimit),
      m_posters(prefs,
                PosterCache::Context{
                    [this] { return canResolvePosters(); },
                    [this](const MediaItem &item) { return tmdb().posterFor(item); },
                },
                m_options.posters),
      m_editing(prefs,
                ChannelEditing::Context{
                    [this]() -> ChannelEdits & { return m_lists.channelEdits(); },
                    [this] { return m_lists.k(QStringLiteral("channelEdits")); },
                    [this] {
                        // Raised before the announcement, so that whoever reads `generation` on
                        // `changed` gets the new number.
                        ++m_generation;
                        notify();
                    },
                }),
      m_liveCheck(prefs, m_options.liveCheck),
      m_reminders(std::move(prefs),
                  ReminderBook::Context{
                      [this]() -> ReminderList & { return m_lists.reminders(); },
                      [this] { return m_lists.k(QStringLiteral("reminders")); },
                      [this] { return now().toMSecsSinceEpoch(); },
                      [this] { return reminderLead(); },
                      [this] { return m_settings && m_settings->use24h(); },
                      [this] { notify(); },
                  },
                  m_options.reminderWatch),
      m_watchNext(m_options.watchNext ? m_options.watchNext : std::make_shared<NoopWatchNext>())
{
    // One start publishes at most once, and starting the timer again while it runs begins the
    // delay anew.
    m_watchNextTimer.setSingleShot(true);
    m_watchNextTimer.setInterval(m_options.watchNextDelay);
    connect(&m_watchNextTimer, &QTimer::timeout, this,
            [this] { detach(publishWatchNext(), QStringLiteral("watch next row")); });
    // Stands in until bindSettings takes the real values.
    m_shownSettings = {defaultFlag("hideAdult"), defaultFlag("sortAz"), defaultFlag("hideDead"),
                       defaultFlag("mergeDuplicates")};
    m_announced = m_libraryLoad.catalog();
}

AppState::~AppState() = default;

// The lists, guide, details and reminders all ask for the time here, so a clock given in the
// options moves them together.
QDateTime AppState::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTimeUtc();
}

// The pointer is not owned and is read at once, so it must not be null. The flags kept here are
// what the first onSettingsChanged compares with.
void AppState::bindSettings(SettingsState *settings)
{
    m_settings = settings;
    m_shownSettings = shownSettingsOf(*settings);
}

void AppState::onSettingsChanged()
{
    if (!m_settings)
        return;
    const ShownSettings now = shownSettingsOf(*m_settings);
    if (now == m_shownSettings)
        return;
    // Stored before the announcement: a nested call made during it finds equal flags and returns.
    m_shownSettings = now;
    notify();
}

void AppState::bindProfiles(ProfilesState *profiles)
{
    m_profiles = profiles;
    m_lists.setProfileId(profiles->currentId());
    m_kids = profiles->current().kids;
}

void AppState::onProfilesChanged()
{
    if (!m_profiles)
        return;
    const Profile current = m_profiles->current();
    // Compared before setProfileId below, after which the two ids would be equal.
    const bool switched = current.id != m_lists.profileId();
    if (switched) {
        m_lists.setProfileId(current.id);
        loadPersonal();
    }
    // Renaming the current profile changes neither id nor kids flag and ends here. Turning its
    // kids flag on goes further, but without reading the lists again.
    if (!switched && current.kids == m_kids)
        return;
    m_kids = current.kids;
    ++m_generation;
    notify();
}

QCoro::Task<> AppState::init()
{
    // The object may be destroyed while the coroutine is suspended. The pointer then turns null,
    // and no member may be touched; the other coroutines here follow the same rule.
    QPointer<AppState> self(this);
    auto opening = m_sourceBook.open();
    co_await std::move(opening);
    if (!self)
        co_return;

    loadPersonal();
    loadDead();

    std::optional<Source> toActivate;
    if (const auto activeName = m_sourceBook.savedActive()) {
        toActivate = m_sourceBook.savedSource(*activeName);
        // A saved source called Demo wins over the built-in one. Any other name without a saved
        // source leaves nothing to activate.
        if (!toActivate && *activeName == kDemoName)
            toActivate = demoSource();
    }
    if (toActivate) {
        m_libraryLoad.expect(*toActivate);
        // A QCoro task runs as soon as it is called, so the activation has reached its first
        // suspension before the announcement below.
        detach(startActivation(*toActivate), QStringLiteral("activation"));
    }
    notify();
}

void AppState::reloadFromPrefs()
{
    if (!m_sourceBook.ready())
        return;
    m_sourceBook.reload();
    loadPersonal();
    ++m_generation;
    notify();

    detach(fillSecrets(), QStringLiteral("reading saved passwords"));
    detach(m_reminders.reschedule(), QStringLiteral("reminder schedule"));

    // A source already active keeps running and is not loaded again.
    if (hasActive() || m_sourceBook.sources().empty())
        return;
    std::optional<Source> chosen;
    if (const auto activeName = m_sourceBook.savedActive())
        chosen = m_sourceBook.savedSource(*activeName);
    // With "B" saved as active but only A and C left, A is chosen.
    if (!chosen)
        chosen = m_sourceBook.sources().front();
    // A source still lacking its password waits for setSourcePassword, which activates it when
    // nothing else is active.
    if (!SourceBook::needsPassword(*chosen))
        detach(activate(*chosen), QStringLiteral("activation"));
}

QCoro::Task<> AppState::fillSecrets()
{
    QPointer<AppState> self(this);
    auto filling = m_sourceBook.fillPasswords();
    const bool filled = co_await std::move(filling);
    if (!self)
        co_return;
    // Done even when nothing was filled; only the announcement depends on the result.
    fillRecentPasswords();
    if (filled)
        notify();
}

QCoro::Task<> AppState::addSource(Source source)
{
    QPointer<AppState> self(this);
    auto putting = m_sourceBook.put(source);
    co_await std::move(putting);
    if (!self)
        co_return;
    fillRecentPasswords();
    auto activating = activate(std::move(source));
    co_await std::move(activating);
}

QCoro::Task<> AppState::setSourcePassword(Source source, QString password)
{
    QPointer<AppState> self(this);
    auto setting = m_sourceBook.setPassword(std::move(source), std::move(password));
    std::optional<Source> updated = co_await std::move(setting);
    if (!self || !updated)
        co_return;
    fillRecentPasswords();
    // A new password for B while A is active must not switch to B, so that case is only announced.
    // hasActive is tested first because the name is read through an optional.
    if (!hasActive() || m_libraryLoad.active()->name == updated->name) {
        auto activating = activate(std::move(*updated));
        co_await std::move(activating);
    } else {
        notify();
    }
}

QCoro::Task<> AppState::removeSource(Source source)
{
    QPointer<AppState> self(this);
    // Its saved library goes too: a playlist's copy holds stream addresses with the login in them.
    const std::optional<Source> saved = m_sourceBook.savedSource(source.name);
    // Copied now, as m_options may be gone after the first wait.
    const QString cacheFolder = m_options.loader.cacheFolder;
    auto removing = m_sourceBook.remove(source.name);
    co_await std::move(removing);
    // Comes before the check of self and uses only local copies, so the saved library is deleted
    // even if this object has gone meanwhile.
    if (saved) {
        auto deleting = CatalogCache::remove(*saved, cacheFolder);
        co_await std::move(deleting);
    }
    if (!self)
        co_return;
    // A load of it still running must not bring it back.
    if (hasActive() && m_libraryLoad.active()->name == source.name)
        dropActive();
    notify();
}

QCoro::Task<> AppState::setExtraSource(QString name, bool on)
{
    if (!m_sourceBook.setExtra(name, on))
        co_return;
    if (hasActive()) {
        // activate takes its source by value, so replacing the active one cannot pull the argument
        // from under it.
        auto activating = activate(*m_libraryLoad.active());
        co_await std::move(activating);
    } else {
        notify();
    }
}

// Announces nothing; the callers do so when they are finished. Without forgetActive, the next init
// would find the name and activate the source again.
void AppState::dropActive()
{
    m_libraryLoad.drop();
    m_sourceBook.forgetActive();
    m_guideBook.reset();
}

void AppState::signOut()
{
    dropActive();
    // Leaves no message from an earlier load standing after signing out.
    m_libraryLoad.clearLoadError();
    notify();
}

int AppState::sourceCount() const
{
    return hasActive() ? m_sourceBook.countWith(*m_libraryLoad.active()) : 0;
}

QString AppState::activeName() const
{
    return hasActive() ? m_libraryLoad.active()->name : QString();
}

// The passwords go in after the load, since they belong in the recent items just read.
void AppState::loadPersonal()
{
    m_lists.load();
    m_views.dropAnime();
    fillRecentPasswords();
    watchNextSoon();
}

void AppState::loadDead()
{
    // The views are handed the marks separately, so they follow the load.
    m_liveCheck.load();
    m_views.setDeadStreams(m_liveCheck.deadStreams());
}

} // namespace brintle
