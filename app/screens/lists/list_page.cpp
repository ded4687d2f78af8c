/*
 * Holds what the list pages have in common: their inputs, the titles in the grid and the signals
 * that make QML read again. A new state or its changed signal runs refresh(), where the subclass's
 * rebuild() passes its titles to showTitles() before the revision moves on and shownChanged goes
 * out. Settings affect only the tile size here, so they emit looksChanged without a rebuild.
 */
#include "screens/lists/list_page.h"

#include "controls/toast.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/collections_sheet.h"
#include "widgets/tile_grid.h"

#include <QQuickItem>

#include <algorithm>

namespace brintle {

QCoro::Task<> askListName(QQuickItem *context, QObject *owner, QString initial, QString title,
                          std::function<std::optional<QString>(const QString &)> use)
{
    const QPointer<QObject> alive(owner);
    const QPointer<QQuickItem> page(context);
    auto asking = askCollectionName(context, std::move(initial), std::move(title));
    const std::optional<QString> name = co_await std::move(asking);
    // `use` may hold a bare pointer to the owner, so it must not run once the owner is gone. No
    // name means there is nothing to do.
    if (!alive || !name)
        co_return;
    // The answer is used even when the page has closed; then just its notice is dropped.
    if (const std::optional<QString> notice = use(*name); notice && page)
        toast(page, *notice);
}

ListPage::ListPage(double tileWidth, QObject *parent) : QObject(parent), m_tileWidth(tileWidth)
{
    // Texts are translated as they are read, so a new language needs the signal but no rebuild.
    connect(L10n::instance(), &L10n::changed, this, &ListPage::shownChanged);
}

AppState *ListPage::app() const
{
    return m_app;
}

SettingsState *ListPage::settings() const
{
    return m_settings;
}

void ListPage::setApp(AppState *app)
{
    if (app == m_app)
        return;
    disconnect(m_appChanges);
    m_app = app;
    if (m_app)
        m_appChanges = connect(m_app, &AppState::changed, this, &ListPage::refresh);
    Q_EMIT inputsChanged();
    refresh();
}

void ListPage::setSettings(SettingsState *settings)
{
    if (settings == m_settings)
        return;
    disconnect(m_settingsChanges);
    m_settings = settings;
    if (m_settings)
        m_settingsChanges = connect(m_settings, &SettingsState::changed, this, &ListPage::looksChanged);
    Q_EMIT inputsChanged();
    Q_EMIT looksChanged();
}

void ListPage::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT inputsChanged();
}

double ListPage::maxTile() const
{
    // A tile width of 170 at a poster scale of 1.2 gives 204; without settings it stays 170.
    return m_tileWidth * (m_settings ? m_settings->posterScale() : 1.0);
}

void ListPage::refresh()
{
    rebuild();
    // Moves on even when showTitles() kept the old list, since a title's favorite mark can change
    // while the titles do not.
    ++m_revision;
    Q_EMIT shownChanged();
}

void ListPage::showTitles(MediaList titles)
{
    const MediaList &current = *m_items.list();
    // The same titles keep the grid where it is, and its focus.
    if (!std::equal(titles.begin(), titles.end(), current.begin(), current.end()))
        m_items.setList(makeList(std::move(titles)));
}

MediaItemPtr ListPage::at(int index) const
{
    const MediaList &list = titles();
    if (index < 0 || index >= static_cast<int>(list.size()))
        return {};
    return list[static_cast<std::size_t>(index)];
}

bool ListPage::isFavorite(int index) const
{
    const MediaItemPtr item = at(index);
    return item && m_app && m_app->lists().isFavorite(*item);
}

QVariantMap ListPage::geometry(double width) const
{
    const GridGeometry grid = gridGeometry(width, maxTile(), 2.0 / 3.0, 12);
    return {{QStringLiteral("columns"), grid.columns},
            {QStringLiteral("tileWidth"), grid.tileWidth},
            {QStringLiteral("tileHeight"), grid.tileHeight}};
}

} // namespace brintle
