/*
 * Lets the user put one title into collections, take it out again, or start a new collection with
 * it. The model reads the collections from AppState at each call and writes through
 * toggleInCollection, so the ticks have no second copy to keep in step. newCollection starts
 * addToNew as a detached task that waits on askCollectionName, the name dialog the channel sheet
 * uses for renaming as well. That task can outlive the model and therefore works from its own
 * copies.
 */
#include "widgets/collections_sheet.h"

#include "controls/ask_text.h"
#include "controls/popup_layer.h"
#include "controls/toast.h"
#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"
#include "state/app_state.h"

#include <QUrl>
#include <QVariantMap>

namespace brintle {

QString itemCount(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

CollectionsSheetModel::CollectionsSheetModel(AppState *state, MediaItemPtr item, QObject *parent)
    : QObject(parent), m_state(state), m_item(std::move(item))
{
    if (m_state)
        connect(m_state, &AppState::changed, this, &CollectionsSheetModel::changed);
}

CollectionsSheetModel::~CollectionsSheetModel() = default;

QString CollectionsSheetModel::title() const
{
    return brintle::trf(QStringLiteral("Add \"{name}\" to"),
                        {{QStringLiteral("name"), m_item ? m_item->name : QString()}});
}

std::vector<CollectionsSheetModel::Row> CollectionsSheetModel::rowList() const
{
    std::vector<Row> out;
    if (!m_state)
        return out;
    const QString key = m_item ? m_item->key() : QString();
    // Testing the item first keeps the empty key from being looked up. Without an item the
    // collections are still listed, all unticked.
    for (const auto &[name, keys] : m_state->lists().collections())
        out.push_back({name, m_item && keys.contains(key), itemCount(static_cast<int>(keys.size()))});
    return out;
}

QVariantList CollectionsSheetModel::rows() const
{
    QVariantList out;
    for (const Row &row : rowList())
        out.append(QVariantMap{{QStringLiteral("name"), row.name},
                               {QStringLiteral("ticked"), row.ticked},
                               {QStringLiteral("count"), row.count}});
    return out;
}

bool CollectionsSheetModel::empty() const
{
    // A missing state counts as empty, in line with rowList, which then gives no rows.
    return !m_state || m_state->lists().collections().empty();
}

void CollectionsSheetModel::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    m_view = view;
    Q_EMIT viewChanged();
}

void CollectionsSheetModel::toggle(const QString &name)
{
    // Changes only the state; the tick is worked out from it at the next read of the rows.
    if (m_state && m_item)
        m_state->toggleInCollection(name, *m_item);
}

QCoro::Task<> CollectionsSheetModel::addToNew()
{
    // The sheet may close while the dialog is open, and this object with it.
    const QPointer<CollectionsSheetModel> self = this;
    const QPointer<AppState> state = m_state;
    const MediaItemPtr item = m_item;
    auto asking = askCollectionName(m_view);
    // From here on the members may be gone and are reached only through self.
    const std::optional<QString> name = co_await std::move(asking);
    // A cancelled dialog, an empty name or a vanished state ends the task without a notice.
    if (!name || name->isEmpty() || !state || !item)
        co_return;
    // The toggle adds the title because the collection was made just before and does not hold it
    // yet. A refusal is reported below as a taken name.
    if (state->createCollection(*name)) {
        state->toggleInCollection(*name, *item);
        co_return;
    }
    // self alone does not show that the sheet is open: sheetClosed clears m_open while the model
    // may still exist. The view is tested because the toast needs it as its context.
    if (self && self->m_open && self->m_view)
        toast(self->m_view, brintle::tr(QStringLiteral("That name is taken.")));
}

void CollectionsSheetModel::newCollection()
{
    detach(addToNew(), QStringLiteral("new collection"));
}

QCoro::Task<> showCollectionsSheet(QQuickItem *context, MediaItemPtr item, AppState *state)
{
    if (!item)
        co_return;
    auto model = std::make_unique<CollectionsSheetModel>(state, std::move(item));
    QVariantMap properties;
    // Taken while this unique_ptr still owns the model; the next statement moves it into the
    // popup.
    properties.insert(QStringLiteral("sheet"), QVariant::fromValue(static_cast<QObject *>(model.get())));
    auto opening = openPopup(context, Popup::Kind::Collections, std::move(properties), std::move(model));
    co_await std::move(opening);
}

QCoro::Task<std::optional<QString>> askCollectionName(QQuickItem *context, QString initial, QString title)
{
    // Both texts came by value and belong to this coroutine's frame, so they can be moved on
    // without touching the caller's strings.
    auto asking = askText(context,
                          {.title = std::move(title),
                           .initial = std::move(initial),
                           .maxLength = 30,
                           .placeholder = brintle::tr(QStringLiteral("Friday movie night"))});
    co_return co_await std::move(asking);
}

} // namespace brintle
