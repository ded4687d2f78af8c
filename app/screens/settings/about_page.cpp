#include "screens/settings/about_page.h"

#include "app_info.h"
#include "controls/popup_layer.h"
#include "controls/toast.h"
#include "engine/plugins/package_info.h"
#include "engine/plugins/url_launcher.h"
#include "engine/ui_engine.h"
#include "models/json_fields.h"
#include "navigation/navigator.h"
#include "services/catalog/countries.h"
#include "services/catalog/library_view.h"
#include "services/diagnostics/crash_guard.h"
#include "services/diagnostics/detach.h"
#include "services/diagnostics/perf_log.h"
#include "services/net/redact.h"
#include "services/provider/xtream_client.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/update_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <exception>

namespace brintle {

namespace {

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// " (a, b, c)" of the first `most` entries; nothing for none.
QString listed(const QStringList &entries, qsizetype most, const QString &separator)
{
    if (entries.isEmpty())
        return {};
    return QStringLiteral(" (") + entries.mid(0, most).join(separator) + QLatin1Char(')');
}

// A null list gives no names, so callers can pass the catalog's lists as they are.
QStringList categoryNames(const CategoryListPtr &categories)
{
    QStringList names;
    if (categories)
        for (const Category &category : *categories)
            names << category.name;
    return names;
}

QString sourceLine(const AppState *app)
{
    // hasActive() is tested before active() is dereferenced below.
    if (!app || !app->hasActive())
        return QStringLiteral("Source: none");
    QString line = QStringLiteral("Source: ") + sourceTypeName(app->library().active()->type);
    if (app->library().client())
        line += QStringLiteral(" (Xtream API)");
    return line;
}

QString settingsLine(const SettingsState *settings)
{
    // Works on its own copy, so removing or rewriting an entry for the report leaves the settings
    // untouched. Null settings print as an empty object.
    Json map = settings ? settings->toMap() : Json::object();
    map.erase("shaderCustom");
    // The companion page's address is typed by the user and may carry a login.
    if (auto marvik = map.find("marvikUrl"); marvik != map.end() && marvik->is_string())
        *marvik = utf8(redactUrls(qstr(marvik->get<std::string>())));
    return QStringLiteral("Settings: ") + qstr(map.dump());
}

void copyText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

} // namespace

QString diagnosticsText(const AppState *app, const SettingsState *settings, const PackageFacts &facts)
{
    // Without an app the empty catalog stands in, so the counts and category lines below need no
    // null tests and come out as zeros.
    const CatalogPtr &catalog = app ? app->library().catalog() : emptyCatalog();
    QStringList lines;
    lines << QStringLiteral("Brintle ") + appVersion(facts.version) + QStringLiteral(" (build ") + facts.build
            + QLatin1Char(')');
    // The platform and cast lines are fixed text, not measured at run time.
    lines << QStringLiteral("Platform: Linux");
    lines << sourceLine(app);
    lines << QStringLiteral("Library: ") + QString::number(catalog->live->size()) + QStringLiteral(" channels, ")
            + QString::number(catalog->movies->size()) + QStringLiteral(" movies, ")
            + QString::number(catalog->series->size()) + QStringLiteral(" series");
    if (settings) {
        lines << QStringLiteral("Layout: ") + settings->layoutName() + QStringLiteral(", TV mode ")
                + onOff(settings->isTv()) + QStringLiteral(", video output ") + settings->videoOutput()
                + QStringLiteral(", live pictures ") + onOff(settings->livePreview());
    }
    lines << QStringLiteral("Cast: available (experimental)");

    QStringList countries;
    for (const CountryGroup &group : groupByCountry(*catalog))
        countries << group.country->code + QLatin1Char(' ') + QString::number(group.items.size());
    // The count covers all countries while the bracket lists at most 8: ten countries print "10"
    // followed by the first eight. The two category lines below work the same way with their own
    // limits.
    lines << QStringLiteral("Countries found: ") + QString::number(countries.size())
            + listed(countries, 8, QStringLiteral(", "));

    // Collects live category names that countryOf() does not match, to show where the grouping by
    // country finds nothing in the name.
    QStringList homeless;
    for (const QString &name : categoryNames(catalog->liveCategories))
        if (!countryOf(name))
            homeless << name;
    lines << QStringLiteral("Live categories with no country: ") + QString::number(homeless.size())
            + listed(homeless, 12, QStringLiteral(" | "));

    QStringList kids;
    // The three lists are joined without removing repeats, so a kids name found in both the film
    // and the series categories counts twice. A name that also matches as adult is left out.
    for (const CategoryListPtr &categories :
         {catalog->liveCategories, catalog->movieCategories, catalog->seriesCategories})
        for (const QString &name : categoryNames(categories))
            if (isKidsCategory(name) && !isAdultCategory(name))
                kids << name;
    lines << QStringLiteral("Kids categories matched: ") + QString::number(kids.size())
            + listed(kids, 8, QStringLiteral(" | "));

    QString guide = QStringLiteral("Guide: ");
    // Availability depends on the guide addresses alone, and the error is added separately, so
    // "available (error: ...)" is a possible line.
    guide += app && !app->guideUris().isEmpty() ? QStringLiteral("available") : QStringLiteral("none");
    if (app && app->guideBook().error())
        guide += QStringLiteral(" (error: ") + *app->guideBook().error() + QLatin1Char(')');
    lines << guide;

    lines << QStringLiteral("Performance:");
    for (const QString &line : PerfLog::report())
        lines << QStringLiteral("  ") + line;
    lines << settingsLine(settings);
    return lines.join(QLatin1Char('\n'));
}

PlaybackLogText::PlaybackLogText(QString text, QObject *parent) : QObject(parent), m_text(std::move(text)) {}

void PlaybackLogText::copy(QQuickItem *context) const
{
    // A blank log leaves the clipboard as it was and shows no toast.
    if (blank())
        return;
    copyText(m_text);
    toast(context, QStringLiteral("Copied"));
}

void PlaybackLogText::spaceLines(QQuickTextDocument *document) const
{
    if (!document || !document->textDocument())
        return;
    // The selection has to span the document before the merge, or just the cursor's own block
    // would change. Merging sets the line height to 135 percent and leaves the other block
    // properties alone.
    QTextCursor cursor(document->textDocument());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(135, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
}

// The update check and its dialog are held as callables and check() goes through these members, so
// that its flow does not depend on the concrete functions.
AboutModel::AboutModel(QObject *parent)
    : QObject(parent),
      m_checker(&checkForUpdate),
      m_openUpdate([](QQuickItem *context, UpdateInfo info, QString running) {
          return showUpdateDialog(context, std::move(info), std::move(running));
      })
{}

AboutModel::~AboutModel() = default;

void AboutModel::setApp(AppState *app)
{
    if (app == m_app)
        return;
    m_app = app;
    Q_EMIT appChanged();
}

void AboutModel::setSettings(SettingsState *settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    Q_EMIT settingsChanged();
}

void AboutModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

void AboutModel::setPackageInfo(std::shared_ptr<PackageInfo> info)
{
    // The cached facts belong to the old source, so both the flag and the value are dropped before
    // the signal makes views read again.
    m_packageInfo = std::move(info);
    m_asked = false;
    m_facts.reset();
    Q_EMIT changed();
}

const std::optional<PackageFacts> &AboutModel::facts() const
{
    if (!m_asked) {
        // The flag is set before the lookup and stays set when nothing is found, so a missing
        // plugin is not searched for on each read. setPackageInfo() clears it.
        m_asked = true;
        std::shared_ptr<PackageInfo> info = m_packageInfo;
        // A source given through setPackageInfo() goes before the engine's plugin.
        if (!info) {
            UiEngine *engine = UiEngine::instance();
            info = engine ? engine->plugins().find<PackageInfo>() : nullptr;
        }
        if (info)
            m_facts = PackageFacts{info->version(), info->buildNumber()};
    }
    return m_facts;
}

QString AboutModel::versionText() const
{
    return known() ? appVersion(facts()->version) : QString();
}

QString AboutModel::versionLine() const
{
    // The ellipsis holds the place until the package facts are known.
    if (!known())
        return QStringLiteral("…");
    return versionText() + QStringLiteral(" (build ") + facts()->build + QLatin1Char(')');
}

QCoro::Task<> AboutModel::check(QQuickItem *context)
{
    if (m_checking || !known())
        co_return;
    // Both the model and the page item can be destroyed while the check is suspended. After a
    // wait, members are reached through self and no longer through this.
    QPointer<AboutModel> self(this);
    QPointer<QQuickItem> shown(context);
    const QString running = versionText();
    // Set before the first suspension, so a second call while this one runs returns at the top.
    m_checking = true;
    Q_EMIT changed();
    std::optional<UpdateInfo> found;
    QString error;
    // A failure becomes text here and leaves found empty, which leads to the last branch below.
    // Without the catch it would leave the coroutine with m_checking still true, and later checks
    // would be refused.
    try {
        auto checking = m_checker(running);
        found = co_await std::move(checking);
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
    } catch (...) {
        error = QStringLiteral("Unknown error");
    }
    if (!self || !shown) {
        // The page went while the check ran: nothing follows.
        if (self) {
            // The page item can go while the model lives on, so the flag has to be released here
            // for the next check.
            self->m_checking = false;
            Q_EMIT self->changed();
        }
        co_return;
    }
    if (found && found->isNewer) {
        // The dialog is awaited as well, so m_checking stays true until it is closed and no second
        // check can start behind it.
        auto dialog = m_openUpdate(shown, std::move(*found), running);
        co_await std::move(dialog);
    } else if (found) {
        toast(shown, QStringLiteral("You are up to date (") + running + QLatin1Char(')'));
    } else {
        const QLatin1String prefix("Exception: ");
        // Cuts the first "Exception: " out of the message: "Exception: timed out" is shown as
        // "timed out".
        if (const qsizetype at = error.indexOf(prefix); at >= 0)
            error.remove(at, prefix.size());
        toast(shown, QStringLiteral("Could not check: ") + error);
    }
    // The model may also have gone while the dialog was open.
    if (!self)
        co_return;
    self->m_checking = false;
    Q_EMIT self->changed();
}

void AboutModel::checkForUpdates(QQuickItem *context)
{
    if (!m_checking)
        detach(check(context), QStringLiteral("update check"));
}

bool AboutModel::openSite(const QString &path)
{
    // A launcher held by the model goes first; otherwise the engine's plugin is looked up on each
    // call. With neither, the result is false and nothing opens.
    std::shared_ptr<UrlLauncher> launcher = m_launcher;
    if (!launcher) {
        UiEngine *engine = UiEngine::instance();
        launcher = engine ? engine->plugins().find<UrlLauncher>() : nullptr;
    }
    return launcher && launcher->openUrl(QUrl(QString::fromLatin1(kSiteAddress) + path));
}

void AboutModel::openDownloads()
{
    openSite(QStringLiteral("/downloads/"));
}

void AboutModel::reportProblem()
{
    openSite(QString());
}

void AboutModel::runSetupAgain()
{
    if (m_navigator)
        m_navigator->openSetupAgain();
}

void AboutModel::openLicenses()
{
    if (m_navigator)
        m_navigator->openLicenses(versionText());
}

QCoro::Task<> AboutModel::playbackLog(QQuickItem *context)
{
    QString text;
    try {
        text = CrashGuard::lastLog();
    } catch (...) {
        // A log that cannot be read counts as empty.
    }
    // The log object is made here, passed to QML as a plain QObject pointer and handed over to
    // openPopup() as its owner. Moving the unique_ptr does not move the object, so the pointer
    // stored in the properties still refers to it.
    auto log = std::make_unique<PlaybackLogText>(std::move(text));
    QVariantMap properties;
    properties.insert(QStringLiteral("log"), QVariant::fromValue(static_cast<QObject *>(log.get())));
    auto opening = openPopup(context, Popup::Kind::PlaybackLog, std::move(properties), std::move(log));
    co_await std::move(opening);
}

void AboutModel::showPlaybackLog(QQuickItem *context)
{
    detach(playbackLog(context), QStringLiteral("playback log"));
}

QString AboutModel::diagnostics() const
{
    // The facts are dereferenced only once known() holds; until then the text is empty.
    return known() ? diagnosticsText(m_app, m_settings, *facts()) : QString();
}

void AboutModel::copyDiagnostics(QQuickItem *context)
{
    // Returns before both the copy and the toast, so "Diagnostics copied" is not shown for an
    // empty report.
    if (!known())
        return;
    copyText(diagnostics());
    toast(context, QStringLiteral("Diagnostics copied"));
}

} // namespace brintle
