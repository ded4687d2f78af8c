#pragma once

#include "models/media.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <optional>
#include <vector>

namespace brintle {

class AppState;

// "1 item", "0 items", "12 items": English in every language.
[[nodiscard]] QString itemCount(int count);

// Behind CollectionsSheet.qml: one tick row per collection of the state, in its order, that puts
// the title in or takes it out, and the row that makes a new collection holding the title. The
// rows follow the state while the sheet is open.
class CollectionsSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by showCollectionsSheet")
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
    // {name, ticked, count} per collection.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed FINAL)
    Q_PROPERTY(bool empty READ empty NOTIFY changed FINAL)
    // The sheet's body: the name dialog opens over it and the taken-name notice belongs to it.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged FINAL)

public:
    struct Row {
        QString name;
        bool ticked = false;
        QString count;
    };

    CollectionsSheetModel(AppState *state, MediaItemPtr item, QObject *parent = nullptr);
    ~CollectionsSheetModel() override;

    [[nodiscard]] QString title() const;
    [[nodiscard]] std::vector<Row> rowList() const;
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] bool empty() const;
    [[nodiscard]] QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    Q_INVOKABLE void toggle(const QString &name);
    // Asks a name and makes the collection with the title in it; ends when that is done.
    QCoro::Task<> addToNew();
    Q_INVOKABLE void newCollection();
    // The view calls it as the sheet closes: a later answer shows no notice.
    Q_INVOKABLE void sheetClosed() { m_open = false; }

Q_SIGNALS:
    void changed();
    void viewChanged();

private:
    QPointer<AppState> m_state;
    MediaItemPtr m_item;
    QPointer<QQuickItem> m_view;
    bool m_open = true;
};

// Opens the sheet that puts `item` into collections over the window of `context`; ends when it
// has closed.
QCoro::Task<> showCollectionsSheet(QQuickItem *context, MediaItemPtr item, AppState *state);

// Asks for a name in a small dialog: its text trimmed (possibly empty) after "Save" or the enter
// key, nothing after "Cancel" or a dismissal. The dialog checks nothing; the caller decides.
QCoro::Task<std::optional<QString>> askCollectionName(QQuickItem *context, QString initial = {},
                                                      QString title = QStringLiteral("New collection"));

} // namespace brintle
