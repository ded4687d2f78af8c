#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>

class QQmlComponent;
class QQmlEngine;

namespace brintle {

// The sheets and dialogs code opens, by kind. The QML module's one table of them (PopupViews)
// gives each kind its view; the popup tests build every kind.
namespace Popup {
Q_NAMESPACE
QML_NAMED_ELEMENT(Popup)

enum class Kind {
    Confirm,
    CrashNotice,
    SourcePassword,
    ShaderAdd,
    ConnectionTest,
    DiscoverAbout,
    GuideViewMenu,
    Pin,
    Programme,
    Collections,
    TextAsk,
    SettingsChoice,
    ChannelFilter,
    VodFilter,
    Peek,
    Voice,
    PlayOptions,
    Cast,
    Channel,
    ChannelList,
    PlayerSheet,
    PlayerShaderSheet,
    Update,
    ListTitle,
    PlaybackLog,
    NewProfile,
    EditProfile,
    SubtitleLogin,
    NetworkTest,
    Pairing,
    SyncAccount,
    SyncPassword,
    SyncDelete,
};
Q_ENUM_NS(Kind)
} // namespace Popup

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

// The view of a kind in the engine's popup table; null when the table has none.
[[nodiscard]] QQmlComponent *popupView(QQmlEngine &engine, Popup::Kind kind);

// Opens the popup of this kind (a TvPopup) over the window of `context`, with these initial
// properties, and completes with its `answer` property once it closed. A popup whose context
// goes away is closed with it. Null when the popup could not be shown. `owned` (an object the
// popup's bindings read) is deleted with the popup.
QCoro::Task<QVariant> openPopup(QQuickItem *context, Popup::Kind kind, QVariantMap properties,
                                std::unique_ptr<QObject> owned = {});

} // namespace brintle
