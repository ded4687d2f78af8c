/*
 * Backs the page that lists the collections and the page that shows the titles of one.
 * CollectionsModel keeps no copy of the lists: its rows are read from AppState on each call, and
 * AppState's changed signal is passed on so that views read again. Creating, renaming and deleting
 * first ask the user in a detached dialog, then change AppState. CollectionModel is steered by its
 * name, from which rebuild fetches the titles to show; opening and removing look the item up by
 * its row.
 */
#include "screens/lists/collections_screen.h"

#include "controls/confirm_dialog.h"
#include "controls/toast.h"
#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"
#include "state/app_state.h"

#include <QQuickItem>

namespace brintle {

CollectionsModel::CollectionsModel(QObject *parent) : QObject(parent) {}

AppState *CollectionsModel::app() const
{
    return m_app;
}

void CollectionsModel::setApp(AppState *app)
{
    if (app == m_app)
        return;
    // Dropped before the new state is stored, or the former one would go on triggering changed
    // here.
    disconnect(m_changes);
    m_app = app;
    if (m_app)
        m_changes = connect(m_app, &AppState::changed, this, &CollectionsModel::changed);
    Q_EMIT appChanged();
    // Emitted for a null state too, because the rows then become empty.
    Q_EMIT changed();
}

void CollectionsModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

std::vector<CollectionsModel::Row> CollectionsModel::rowList() const
{
    std::vector<Row> out;
    if (!m_app)
        return out;
    const PersonalLists &lists = m_app->lists();
    for (const auto &[name, keys] : lists.collections()) {
        // The two counts can differ: 3 entries found for 5 saved keys read "3 here · 5 saved".
        const auto here = lists.collectionEntries(name).size();
        // Numbers and their words stay English in every language.
        out.push_back({name,
                       QString::number(here) + QStringLiteral(" here \u00b7 ") + QString::number(keys.size())
                           + QStringLiteral(" saved")});
    }
    return out;
}

QVariantList CollectionsModel::rows() const
{
    QVariantList out;
    for (const Row &row : rowList())
        out.append(QVariantMap{{QStringLiteral("name"), row.name}, {QStringLiteral("subtitle"), row.subtitle}});
    return out;
}

bool CollectionsModel::empty() const
{
    return !m_app || m_app->lists().collections().empty();
}

// Returns the message to show, or nothing if there is no complaint. The checks run in order, so a
// missing state or a blank name ends the call before createCollection and isn't reported as taken.
std::optional<QString> CollectionsModel::createNamed(const QString &name)
{
    if (!m_app || name.trimmed().isEmpty() || m_app->createCollection(name))
        return std::nullopt;
    return brintle::tr(QStringLiteral("That name is taken."));
}

std::optional<QString> CollectionsModel::renameTo(const QString &present, const QString &name)
{
    if (!m_app || name.trimmed().isEmpty() || m_app->renameCollection(present, name))
        return std::nullopt;
    return brintle::tr(QStringLiteral("That name is taken."));
}

bool CollectionsModel::open(const QString &name)
{
    return m_navigator && m_navigator->openCollection(name);
}

// The name is taken by value because the caller's string may be gone by the time the dialog is
// answered.
QCoro::Task<> CollectionsModel::askDelete(QQuickItem *context, QString name)
{
    const QPointer<CollectionsModel> self(this);
    auto asking = confirmDialog(
        context, brintle::trf(QStringLiteral("Delete \"{name}\"?"), {{QStringLiteral("name"), name}}),
        brintle::tr(QStringLiteral("The items stay in your library.")), brintle::tr(QStringLiteral("Delete")));
    const bool confirmed = co_await std::move(asking);
    // The state is tested again after the wait, since it may have been replaced or cleared while
    // the dialog was open.
    if (self && confirmed && self->m_app)
        self->m_app->deleteCollection(name);
}

void CollectionsModel::newCollection(QQuickItem *context)
{
    detach(askListName(context, this, {}, QStringLiteral("New collection"),
                       [this](const QString &name) { return createNamed(name); }),
           QStringLiteral("new collection"));
}

void CollectionsModel::rename(QQuickItem *context, const QString &name)
{
    // The callback holds its own copy of the present name, as it runs after this method has
    // returned.
    detach(askListName(context, this, name, brintle::tr(QStringLiteral("Rename collection")),
                       [this, name](const QString &answer) { return renameTo(name, answer); }),
           QStringLiteral("rename collection"));
}

void CollectionsModel::remove(QQuickItem *context, const QString &name)
{
    detach(askDelete(context, name), QStringLiteral("delete collection"));
}

CollectionModel::CollectionModel(QObject *parent) : ListPage(160, parent) {}

void CollectionModel::setName(const QString &name)
{
    if (name == m_name)
        return;
    // Stored before the signal and the refresh, so that whatever they run reads the new name.
    m_name = name;
    Q_EMIT nameChanged();
    refresh();
}

void CollectionModel::rebuild()
{
    // Without a state an empty list is shown, which clears the titles of the former one.
    showTitles(app() ? app()->lists().collectionItems(m_name) : MediaList());
}

bool CollectionModel::open(int index)
{
    const MediaItemPtr item = at(index);
    return item && navigator() && navigator()->openItem(item);
}

bool CollectionModel::removeAt(QQuickItem *context, int index)
{
    const MediaItemPtr item = at(index);
    if (!item || !app())
        return false;
    // The list's name and the item are held locally, so the message doesn't depend on what the
    // change does to this page.
    const QString list = m_name;
    // This is a toggle: it takes the item out only while the item is in the collection, which is
    // where the page's titles come from.
    app()->toggleInCollection(list, *item);
    toast(context,
          brintle::trf(QStringLiteral("Removed \"{item}\" from {list}"),
                       {{QStringLiteral("item"), item->name}, {QStringLiteral("list"), list}}));
    return true;
}

} // namespace brintle
