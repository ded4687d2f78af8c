/*
 * Opens popups from C++ and hands back their answers as coroutines. openPopup() looks up the view
 * for a kind in the engine's table, and showPopup() creates it under the window's PopupLayer,
 * opens it, waits for PopupEnd and reads the answer. The layers register themselves by window as
 * they enter and leave scenes, which is how parentFor() finds them.
 */
#include "controls/popup_layer.h"

#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <qcoro/qcorosignal.h>

Q_LOGGING_CATEGORY(lcPopups, "brintle.controls.popups")

namespace brintle {

namespace {

// The window pointers serve only as lookup keys and are not dereferenced; the QPointer values turn
// null when a layer dies.
QHash<const QQuickWindow *, QPointer<PopupLayer>> &layers()
{
    static QHash<const QQuickWindow *, QPointer<PopupLayer>> byWindow;
    return byWindow;
}

// Completes once the popup closed or went away, whichever comes first.
class PopupEnd : public QObject
{
    Q_OBJECT

public:
    explicit PopupEnd(QObject *popup)
    {
        connect(popup, SIGNAL(closed()), this, SIGNAL(ended()));
        connect(popup, &QObject::destroyed, this, &PopupEnd::ended);
    }

Q_SIGNALS:
    void ended();
};

} // namespace

PopupLayer::~PopupLayer()
{
    layers().removeIf([this](const auto &entry) { return entry.value() == this || !entry.value(); });
}

void PopupLayer::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    // The old entry goes first, so a layer moved to another window is not listed under both. On
    // leaving a window the new one is null and nothing is inserted.
    layers().removeIf([this](const auto &entry) { return entry.value() == this || !entry.value(); });
    if (value.window)
        layers().insert(value.window, this);
}

QQuickItem *PopupLayer::parentFor(const QQuickItem *context)
{
    QQuickWindow *window = context ? context->window() : nullptr;
    if (!window)
        return nullptr;
    if (PopupLayer *layer = layers().value(window))
        return layer;
    return window->contentItem();
}

QQmlComponent *popupView(QQmlEngine &engine, Popup::Kind kind)
{
    static const char *const kTable = "brintlePopupViews";
    // The table is created once per engine and kept in a dynamic property, so later calls reuse
    // its components.
    auto *views = engine.property(kTable).value<QObject *>();
    if (!views) {
        QQmlComponent table(&engine);
        table.setData("import Brintle\nPopupViews {}\n", QUrl());
        views = table.create();
        if (!views) {
            qCWarning(lcPopups) << "no popup table" << table.errorString();
            return nullptr;
        }
        views->setParent(&engine);
        // The engine is the parent and sets the lifetime; this keeps the JavaScript garbage
        // collector from deleting the table earlier.
        QJSEngine::setObjectOwnership(views, QJSEngine::CppOwnership);
        engine.setProperty(kTable, QVariant::fromValue(views));
    }
    QQmlComponent *view = nullptr;
    // The kind travels as its number, Kind::Pin as 7, so reordering the enum changes what the
    // table receives. `view` stays null if the call fails.
    QMetaObject::invokeMethod(views, "view", Q_RETURN_ARG(QQmlComponent *, view), Q_ARG(int, static_cast<int>(kind)));
    return view;
}

namespace {

// `component` is read only before the first wait.
QCoro::Task<QVariant> showPopup(QQuickItem *context, QQmlComponent *component, QVariantMap properties,
                                std::unique_ptr<QObject> owned)
{
    QQmlEngine *engine = qmlEngine(context);
    QQuickItem *parent = PopupLayer::parentFor(context);
    // Replaces any parent the caller passed, and is set at creation so that bindings see it from
    // the start.
    properties.insert(QStringLiteral("parent"), QVariant::fromValue(parent));
    QPointer<QObject> popup = component->isReady()
        ? component->createWithInitialProperties(properties,
                                                 qmlContext(context) ? qmlContext(context) : engine->rootContext())
        : nullptr;
    if (!popup) {
        qCWarning(lcPopups) << "cannot open" << component->url() << component->errorString();
        co_return QVariant();
    }
    QJSEngine::setObjectOwnership(popup, QJSEngine::CppOwnership);
    // Until here the unique_ptr holds the object, so a popup that could not be created still frees
    // it.
    if (owned)
        owned.release()->setParent(popup);
    // Gone with the screen that asked for it.
    QObject::connect(context, &QObject::destroyed, popup, [popup] {
        if (popup)
            QMetaObject::invokeMethod(popup, "close");
    });
    // A null window means the context was taken out of its scene; a move to another window leaves
    // the popup open.
    QObject::connect(context, &QQuickItem::windowChanged, popup, [popup](QQuickWindow *window) {
        if (popup && !window)
            QMetaObject::invokeMethod(popup, "close");
    });
    PopupEnd end(popup);
    QMetaObject::invokeMethod(popup, "open");
    // If open() showed nothing, or the popup closed again during it, no further closed() need come
    // and the wait could last forever.
    if (popup && popup->property("visible").toBool())
        co_await qCoro(&end, &PopupEnd::ended);
    // A popup destroyed during the wait has no answer left to read; QPointers are cleared before
    // destroyed() is emitted.
    if (!popup)
        co_return QVariant();
    const QVariant result = popup->property("answer");
    // This may be running inside the popup's own closed() signal, so it must not be deleted on the
    // spot.
    popup->deleteLater();
    co_return result;
}

} // namespace

QCoro::Task<QVariant> openPopup(QQuickItem *context, Popup::Kind kind, QVariantMap properties,
                                std::unique_ptr<QObject> owned)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    QPointer<QQmlComponent> view = engine ? popupView(*engine, kind) : nullptr;
    if (!view || !PopupLayer::parentFor(context)) {
        qCWarning(lcPopups) << "no view or no window to open" << kind << "in";
        co_return QVariant();
    }
    co_return co_await showPopup(context, view, std::move(properties), std::move(owned));
}

} // namespace brintle

#include "popup_layer.moc"
