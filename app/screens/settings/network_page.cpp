/*
 * Turns the choices of a settings page into writes to SettingsState and derives what the page
 * shows from that state on each read. Values typed by the user come from dialogs awaited in
 * coroutines, which the plain invokables start detached; an answer is stored only if the page
 * still exists. Every write goes through store, and the state's changed signal then makes bound
 * views read again. The connection test stands apart: it takes its server from the active source
 * in AppState and hands its running test to a popup.
 */
#include "screens/settings/network_page.h"

#include "controls/ask_text.h"
#include "controls/popup_layer.h"
#include "controls/toast.h"
#include "engine/plugins/url_launcher.h"
#include "engine/ui_engine.h"
#include "l10n/added_texts.h"
#include "l10n/l10n.h"
#include "screens/setup/connection_test.h"
#include "screens/setup/setup_screen.h"
#include "services/diagnostics/detach.h"
#include "state/app_state.h"
#include "state/app_state_options.h"
#include "state/settings_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>

namespace brintle {

namespace {

const QString kCustom = QStringLiteral("custom");

QVariantMap option(const QString &value, const QString &label)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

} // namespace

QString agentChoice(const QString &agent)
{
    // The match is exact: a preset's text with one digit changed counts as custom. An empty text
    // comes first, as it means that no agent is set.
    if (agent.isEmpty())
        return {};
    if (agent == QLatin1String(kVlcAgent))
        return QStringLiteral("VLC");
    if (agent == QLatin1String(kChromeAgent))
        return QStringLiteral("Chrome");
    return kCustom;
}

bool oneLineAgent(const QString &agent)
{
    // Besides CR, LF and NUL this refuses the Unicode line and paragraph separators. An empty text
    // passes, so an emptied dialog can clear the stored agent.
    return std::none_of(agent.begin(), agent.end(), [](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0) || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator;
    });
}

NetworkPageModel::NetworkPageModel(QObject *parent) : QObject(parent)
{
    // The subtitles are translated on each read, so a change of language has to make the views
    // read them again.
    connect(L10n::instance(), &L10n::changed, this, &NetworkPageModel::changed);
}

NetworkPageModel::~NetworkPageModel() = default;

AppState *NetworkPageModel::app() const
{
    return m_app;
}

SettingsState *NetworkPageModel::settings() const
{
    return m_settings;
}

void NetworkPageModel::setApp(AppState *app)
{
    if (app == m_app)
        return;
    // No changed signal is needed here: the properties it announces read only the settings, and
    // the app is looked up when a test starts.
    m_app = app;
    Q_EMIT appChanged();
}

void NetworkPageModel::setSettings(SettingsState *settings)
{
    if (settings == m_settings)
        return;
    // The old state may live on, and its changes must no longer reach this page. The connection is
    // made anew only for a state that is not null.
    disconnect(m_watch);
    m_settings = settings;
    if (m_settings)
        m_watch = connect(m_settings, &SettingsState::changed, this, &NetworkPageModel::changed);
    Q_EMIT settingsChanged();
    Q_EMIT changed();
}

QString NetworkPageModel::agent() const
{
    return m_settings ? m_settings->userAgent() : QString();
}

QString NetworkPageModel::agentChoice() const
{
    return brintle::agentChoice(agent());
}

QVariantList NetworkPageModel::agentOptions() const
{
    // The label ends in an ellipsis while choosing it would lead to a first text, and loses it
    // once a custom agent is stored.
    const bool custom = agentChoice() == kCustom;
    return {option(QString(), QStringLiteral("Default")), option(QStringLiteral("VLC"), QStringLiteral("VLC")),
            option(QStringLiteral("Chrome"), QStringLiteral("Chrome")),
            option(kCustom, custom ? QStringLiteral("Custom") : QStringLiteral("Custom…"))};
}

bool NetworkPageModel::hasTmdbKey() const
{
    return m_settings && !m_settings->tmdbKey().isEmpty();
}

bool NetworkPageModel::hasSubtitleLogin() const
{
    // The key alone decides: a stored user name or password without a key does not count as a
    // login.
    return m_settings && !m_settings->osKey().isEmpty();
}

bool NetworkPageModel::realPosters() const
{
    return m_settings && m_settings->realPosters();
}

QString NetworkPageModel::tmdbSubtitle() const
{
    return hasTmdbKey() ? brintle::tr(QStringLiteral("Key saved on this device. Not included in backups."))
                        : brintle::tr(QStringLiteral("Optional. Adds posters, cast and trailers when your provider "
                                                     "has none. Not included in backups."));
}

