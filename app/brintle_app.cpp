/*
 * Derives what the application root shows from the state objects: the first screen, theme,
 * interface language and screensaver pictures. The constructor connects the app, settings and
 * profiles notifications to follow() and then works out the starting values itself. Later
 * notifications run follow(), which settles language and theme before it announces a new screen or
 * changed layers. The state objects are held through guarded pointers, so the getters for layers,
 * pictures and clock fall back to neutral values once their object is gone.
 */
#include "brintle_app.h"

#include "active_theme.h"
#include "app_info.h"
#include "l10n/l10n.h"
#include "services/guide/time_format.h"
#include "services/playback/engine_setup.h"
#include "state/app_state.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "state/sync_state.h"
#include "theme.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLibraryInfo>
#include <QTranslator>

namespace brintle {

namespace {

constexpr int kFilmPictures = 24;
constexpr int kSeriesPictures = 12;
constexpr int kChannelPictures = 8;

// A null list adds nothing, so a catalog may lack any of its kinds.
void appendSpread(QStringList &out, const MediaListPtr &items, int wanted, int day)
{
    if (items)
        out += spreadPictures(*items, wanted, day);
}

} // namespace

bool needsOnboarding(const SettingsState &settings, const AppState &app)
{
    return !settings.onboarded() && app.sourceBook().sources().empty() && !app.hasActive();
}

FirstScreen firstScreenOf(const SettingsState &settings, const ProfilesState &profiles, const AppState &app)
{
    if (needsOnboarding(settings, app))
        return FirstScreen::onboarding;
    // The picker comes before the library checks, so a profile can be chosen even while the
    // library is loading or has failed.
    if (profiles.needsPick())
        return FirstScreen::profilePicker;
    if (!app.hasActive() || app.library().loadError() || app.library().loading())
        return FirstScreen::setup;
    return FirstScreen::shell;
}

QStringList spreadPictures(const MediaList &items, int wanted, int dayOfMonth)
{
    // Items without a poster are dropped before the spacing is worked out, so they neither take a
    // place nor leave a gap in the spread.
    QStringList addresses;
    for (const MediaItemPtr &item : items)
        if (item && item->poster && !item->poster->isEmpty())
            addresses.append(*item->poster);
    QStringList picked;
    // A `wanted` of zero must stop here, because it divides below.
    if (addresses.isEmpty() || wanted <= 0)
        return picked;
    // With 100 addresses and 24 wanted the step is 4; on day 10 the walk starts at 10 % 4 = 2 and
    // takes 2, 6, 10 and so on up to 94. The start stays below the step, so `wanted` pictures fit
    // whenever there are that many addresses. With only 10 addresses the step is 1 and all ten are
    // taken, whatever the day.
    const qsizetype step = std::max<qsizetype>(1, addresses.size() / wanted);
    for (qsizetype at = dayOfMonth % step; at < addresses.size() && picked.size() < wanted; at += step)
        picked.append(addresses.at(at));
    return picked;
}

QStringList screensaverImages(AppState &app, QDate today)
{
    const CatalogPtr &shown = app.views().shown();
    QStringList pictures;
    if (!shown)
        return pictures;
    const int day = today.day();
    appendSpread(pictures, shown->movies, kFilmPictures, day);
    appendSpread(pictures, shown->series, kSeriesPictures, day);
    appendSpread(pictures, shown->live, kChannelPictures, day);
    return pictures;
}

// `app`, `settings` and `profiles` must not be null, since they are dereferenced right here;
// `sync` is only stored.
BrintleApp::BrintleApp(AppState *app, SettingsState *settings, ProfilesState *profiles, SyncState *sync,
                       QObject *parent)
    : QObject(parent), m_app(app), m_settings(settings), m_profiles(profiles), m_sync(sync)
{
    // Any notification of the three rebuilds the root.
    connect(app, &AppState::changed, this, &BrintleApp::follow);
    connect(settings, &SettingsState::changed, this, &BrintleApp::follow);
    connect(profiles, &ProfilesState::changed, this, &BrintleApp::follow);
    // Set directly and without a signal: this is the starting value, not a change.
    m_firstScreen = firstScreenOf(*settings, *profiles, *app);
    useLanguage();
    applyTheme();
}

BrintleApp::~BrintleApp()
{
    // The translator leaves the application while it still exists; the member's own destruction
    // frees it afterwards.
    if (m_toolkitTexts)
        QCoreApplication::removeTranslator(m_toolkitTexts.get());
}

AppState *BrintleApp::appState() const
{
    return m_app;
}

SettingsState *BrintleApp::settings() const
{
    return m_settings;
}

ProfilesState *BrintleApp::profiles() const
{
    return m_profiles;
}

SyncState *BrintleApp::sync() const
{
    return m_sync;
}

// The property is declared constant, so the application version has to be set before QML first
// reads it.
QString BrintleApp::appVersion()
{
    return brintle::appVersion(QCoreApplication::applicationVersion());
}

bool BrintleApp::engineReady()
{
    return brintle::engineReady();
}

void BrintleApp::follow()
{
    // One state object may still notify after another was destroyed, and everything below reads
    // all three.
    if (!m_app || !m_settings || !m_profiles)
        return;
    // Language and theme go first, so a screen built in answer to the signals below already finds
    // them in place.
    useLanguage();
    applyTheme();
    const FirstScreen next = firstScreenOf(*m_settings, *m_profiles, *m_app);
    // The route properties share this signal, so it is sent only for a real change of screen.
    if (next != m_firstScreen) {
        m_firstScreen = next;
        Q_EMIT firstScreenChanged();
    }
    // Sent on every notification without comparing: the getters behind it read the state objects
    // live and keep no old value.
    Q_EMIT layersChanged();
}

void BrintleApp::useLanguage()
{
    // The engines that follow the language translate their bound texts again in place.
    L10n::use(m_settings->language());
    // Read back from L10n, so the toolkit follows the language L10n reports and not the raw
    // setting.
    const QString language = L10n::language();
    if (language == m_toolkitLanguage)
        return;
    // Remembered before the load is tried, so a language without a toolkit translation is not
    // looked up again on each notification.
    m_toolkitLanguage = language;
    // The toolkit's own texts (text field menus, dialog buttons) in the same language.
    if (m_toolkitTexts) {
        QCoreApplication::removeTranslator(m_toolkitTexts.get());
        m_toolkitTexts.reset();
    }
    // The toolkit's source texts are English already and need no translator.
    if (language == QLatin1String("en"))
        return;
    // Kept only when both the load and the installation succeed; otherwise the local pointer frees
    // it and the toolkit stays in English.
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QLocale(language), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator.get()))
        m_toolkitTexts = std::move(translator);
}

