#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>

namespace brintle {

// Where sheets and dialogs opened from C++ are placed: the application root puts one over the
// whole canvas, so they open at the canvas's scale. One per window.
class PopupLayer : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PopupLayer(QQuickItem *parent = nullptr) : QQuickItem(parent) {}
    ~PopupLayer() override;

    // The layer of the window `context` is shown in; that window's root item when it has none.
    [[nodiscard]] static QQuickItem *parentFor(const QQuickItem *context);

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
};

// Opens the popup component at `url` (a TvPopup) over the window of `context`, with these
// initial properties, and completes with its `answer` property once it closed. A popup whose
// context goes away is closed with it. Null when the popup could not be shown. `owned` (an
// object the popup's bindings read) is deleted with the popup.
QCoro::Task<QVariant> openPopup(QQuickItem *context, QUrl url, QVariantMap properties,
                                std::unique_ptr<QObject> owned = {});

} // namespace brintle