QString NetworkPageModel::subtitleServiceSubtitle() const
{
    return hasSubtitleLogin()
        ? brintle::tr(QStringLiteral("Saved on this device. Not included in backups."))
        : brintle::tr(QStringLiteral("Optional. Lets you search for subtitles from the player. Needs your own free "
                                     "API key; downloading also needs your account. Not included in backups."));
}

QString NetworkPageModel::postersSubtitle() const
{
    return hasTmdbKey() ? brintle::tr(QStringLiteral("Looks up a poster for movies and series your provider has "
                                                     "none for, and remembers it."))
                        : brintle::tr(QStringLiteral("Needs the TMDB key above. Looks up a poster for movies and "
                                                     "series your provider has none for."));
}

QString NetworkPageModel::keyPageSubtitle() const
{
    return brintle::tr(QStringLiteral("themoviedb.org > Settings > API"));
}

void NetworkPageModel::store(const QString &key, const QVariant &value)
{
    // Without a state the value is dropped silently, so callers need no check of their own.
    if (m_settings)
        m_settings->set(key, value);
}

void NetworkPageModel::chooseAgent(QQuickItem *context, const QString &choice)
{
    // "custom" is never stored itself: the row keeps its old value until the dialog gives a text.
    if (choice == kCustom) {
        detach(askCustomAgent(context), QStringLiteral("custom user agent"));
        return;
    }
    // The presets are stored as their full header text, not their name, and agentChoice maps them
    // back. Any other choice, "" included, clears the agent.
    if (choice == QLatin1String("VLC"))
        store(QStringLiteral("userAgent"), QString::fromLatin1(kVlcAgent));
    else if (choice == QLatin1String("Chrome"))
        store(QStringLiteral("userAgent"), QString::fromLatin1(kChromeAgent));
    else
        store(QStringLiteral("userAgent"), QString());
}

QCoro::Task<> NetworkPageModel::askCustomAgent(QQuickItem *context)
{
    // The page and the item may both be destroyed while the dialog is open. After the co_await
    // only these guarded copies may be used, not `this` or `context`.
    const QPointer<NetworkPageModel> self = this;
    const QPointer<QQuickItem> place = context;
    const QString stored = agent();
    // A preset's text is not offered for editing: with VLC chosen the field starts empty, with
    // "MyPlayer/1.0" stored it starts with that.
    auto asking = askText(context,
                          {.title = brintle::tr(QStringLiteral("Custom User-Agent")),
                           .initial = agentChoice() == kCustom ? stored : QString(),
                           .placeholder = brintle::tr(QStringLiteral("e.g. MyPlayer/1.0"))});
    const std::optional<QString> answer = co_await std::move(asking);
    // No answer leaves the setting as it was, which differs from an empty answer: that one is
    // stored and clears it.
    if (!self || !answer)
        co_return;
    // The text becomes a request header: a second line would be a header of its own.
    if (!oneLineAgent(*answer)) {
        if (place)
            toast(place, brintle::tr(QString::fromUtf8(kAgentNotOneLine)));
        co_return;
    }
    self->store(QStringLiteral("userAgent"), *answer);
}

void NetworkPageModel::editTmdbKey(QQuickItem *context)
{
    detach(askTmdbKey(context), QStringLiteral("metadata key"));
}

QCoro::Task<> NetworkPageModel::askTmdbKey(QQuickItem *context)
{
    // Checked after the wait, since the page can be gone before the dialog is answered.
    const QPointer<NetworkPageModel> self = this;
    auto asking = askText(context,
                          {.title = brintle::tr(QStringLiteral("TMDB API key (v3)")),
                           .initial = m_settings ? m_settings->tmdbKey() : QString()});
    const std::optional<QString> answer = co_await std::move(asking);
    if (self && answer)
        self->store(QStringLiteral("tmdbKey"), *answer);
}

void NetworkPageModel::removeTmdbKey()
{
    // An empty text is how the settings say "no key"; hasTmdbKey tests for just that.
    store(QStringLiteral("tmdbKey"), QString());
}

void NetworkPageModel::editSubtitleLogin(QQuickItem *context)
{
    detach(askSubtitleLogin(context), QStringLiteral("subtitle service login"));
}

