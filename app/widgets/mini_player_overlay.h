#pragma once

#include "models/media.h"
#include "navigation/navigator.h"
#include "state/playback.h"
#include "widgets/button_row_model.h"

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <optional>

namespace brintle {

class MpvEngine;
class PlaybackSession;

// Where the mini window lies in an area of the given size, and how big it is. Insets are the
// safe area's (none on a desktop).
struct MiniWindowPlace {
    double areaWidth = 0;
    double areaHeight = 0;
    bool tv = false;
    double insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;

    // TV: 360 wide; else 58 % of the area's width within 200..300. Always 16:9.
    [[nodiscard]] QSizeF size() const;
    [[nodiscard]] double margin() const { return tv ? 48 : 12; }
    // Room left free below the window when docked at the bottom (the shell's bars).
    [[nodiscard]] double bottomRoom() const { return tv ? 48 : insetBottom + 76; }
    [[nodiscard]] QPointF docked(bool right, bool bottom) const;
    // A corner moved by a drag, kept inside the area.
    [[nodiscard]] QPointF clamped(QPointF corner) const;
};

// The floating window of the mini player's session (MiniWindow.qml is its view): docking and
// drag, the buttons and the channel steps through the session's queue. One window per session:
// it binds to the session the mini player shows when it is given Playback, and goes when the mini
// player shows another one or none.
class MiniWindow : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MiniWindowModel)
    Q_PROPERTY(brintle::Playback *playback READ playback WRITE setPlayback NOTIFY engineChanged FINAL)
    // Where the full player opens.
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    Q_PROPERTY(brintle::MpvEngine *engine READ engine NOTIFY engineChanged FINAL)
    Q_PROPERTY(double areaWidth READ areaWidth WRITE setAreaWidth NOTIFY placeChanged FINAL)
    Q_PROPERTY(double areaHeight READ areaHeight WRITE setAreaHeight NOTIFY placeChanged FINAL)
    Q_PROPERTY(bool tv READ tv WRITE setTv NOTIFY placeChanged FINAL)
    Q_PROPERTY(double x READ x NOTIFY placeChanged FINAL)
    Q_PROPERTY(double y READ y NOTIFY placeChanged FINAL)
    Q_PROPERTY(double width READ width NOTIFY placeChanged FINAL)
    Q_PROPERTY(double height READ height NOTIFY placeChanged FINAL)
    // While set the window follows the pointer; otherwise it moves to its corner animated.
    Q_PROPERTY(bool dragging READ dragging NOTIFY placeChanged FINAL)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool buffering READ buffering NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool muted READ muted NOTIFY stateChanged FINAL)
    Q_PROPERTY(QString name READ name NOTIFY stateChanged FINAL)
    Q_PROPERTY(QString label READ label NOTIFY stateChanged FINAL)
    // In order: maps of "id", "label", "icon" and "gap" (room after the button).
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY stateChanged FINAL)
    // The same for the window's row, where a button keeps its focus through a new icon.
    Q_PROPERTY(brintle::ButtonRowModel *buttonRow READ buttonRow CONSTANT FINAL)

public:
    explicit MiniWindow(QObject *parent = nullptr);
    // Bound at once to what `playback`'s mini player shows.
    explicit MiniWindow(Playback *playback, QObject *parent = nullptr);
    ~MiniWindow() override;

    [[nodiscard]] Playback *playback() const { return m_playback; }
    void setPlayback(Playback *playback);
    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    [[nodiscard]] MpvEngine *engine() const;
    [[nodiscard]] double areaWidth() const { return m_place.areaWidth; }
    void setAreaWidth(double width);
    [[nodiscard]] double areaHeight() const { return m_place.areaHeight; }
    void setAreaHeight(double height);
    [[nodiscard]] bool tv() const { return m_place.tv; }
    void setTv(bool tv);
    [[nodiscard]] const MiniWindowPlace &place() const { return m_place; }
    [[nodiscard]] QPointF corner() const;
    [[nodiscard]] double x() const { return corner().x(); }
    [[nodiscard]] double y() const { return corner().y(); }
    [[nodiscard]] double width() const { return m_place.size().width(); }
    [[nodiscard]] double height() const { return m_place.size().height(); }
    [[nodiscard]] bool dragging() const { return m_offset.has_value(); }
    [[nodiscard]] bool dockedRight() const { return m_right; }
    [[nodiscard]] bool dockedBottom() const { return m_bottom; }
    [[nodiscard]] bool playing() const { return m_playing; }
    [[nodiscard]] bool buffering() const { return m_buffering; }
    [[nodiscard]] bool muted() const { return m_muted; }
    [[nodiscard]] int index() const;
    // The entry that plays now: the queue's at the index, else the session's item.
    [[nodiscard]] MediaItemPtr now() const;
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString label() const;
    [[nodiscard]] QVariantList buttons() const;
    [[nodiscard]] ButtonRowModel *buttonRow() const { return m_buttonRow; }
    [[nodiscard]] bool gone() const { return m_gone; }

    Q_INVOKABLE void dragBy(double dx, double dy);
    Q_INVOKABLE void endDrag();
    // A button by its id (see buttons).
    Q_INVOKABLE void press(const QString &id);
    Q_INVOKABLE void previous() { step(-1); }
    Q_INVOKABLE void next() { step(1); }
    Q_INVOKABLE void playPause();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void expand();
    Q_INVOKABLE void closePlayer();

Q_SIGNALS:
    void engineChanged();
    void navigatorChanged();
    void placeChanged();
    void stateChanged();

private:
    void step(int by);
    void go();
    [[nodiscard]] PlaybackSession *session() const;

    QPointer<Playback> m_playback;
    QPointer<PlaybackSession> m_session;
    QPointer<Navigator> m_navigator;
    MiniWindowPlace m_place;
    bool m_right = true;
    bool m_bottom = true;
    std::optional<QPointF> m_offset;
    bool m_playing = false;
    bool m_muted = false;
    bool m_buffering = false;
    bool m_gone = false;
    QList<QMetaObject::Connection> m_subs;
    ButtonRowModel *m_buttonRow; // a child
};

} // namespace brintle
