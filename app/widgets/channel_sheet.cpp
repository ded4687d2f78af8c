/*
 * Opens the sheet of one live channel and carries out what its rows ask for. showChannelSheet
 * hands a ChannelSheetModel to the popup and waits for the popup to end. The model keeps no copy
 * of the channel's edits: title and rows go back to AppState at each read, and its changed signal
 * is passed on so that they are read again. A chosen row comes back as its id through activate,
 * which changes the state or starts a page, a dialog or another sheet. Since the model can be gone
 * after a close or a wait, activate and rename work from local copies.
 */
#include "widgets/channel_sheet.h"

#include "controls/popup_layer.h"
#include "l10n/l10n.h"
#include "navigation/navigator.h"
#include "services/diagnostics/detach.h"
#include "state/app_state.h"
#include "widgets/collections_sheet.h"

#include <QUrl>
#include <QVariantMap>

namespace brintle {

namespace {

// The rows and tiles a sheet is opened from are made again whenever the state changes, which
// a pin or a new name does while the sheet is open, and a popup closes with its context. The
// sheet and the page it opens hang on the page stack instead.
QQuickItem *lastingContext(QQuickItem *context)
{
    // Climbs the visual parents, beginning with the item itself, to the nearest stack view. The
    // match by class name also accepts subclasses and needs no private Qt header.
    for (QQuickItem *item = context; item; item = item->parentItem())
        if (item->inherits("QQuickStackView"))
            return item;
    // Without a stack view above, the caller's item is used as it came, null included.
    return context;
}

} // namespace

QString currentChannelName(AppState &state, const MediaItem &item)
{
    // The edit is asked before the lists. With the name "News" and the provider name "NEWS HD" it
    // answers "News"; without the user's name, "NEWS HD". The passed item's own name is the last
    // resort, since it may be out of date.
    const ChannelEdit *edit = state.lists().channelEdits().find(item.key());
    if (edit && edit->name)
        return *edit->name;
    if (edit && !edit->providerName.isEmpty())
        return edit->providerName;
    // byKey can come back empty, for instance when the views hold no such key, so the pointer is
    // tested before use.
    if (const MediaItemPtr shown = state.views().byKey(item.key()))
        return shown->name;
    return item.name;
}

ChannelSheetModel::ChannelSheetModel(AppState *state, MediaItemPtr item, bool details, QQuickItem *context,
                                     QObject *parent)
    : QObject(parent), m_state(state), m_item(std::move(item)), m_details(details), m_context(context)
{
    // One signal notifies title, providerLine and rows, so any state change makes QML read all
    // three again.
    if (m_state)
        connect(m_state, &AppState::changed, this, &ChannelSheetModel::changed);
}

ChannelSheetModel::~ChannelSheetModel() = default;

int ChannelSheetModel::position() const
{
    if (!m_state || !m_item)
        return -1;
    // indexOf gives -1 for a key that is not pinned, the same answer as the guard above, so
    // callers need only one test.
    return static_cast<int>(m_state->lists().channelEdits().pins().indexOf(m_item->key()));
}

bool ChannelSheetModel::pinned() const
{
    return position() >= 0;
}

bool ChannelSheetModel::userNamed() const
{
    if (!m_state || !m_item)
        return false;
    const ChannelEdit *edit = m_state->lists().channelEdits().find(m_item->key());
    // An edit can exist without a name of the user's, so finding one is not enough.
    return edit && edit->name.has_value();
}

bool ChannelSheetModel::edited() const
{
    return m_state && m_item && (m_state->lists().channelEdits().find(m_item->key()) || pinned());
}

QString ChannelSheetModel::title() const
{
    if (!m_item)
        return {};
    return m_state ? currentChannelName(*m_state, *m_item) : m_item->name;
}

QString ChannelSheetModel::providerLine() const
{
    if (!userNamed())
        return {};
    // userNamed has already checked the state, the item and the edit, so the result of this second
    // lookup is used without a test.
    const ChannelEdit *edit = m_state->lists().channelEdits().find(m_item->key());
    return brintle::trf(QStringLiteral("Provider name: {name}"), {{QStringLiteral("name"), edit->providerName}});
}

std::vector<ChannelSheetModel::Row> ChannelSheetModel::rowList() const
{
    std::vector<Row> rows;
    if (!m_state || !m_item)
        return rows;
    // Hides QObject::tr inside this method, so the short calls below go through the app's own
    // translation.
    const auto tr = [](const char *text) { return brintle::tr(QString::fromUtf8(text)); };
    if (m_details)
        rows.push_back({QStringLiteral("details"), QStringLiteral("info_outline"), tr("Channel details"),
                        tr("What's on, the schedule, other copies")});
    const bool favorite = m_state->lists().isFavorite(*m_item);
    rows.push_back({QStringLiteral("favorite"),
                    favorite ? QStringLiteral("star") : QStringLiteral("star_border"),
                    favorite ? tr("Remove from My list") : tr("Add to My list"),
                    {}});
    rows.push_back(
        {QStringLiteral("collection"), QStringLiteral("collections_bookmark"), tr("Add to a collection"), {}});
    rows.push_back({QStringLiteral("rename"), QStringLiteral("edit"), tr("Rename"), {}});
    const int at = position();
    // The move rows appear only where there is a neighbour to change places with. Of three pins,
    // place 0 gets "down", place 1 both and place 2 "up"; a single pin gets neither.
    if (at >= 0) {
        const int pins = static_cast<int>(m_state->lists().channelEdits().pins().size());
        rows.push_back({QStringLiteral("unpin"), QStringLiteral("push_pin"), tr("Unpin"), {}});
        if (at > 0)
            rows.push_back({QStringLiteral("up"), QStringLiteral("arrow_upward"), tr("Move up among the pinned"), {}});
        if (at < pins - 1)
            rows.push_back(
                {QStringLiteral("down"), QStringLiteral("arrow_downward"), tr("Move down among the pinned"), {}});
    } else {
        rows.push_back({QStringLiteral("pin"), QStringLiteral("push_pin"), tr("Pin to the top"),
                        tr("Pinned channels come first in every channel list")});
    }
    rows.push_back({QStringLiteral("hide"), QStringLiteral("visibility_off"), tr("Hide this channel"),
                    tr("Settings > Library > Edited channels brings it back")});
    // A pin without any edit also brings this row, because edited() counts pins.
    if (edited())
        rows.push_back({QStringLiteral("reset"), QStringLiteral("restore"), tr("Undo my changes to this channel"), {}});
    return rows;
}

QVariantList ChannelSheetModel::rows() const
{
    // QML cannot read the plain Row struct, so each row is repacked as a map. Its "id" is what
    // activate expects back.
    QVariantList out;
    for (const Row &row : rowList())
        out.append(QVariantMap{{QStringLiteral("id"), row.id},
                               {QStringLiteral("icon"), row.icon},
                               {QStringLiteral("title"), row.title},
                               {QStringLiteral("detail"), row.detail}});
    return out;
}

void ChannelSheetModel::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    m_view = view;
    Q_EMIT viewChanged();
}

