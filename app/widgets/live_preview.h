#pragma once

#include "models/media.h"
#include "services/playback/watch_logic.h"
#include "state/playback.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace brintle {

class AppLifecycle;
class MpvEngine;
class SettingsState;

// A live channel playing in a tile (LivePreview.qml is its view): silent unless `sound`, over a
// placeholder, faded in once the channel really plays. Each tile borrows an engine of its own
// from Playback, with a small buffer and the lowest HLS variant, and holds it only while it is
// wanted: the engine is ready, the tile's route is the current one and the tile is shown, the
// "livePreview" setting is on, the application is in the foreground, and the item is a live
// channel with an address.
// It opens `delay` after it became wanted, so moving focus quickly across channels opens none of
// them; the next channel reuses the tile's engine. An open that fails marks the tile failed: it
// stays on its placeholder for good. An engine error only hides the video.
class LivePreview : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(LivePreviewModel)
    Q_PROPERTY(brintle::Playback *playback READ playback WRITE setPlayback NOTIFY playbackChanged FINAL)
    // A MediaItemPtr, as the item lists hand it out.
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY itemChanged FINAL)
    Q_PROPERTY(bool sound READ sound WRITE setSound NOTIFY soundChanged FINAL)
    Q_PROPERTY(int delay READ delay WRITE setDelay NOTIFY delayChanged FINAL)
    // The tile's item: its route and window decide whether it is shown.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged FINAL)
    Q_PROPERTY(brintle::MpvEngine *engine READ engine NOTIFY engineChanged FINAL)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged FINAL)
    Q_PROPERTY(int fadeMs READ fadeMs NOTIFY playbackChanged FINAL)

public:
    explicit LivePreview(QObject *parent = nullptr);
    ~LivePreview() override;

    [[nodiscard]] QVariant item() const { return QVariant::fromValue(m_item); }
    void setItem(const QVariant &item);
    void setItem(MediaItemPtr item);
    [[nodiscard]] bool sound() const { return m_sound; }
    void setSound(bool sound);
    [[nodiscard]] int delay() const { return m_delay; }
    void setDelay(int ms);
    [[nodiscard]] QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    // Where the tile's engines come from; without it the tile never plays.
    [[nodiscard]] Playback *playback() const { return m_playback; }
    void setPlayback(Playback *playback);
    // The settings read for "livePreview"; Playback's when none is given.
    void setSettings(SettingsState *settings);

    [[nodiscard]] MpvEngine *engine() const { return m_player.get(); }
    [[nodiscard]] bool playing() const { return m_playing; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] bool wanted() const;
    [[nodiscard]] bool waiting() const { return m_timer.isActive(); }
    // The picture's fade-in.
    [[nodiscard]] int fadeMs() const;

    // The application's lifecycle moved (followed from the view's window by itself).
    void onLifecycle(LifecycleState state);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void playbackChanged();
    void itemChanged();
    void soundChanged();
    void delayChanged();
    void viewChanged();
    void engineChanged();
    void stateChanged();

private:
    void sync();
    QCoro::Task<> open();
    void stop();
    void setPlaying(bool playing);
    void watchView();
    void followWindow(QQuickWindow *window);

private Q_SLOTS:
    // The surroundings: is the route current and the tile shown, is the setting on.
    void readSurroundings();

private:
    QPointer<Playback> m_playback;
    MediaItemPtr m_item;
    bool m_sound = false;
    int m_delay = 600;
    QPointer<QQuickItem> m_view;
    QPointer<QQuickItem> m_stack;
    QPointer<SettingsState> m_settings;
    bool m_settingsGiven = false;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    QList<QMetaObject::Connection> m_viewWatch;
    QMetaObject::Connection m_settingsWatch;
    bool m_complete = false;

    std::shared_ptr<MpvEngine> m_player;
    QList<QMetaObject::Connection> m_subs;
    QTimer m_timer;
    bool m_playing = false;
    bool m_loaded = false; // the channel opened last has loaded
    bool m_failed = false;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_resumed = true;
    std::optional<QString> m_openKey;
};

} // namespace brintle
