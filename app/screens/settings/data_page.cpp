/*
 * Moves the user's data and settings through the clipboard as one JSON text, and empties lists,
 * image cache or settings on request. Copying and restoring run at once, while clearing a list and
 * resetting first await a confirmation dialog. The ask methods start those coroutines detached for
 * callers that cannot await them. The objects worked on are handed in from outside and may be
 * missing, so each action tests for them, and after a dialog tests again.
 */
#include "screens/settings/data_page.h"

#include "controls/confirm_dialog.h"
#include "controls/toast.h"
#include "l10n/l10n.h"
#include "models/json_fields.h"
#include "services/diagnostics/detach.h"
#include "services/net/image_cache.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>

#include <nlohmann/json.hpp>

#include <exception>

namespace brintle {

// The names "app" and "settings" are the ones restoreBackup looks up, so a change here must be
// made there too. dump without arguments writes compact JSON on a single line.
QString backupText(const AppState &app, const SettingsState &settings)
{
    Json backup = Json::object();
    backup["app"] = app.exportData();
    backup["settings"] = settings.toMap();
    return qstr(backup.dump());
}

bool restoreBackup(const QString &text, AppState &app, SettingsState &settings)
{
    // With exceptions switched off, malformed text gives a discarded value, which is not an
    // object. An empty clipboard therefore fails the next test, and so does "[]", which is valid
    // JSON but an array.
    const Json backup = Json::parse(utf8(text), nullptr, false);
    if (!backup.is_object())
        return false;
    // The test against end() must come first, as the iterator may not be dereferenced there. A
    // text such as {"app":1} stops here, before importData is called.
    const auto appPart = backup.find("app");
    if (appPart == backup.end() || !appPart->is_object())
        return false;
    // An object can still hold fields of the wrong type. The JSON library's errors derive from
    // std::exception, so one thrown by the import becomes a plain false.
    try {
        app.importData(*appPart);
    } catch (const std::exception &) {
        return false;
    }
    const auto settingsPart = backup.find("settings");
    if (settingsPart == backup.end() || !settingsPart->is_object())
        return false;
    try {
        settings.applyMap(*settingsPart);
        settings.applyShaderMap(*settingsPart);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

DataPageModel::DataPageModel(QObject *parent) : QObject(parent) {}

void DataPageModel::setApp(AppState *app)
{
    if (app == m_app)
        return;
    // The counts follow one AppState at a time; the old one must no longer signal changed here.
    disconnect(m_appWatch);
    m_app = app;
    if (m_app)
        m_appWatch = connect(m_app, &AppState::changed, this, &DataPageModel::changed);
    Q_EMIT appChanged();
    Q_EMIT changed();
}

void DataPageModel::setSettings(SettingsState *settings)
{
    // Unlike setApp this connects nothing, since the counts below read only m_app.
    if (settings == m_settings)
        return;
    m_settings = settings;
    Q_EMIT settingsChanged();
}

void DataPageModel::setImageCache(NetImageCache *cache)
{
    if (cache == m_imageCache)
        return;
    m_imageCache = cache;
    Q_EMIT imageCacheChanged();
}

int DataPageModel::recents() const
{
    // Without an app the count is 0, which also keeps askClearRecents from opening its dialog. The
    // two counts below work alike.
    return m_app ? int(m_app->lists().recents().size()) : 0;
}

int DataPageModel::positions() const
{
    return m_app ? int(m_app->lists().positions().size()) : 0;
}

int DataPageModel::favorites() const
{
    return m_app ? int(m_app->lists().favorites().size()) : 0;
}

void DataPageModel::copyBackup(QQuickItem *context)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // backupText takes references, so both pointers must be tested before they are dereferenced.
    if (!m_app || !m_settings || !clipboard)
        return;
    clipboard->setText(backupText(*m_app, *m_settings));
    toast(context, QStringLiteral("Backup copied"));
}

void DataPageModel::restoreFromClipboard(QQuickItem *context)
{
    if (!m_app || !m_settings)
        return;
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // A missing clipboard counts as empty text, which restoreBackup refuses, so the user still
    // gets the notice.
    const QString text = clipboard ? clipboard->text() : QString();
    if (restoreBackup(text, *m_app, *m_settings))
        toast(context, QStringLiteral("Backup restored"));
    else
        toast(context, brintle::tr(QStringLiteral("The clipboard does not hold a valid backup")));
}

// The strings are taken by value because the three callers return while the dialog is still open;
// references to their temporaries would then dangle. The copies live in the coroutine's frame.
QCoro::Task<bool> DataPageModel::clear(QQuickItem *context, QString title, QString text, List list)
{
    QPointer<DataPageModel> self(this);
    QPointer<QQuickItem> shown(context);
    auto asking = confirmDialog(context, std::move(title), brintle::tr(text), QStringLiteral("Clear"));
    const bool confirmed = co_await std::move(asking);
    // A refusal, a closed page and a vanished app all end the same way: nothing is emptied and the
    // caller gets false.
    if (!confirmed || !self || !self->m_app)
        co_return false;
    // A new List value needs its own case here, or it would clear nothing and still be announced
    // as "Cleared".
    switch (list) {
    case List::Recents:
        self->m_app->clearRecents();
        break;
    case List::Positions:
        self->m_app->clearPositions();
        break;
    case List::Favorites:
        self->m_app->clearFavorites();
        break;
    }
    // The item may be gone while the page lives on; the list is emptied all the same and only the
    // notice is left out.
    if (shown)
        toast(shown, QStringLiteral("Cleared"));
    co_return true;
}

// Not a coroutine itself: it hands back the task of clear, and so do the two methods below.
QCoro::Task<bool> DataPageModel::clearRecents(QQuickItem *context)
{
    return clear(context, QStringLiteral("Clear continue watching?"),
                 QStringLiteral("The recently watched list is emptied. Resume positions stay."), List::Recents);
}

QCoro::Task<bool> DataPageModel::clearPositions(QQuickItem *context)
{
    return clear(context, QStringLiteral("Forget resume positions?"),
                 QStringLiteral("Movies and episodes will start from the beginning."), List::Positions);
}

QCoro::Task<bool> DataPageModel::clearFavorites(QQuickItem *context)
{
    return clear(context, QStringLiteral("Clear My List?"), QStringLiteral("All favourites are removed."),
                 List::Favorites);
}

void DataPageModel::askClearRecents(QQuickItem *context)
{
    // An empty list has nothing to confirm, so no dialog opens. Awaiting clearRecents directly
    // skips this test.
    if (recents() > 0)
        detach(clearRecents(context), QStringLiteral("clear recents"));
}

void DataPageModel::askClearPositions(QQuickItem *context)
{
    if (positions() > 0)
        detach(clearPositions(context), QStringLiteral("clear positions"));
}

void DataPageModel::askClearFavorites(QQuickItem *context)
{
    if (favorites() > 0)
        detach(clearFavorites(context), QStringLiteral("clear favourites"));
}

void DataPageModel::clearImageCache(QQuickItem *context)
{
    // No cache means no notice either. There is no confirmation on this path.
    if (!m_imageCache)
        return;
    m_imageCache->clear();
    toast(context, QStringLiteral("Image cache cleared"));
}

QCoro::Task<bool> DataPageModel::reset(QQuickItem *context)
{
    QPointer<DataPageModel> self(this);
    QPointer<QQuickItem> shown(context);
    auto asking = confirmDialog(context, brintle::tr(QStringLiteral("Reset all settings?")),
                                brintle::tr(QStringLiteral("Every option on these pages returns to its default.")),
                                QStringLiteral("Reset"));
    const bool confirmed = co_await std::move(asking);
    // Only the settings are needed here, so a reset works without an app.
    if (!confirmed || !self || !self->m_settings)
        co_return false;
    self->m_settings->resetAll();
    if (shown)
        toast(shown, QStringLiteral("Settings reset"));
    co_return true;
}

void DataPageModel::askReset(QQuickItem *context)
{
    detach(reset(context), QStringLiteral("settings reset"));
}

} // namespace brintle