// The remembered language is only the one asked for; whether a translator is held tells if its
// texts are really in use.
QString BrintleApp::toolkitLanguage() const
{
    return m_toolkitTexts ? m_toolkitLanguage : QStringLiteral("en");
}

void BrintleApp::applyTheme()
{
    const ThemeInputs inputs{m_settings->accent(), m_settings->background(), m_settings->layoutName(),
                             m_settings->isTv()};
    // An empty m_theme equals no inputs, so the first call always applies a theme. Later calls do
    // so only when one of the four inputs differs, which keeps unrelated notifications from
    // restyling everything.
    if (m_theme == inputs)
        return;
    m_theme = inputs;
    ActiveTheme::instance()->apply(Kelm::theme(inputs.accent, inputs.background, m_settings->layout(), inputs.tv));
}

QString BrintleApp::firstScreenName() const
{
    switch (m_firstScreen) {
    case FirstScreen::onboarding:
        return QStringLiteral("onboarding");
    case FirstScreen::profilePicker:
        return QStringLiteral("profilePicker");
    case FirstScreen::setup:
        return QStringLiteral("setup");
    case FirstScreen::shell:
        return QStringLiteral("shell");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

QVariantMap BrintleApp::routeProperties() const
{
    // The cast is needed because this getter is const while the onboarding screen receives a
    // pointer through which it can call finishOnboarding().
    if (m_firstScreen == FirstScreen::onboarding)
        return {{QStringLiteral("brintle"), QVariant::fromValue(const_cast<BrintleApp *>(this))}};
    // Setup follows the loading and its error itself, so a load does not rebuild it.
    return {};
}

bool BrintleApp::tv() const
{
    return m_settings && m_settings->isTv();
}

int BrintleApp::tvWidth() const
{
    return m_settings ? m_settings->tvWidth() : 0;
}

double BrintleApp::uiScale() const
{
    return m_settings ? m_settings->uiScale() : 1.0;
}

int BrintleApp::screensaverMinutes() const
{
    return m_settings ? m_settings->screensaverMinutes() : 0;
}

bool BrintleApp::refreshing() const
{
    return m_app && m_app->library().refreshing();
}

// Picked anew on each call for the current date, so the choice can move on at midnight without a
// notification.
QStringList BrintleApp::screensaverPictures() const
{
    return m_app ? screensaverImages(*m_app) : QStringList();
}

QString BrintleApp::clock() const
{
    return fmtTime(QDateTime::currentDateTime(), m_settings && m_settings->use24h());
}

// Only writes the setting; the root leaves onboarding when SettingsState::changed brings follow()
// to compute the first screen again.
void BrintleApp::finishOnboarding()
{
    if (m_settings)
        m_settings->set(QStringLiteral("onboarded"), true);
}

} // namespace brintle
