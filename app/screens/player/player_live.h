#pragma once

#include "services/guide/xmltv.h"
#include "services/playback/zap.h"
#include "services/provider/xtream_details.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <vector>

namespace brintle {

class PlayerView;

// What the full-screen player does for live channels: zapping through its queue, typed channel
// numbers, the channel list, the last channel, moving behind the live edge and back, the now and
// next line and the catch-up picker. The session tunes, keeps the edge and reads the short guide;
// this part gathers the presses and shows the answers.
class PlayerLive : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString typed READ typed NOTIFY changed FINAL)
    Q_PROPERTY(QString typedName READ typedName NOTIFY changed FINAL)
    Q_PROPERTY(QString nowNext READ nowNext NOTIFY changed FINAL)
    Q_PROPERTY(QString behindText READ behindText NOTIFY changed FINAL)

public:
    PlayerLive(PlayerView &player, QObject *parent);

    [[nodiscard]] QString typed() const { return m_typed; }
    // The channel the typed number names, or "No such channel".
    [[nodiscard]] QString typedName() const;
    [[nodiscard]] QString nowNext() const;
    // "-{t} behind live" while behind the live edge, else empty.
    [[nodiscard]] QString behindText() const;
    [[nodiscard]] std::optional<int> lastIndex() const { return m_lastIndex; }
    [[nodiscard]] std::optional<int> pendingZap() const { return m_zap.pending(); }
    [[nodiscard]] const std::vector<EpgEntry> &guide() const;

    // The distance to the live edge; zero until the edge is known.
    [[nodiscard]] std::chrono::milliseconds behind() const;
    [[nodiscard]] bool behindLive() const { return behind() >= std::chrono::seconds(2); }

    void zapBy(int step);
    void zapTo(int index);
    void typeDigit(const QString &digit);
    void commitTyped();
    void goLast();
    void rewindLive(int seconds);
    void forwardLive(int seconds);
    void goLive();
    void pickChannel();
    void pickCatchUp();
    // The channel sheet of the playing channel, without its entry to the channel page.
    void channelMenu();

    // The key rows of live channels that come before the overlay's own; true when taken.
    bool takeKey(int key, const QString &text);

    // The channel list's rows for a filter: maps of "index", "number", "name", "dead", "playing".
    Q_INVOKABLE [[nodiscard]] QVariantList channelRows(const QString &filter) const;
    // The list's first offset, so that the playing channel is in view.
    [[nodiscard]] int listOffset() const;
    // The catch-up picker's programmes of the playing channel, newest first.
    [[nodiscard]] std::vector<Programme> pastProgrammes() const;

    void stop();

    // The label of a typed key when it is one digit, else empty.
    [[nodiscard]] static QString digitOf(int key, const QString &text);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> tune(int index);
    QCoro::Task<> reopenLive();
    QCoro::Task<> rewind(int seconds);
    QCoro::Task<> channelSheet();
    QCoro::Task<> catchUpSheet();
    QCoro::Task<> channelOptions();
    [[nodiscard]] int count() const;
    [[nodiscard]] int index() const;
    [[nodiscard]] const MediaList *queue() const;

    PlayerView &m_player;
    Zap m_zap;
    std::optional<int> m_lastIndex;
    QString m_typed;
    QTimer m_zapTimer;
    QTimer m_digitTimer;
};

} // namespace brintle