void ChannelSheetModel::activate(const QString &id)
{
    if (!m_state || !m_item)
        return;
    // Kept apart from the sheet: closing it deletes this object.
    const QPointer<AppState> state = m_state;
    const MediaItemPtr item = m_item;
    const QString key = item->key();
    // The ids are those made in rowList, and both places must change together: an unknown id
    // matches no branch and does nothing.
    if (id == QLatin1String("details")) {
        // Copied before the signal, because a directly connected slot runs inside the emit and may
        // delete this object. No member may be read after it, and the weak pointer is tested again
        // since the navigator may have gone too.
        const QPointer<Navigator> navigator = m_navigator;
        Q_EMIT closeRequested();
        if (navigator)
            navigator->openDetails(item);
    } else if (id == QLatin1String("favorite")) {
        state->toggleFavorite(*item);
    } else if (id == QLatin1String("collection")) {
        // The sheet's body is the context once QML has set it, else the item the model was opened
        // with. This row leaves the channel sheet open beneath the new one.
        detach(showCollectionsSheet(m_view ? m_view.data() : m_context.data(), item, state),
               QStringLiteral("collections from the channel sheet"));
    } else if (id == QLatin1String("rename")) {
        detach(rename(), QStringLiteral("channel rename"));
    } else if (id == QLatin1String("unpin")) {
        state->editing().unpinChannel(key);
    } else if (id == QLatin1String("up")) {
        // The step counts places among the pins, -1 for up and 1 for down.
        state->editing().movePinned(key, -1);
    } else if (id == QLatin1String("down")) {
        state->editing().movePinned(key, 1);
    } else if (id == QLatin1String("pin")) {
        state->editing().pinChannel(*item);
    } else if (id == QLatin1String("hide")) {
        // From here on only the locals are used, and the state is tested again because the slots
        // have run in between.
        Q_EMIT closeRequested();
        if (state)
            state->editing().hideChannel(*item);
    } else if (id == QLatin1String("reset")) {
        Q_EMIT closeRequested();
        if (state)
            state->editing().resetChannel(key);
    }
}

QCoro::Task<> ChannelSheetModel::rename()
{
    // The sheet may close while the dialog is open, and this object with it.
    const QPointer<ChannelSheetModel> self = this;
    const QPointer<AppState> state = m_state;
    const MediaItemPtr item = m_item;
    // Title and heading are worked out before the wait, while the model surely exists.
    QString current = title();
    QString heading = brintle::tr(QStringLiteral("Rename channel"));
    auto asking = askCollectionName(m_view ? m_view.data() : m_context.data(), std::move(current), std::move(heading));
    const std::optional<QString> name = co_await std::move(asking);
    // Only a missing answer skips the renaming. An empty text is still an answer and is passed on
    // to renameChannel.
    if (name && state && item)
        state->editing().renameChannel(*item, *name);
    // Reached after a cancelled dialog too, so the sheet is asked to close either way.
    if (self)
        Q_EMIT self->closeRequested();
}

QCoro::Task<> showChannelSheet(QQuickItem *context, MediaItemPtr item, bool details, AppState *state,
                               Navigator *navigator)
{
    if (!item)
        co_return;
    // Must come before the model is built, so that the model and the popup both hang on the same
    // lasting item.
    context = lastingContext(context);
    auto model = std::make_unique<ChannelSheetModel>(state, std::move(item), details, context);
    model->setNavigator(navigator);
    QVariantMap properties;
    // The raw pointer has to be read here, since the openPopup call below moves the model out and
    // leaves this unique_ptr empty. The cast makes the variant hold a plain QObject pointer.
    properties.insert(QStringLiteral("sheet"), QVariant::fromValue(static_cast<QObject *>(model.get())));
    // Built before it is awaited: GCC 12 destroys a temporary inside co_await twice.
    auto opening = openPopup(context, Popup::Kind::Channel, std::move(properties), std::move(model));
    co_await std::move(opening);
}

} // namespace brintle
