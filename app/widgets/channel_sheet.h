#pragma once

#include "models/media.h"
#include "navigation/navigator.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <vector>

namespace brintle {

class AppState;

// The name a live channel shows now: the user's while there is one, else the provider's. The
// item may be a renamed copy from a list made before the latest change.
[[nodiscard]] QString currentChannelName(AppState &state, const MediaItem &item);

// Behind ChannelSheet.qml: what the user can change about one live channel (its page, My list,
// collections, its name, its pin and place among the pins, hiding it, and undoing all that).
// The rows are worked out from the state at every read, so a change made from the sheet shows
// at once in the rows that stay open. A row that starts something else asks the view to close
// first, then does it.
class ChannelSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by showChannelSheet")
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    // "Provider name: …" while the user named the channel, else "".
    Q_PROPERTY(QString providerLine READ providerLine NOTIFY changed FINAL)
    // {id, icon, title, detail} in order; the first takes the focus.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed FINAL)
    // The sheet's body: the name dialog opens over it.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged FINAL)

public:
    struct Row {
        QString id; // "details", "favorite", "collection", "rename", "unpin", "up", "down", "pin", "hide", "reset"
        QString icon;
        QString title;
        QString detail;
    };

    // `context` is the place the sheet was opened from: the channel page goes there.
    ChannelSheetModel(AppState *state, MediaItemPtr item, bool details, QQuickItem *context = nullptr,
                      QObject *parent = nullptr);
    ~ChannelSheetModel() override;

    [[nodiscard]] const MediaItemPtr &item() const { return m_item; }
    [[nodiscard]] bool pinned() const;
    // The channel's place among the pins, -1 when not pinned.
    [[nodiscard]] int position() const;
    [[nodiscard]] bool userNamed() const;
    // The channel has an edit, or is pinned: there is something to undo.
    [[nodiscard]] bool edited() const;
    // The name the channel shows: the user's while there is one, else the provider's.
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString providerLine() const;
    [[nodiscard]] std::vector<Row> rowList() const;
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    // Where the entry to the channel's page opens it.
    void setNavigator(Navigator *navigator) { m_navigator = navigator; }

    // Runs a row's action by its id.
    Q_INVOKABLE void activate(const QString &id);
    // Asks a new name over the sheet, renames when one came back, then closes the sheet; ends
    // when that is done.
    QCoro::Task<> rename();

Q_SIGNALS:
    void changed();
    void viewChanged();
    void closeRequested();

private:
    QPointer<AppState> m_state;
    MediaItemPtr m_item;
    bool m_details = true;
    QPointer<QQuickItem> m_context;
    QPointer<QQuickItem> m_view;
    QPointer<Navigator> m_navigator;
};

// Opens the sheet of a live channel over the window of `context`; ends when it has closed.
// `details` false leaves out the entry to the channel's page.
QCoro::Task<> showChannelSheet(QQuickItem *context, MediaItemPtr item, bool details, AppState *state,
                               Navigator *navigator = nullptr);

} // namespace brintle
