/*
 * Lists the channels the user has pinned or edited and hands changes on to the app state. No rows
 * are kept: keys() settles which channels appear and in what order, rowList() builds a row for
 * each, and rows() repacks those rows for QML, so each read sees the edits as they stand. Moves
 * and undos go to the state's editing side and emit nothing here; QML reads the rows again when
 * AppState::changed is passed on as changed().
 */
#include "screens/lists/edited_channels_screen.h"

#include "controls/confirm_dialog.h"
#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"
#include "state/app_state.h"

#include <QQuickItem>

namespace brintle {

EditedChannelsModel::EditedChannelsModel(QObject *parent) : QObject(parent)
{
    connect(L10n::instance(), &L10n::changed, this, &EditedChannelsModel::changed);
}

AppState *EditedChannelsModel::app() const
{
    return m_app;
}

void EditedChannelsModel::setApp(AppState *app)
{
    if (app == m_app)
        return;
    // Cuts just the link to the previous state; the one to L10n stays. On the first call the
    // handle is still empty and this does nothing.
    disconnect(m_changes);
    m_app = app;
    if (m_app)
        m_changes = connect(m_app, &AppState::changed, this, &EditedChannelsModel::changed);
    Q_EMIT appChanged();
    Q_EMIT changed();
}

QStringList EditedChannelsModel::keys() const
{
    if (!m_app)
        return {};
    const ChannelEdits &edits = m_app->lists().channelEdits();
    // A channel both pinned and edited is listed once, at its pin. Pins b, a with edits a, c give
    // b, a, c.
    QStringList out = edits.pins();
    for (const auto &[key, edit] : edits.edits())
        if (!edits.pins().contains(key))
            out.append(key);
    return out;
}

QString EditedChannelsModel::nameOf(const QString &key) const
{
    if (!m_app)
        return key;
    if (const ChannelEdit *edit = m_app->lists().channelEdits().find(key)) {
        if (edit->name)
            return *edit->name;
        if (!edit->providerName.isEmpty())
            return edit->providerName;
    }
    // Reached by a pin without an edit, or an edit that holds neither name. The key stands in when
    // the library finds no such channel, so the row still has a label.
    const MediaItemPtr item = m_app->views().byKey(key);
    return item ? item->name : key;
}

QString EditedChannelsModel::statusOf(const QString &key) const
{
    if (!m_app)
        return {};
    const ChannelEdits &edits = m_app->lists().channelEdits();
    QStringList parts;
    // indexOf counts from 0 and the text from 1, so the first pin reads "Pinned (1)"; -1 means not
    // pinned.
    if (const qsizetype pin = edits.pins().indexOf(key); pin >= 0)
        parts.append(QStringLiteral("Pinned (%1)").arg(pin + 1));
    if (const ChannelEdit *edit = edits.find(key)) {
        if (edit->hidden)
            parts.append(QStringLiteral("Hidden"));
        if (edit->name)
            parts.append(QStringLiteral("Was \"") + edit->providerName + QLatin1Char('"'));
    }
    return parts.join(QStringLiteral("  \u00b7  "));
}

std::vector<EditedChannelsModel::Row> EditedChannelsModel::rowList() const
{
    std::vector<Row> out;
    if (!m_app)
        return out;
    const ChannelEdits &edits = m_app->lists().channelEdits();
    const QStringList &pins = edits.pins();
    for (const QString &key : keys()) {
        const ChannelEdit *edit = edits.find(key);
        const qsizetype pin = pins.indexOf(key);
        // Hidden wins over pinned: a channel that is both shows the hidden icon, while its status
        // names both.
        const QString icon = edit && edit->hidden ? QStringLiteral("visibility_off")
            : pin >= 0                            ? QStringLiteral("push_pin")
                                                  : QStringLiteral("edit");
        // An unpinned channel has pin -1, which would pass the test against the size, so down also
        // needs pin >= 0. With three pins the first can go down, the second both ways, the third
        // up.
        out.push_back({key, nameOf(key), statusOf(key), icon, pin > 0, pin >= 0 && pin < pins.size() - 1});
    }
    return out;
}

QVariantList EditedChannelsModel::rows() const
{
    QVariantList out;
    for (const Row &row : rowList())
        out.append(QVariantMap{{QStringLiteral("key"), row.key},
                               {QStringLiteral("name"), row.name},
                               {QStringLiteral("status"), row.status},
                               {QStringLiteral("icon"), row.icon},
                               {QStringLiteral("up"), row.up},
                               {QStringLiteral("down"), row.down}});
    return out;
}

void EditedChannelsModel::moveUp(const QString &key)
{
    if (m_app)
        m_app->editing().movePinned(key, -1);
}

void EditedChannelsModel::moveDown(const QString &key)
{
    if (m_app)
        m_app->editing().movePinned(key, 1);
}

void EditedChannelsModel::undo(const QString &key)
{
    if (m_app)
        m_app->editing().resetChannel(key);
}

QCoro::Task<bool> EditedChannelsModel::askUndoAll(QQuickItem *context)
{
    // The page can be destroyed while the dialog is open, so the coroutine may touch members after
    // the wait only through this pointer.
    const QPointer<EditedChannelsModel> self(this);
    auto asking = confirmDialog(
        context, brintle::tr(QStringLiteral("Undo every change?")),
        brintle::tr(QStringLiteral("Renamed, hidden and pinned channels go back to how the provider lists them.")),
        brintle::tr(QStringLiteral("Undo all")));
    const bool confirmed = co_await std::move(asking);
    // self comes first because the other test reads through it; the state may have gone during the
    // wait as well.
    if (!self || !confirmed || !self->m_app)
        co_return false;
    co_return self->m_app->editing().resetAllChannelEdits();
}

void EditedChannelsModel::undoAll(QQuickItem *context)
{
    detach(askUndoAll(context), QStringLiteral("undo all channel edits"));
}

} // namespace brintle