QCoro::Task<> NetworkPageModel::askSubtitleLogin(QQuickItem *context)
{
    const QPointer<NetworkPageModel> self = this;
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), brintle::tr(QStringLiteral("OpenSubtitles")));
    // The dialog starts from the stored values; without a state it opens with its title alone.
    if (m_settings) {
        properties.insert(QStringLiteral("apiKey"), m_settings->osKey());
        properties.insert(QStringLiteral("user"), m_settings->osUser());
        properties.insert(QStringLiteral("password"), m_settings->osPass());
    }
    auto opening = openPopup(context, Popup::Kind::SubtitleLogin, std::move(properties));
    const QVariant answer = co_await std::move(opening);
    // The dialog answers a script object, or nothing when it was not saved.
    const QVariantMap login = answer.toMap();
    // An answer that is no map converts to an empty one, so a dismissed dialog ends here and the
    // stored login stays.
    if (!self || login.isEmpty())
        co_return;
    // Blanks around a pasted key or name are cut: " abc " is stored as "abc". A field missing from
    // the answer is stored as empty.
    self->store(QStringLiteral("osKey"), login.value(QStringLiteral("apiKey")).toString().trimmed());
    self->store(QStringLiteral("osUser"), login.value(QStringLiteral("user")).toString().trimmed());
    // A password may begin or end with a blank.
    self->store(QStringLiteral("osPass"), login.value(QStringLiteral("password")).toString());
}

void NetworkPageModel::removeSubtitleLogin()
{
    // All three go together, so no user name or password stays behind once the key is gone.
    for (const QString &key : {QStringLiteral("osKey"), QStringLiteral("osUser"), QStringLiteral("osPass")})
        store(key, QString());
}

void NetworkPageModel::setRealPosters(bool on)
{
    store(QStringLiteral("realPosters"), on);
}

bool NetworkPageModel::testConnection(QQuickItem *context)
{
    // Stays empty without an app state or an active source, and then no dialog opens.
    std::optional<QUrl> target;
    if (m_app) {
        if (const std::optional<Source> &active = m_app->library().active())
            target = connectionTestTarget(active->type, active->url);
    }
    if (!target) {
        // Shown as it is, like "Copied".
        toast(context, QStringLiteral("Add a source first"));
        return false;
    }
    // The notice of a copy shows over the page, which stays when the dialog closes.
    m_testPlace = context;
    // The test is owned here until it moves into openPopup along with the dialog's properties.
    auto test = std::make_unique<ConnectionTest>(*target, m_testClient);
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), brintle::tr(QStringLiteral("Connection test")));
    // The properties carry plain pointers that own nothing. This one must be taken before the test
    // is moved below, as the moved-from pointer is null.
    properties.insert(QStringLiteral("test"), QVariant::fromValue(static_cast<QObject *>(test.get())));
    properties.insert(QStringLiteral("page"), QVariant::fromValue(static_cast<QObject *>(this)));
    test->start();
    detach(openPopup(context, Popup::Kind::NetworkTest, std::move(properties), std::move(test)),
           QStringLiteral("connection test"));
    return true;
}

void NetworkPageModel::copyReport(ConnectionTest *test, QQuickItem *context)
{
    if (!test)
        return;
    // The item that started the test is preferred; if it has been destroyed, or no test was
    // started from this page, the caller's item is used.
    const QPointer<QQuickItem> place = m_testPlace ? m_testPlace.data() : context;
    // Captures only the guarded item and not the page, because it may run long after this call has
    // returned. The text is copied even if the item is gone; then just the notice is left out.
    auto copy = [place](const QString &report) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(report);
        if (place)
            toast(place, QStringLiteral("Copied"));
    };
    if (!test->running()) {
        copy(test->report());
        return;
    }
    // Once the report is complete; nothing when the dialog and its test are gone first.
    auto waiting = std::make_shared<QMetaObject::Connection>();
    *waiting = connect(test, &ConnectionTest::finished, test, [test, waiting, copy] {
        // A finish reported while the test is running again is passed over, and the connection
        // waits for the next one.
        if (test->running())
            return;
        // The connection is shared with the lambda so that it can end itself; otherwise each later
        // run would overwrite the clipboard again.
        QObject::disconnect(*waiting);
        copy(test->report());
    });
}

bool NetworkPageModel::openKeyPage()
{
    // A launcher set on the page wins over the engine's plugin. With neither, or with no engine
    // yet, the result is false and nothing opens.
    std::shared_ptr<UrlLauncher> launcher = m_launcher;
    if (!launcher) {
        UiEngine *engine = UiEngine::instance();
        launcher = engine ? engine->plugins().find<UrlLauncher>() : nullptr;
    }
    return launcher && launcher->openUrl(QUrl(QString::fromLatin1(kMetadataKeyPage)));
}

} // namespace brintle
