#pragma once

#include "services/guide/xmltv.h"
#include "services/playback/zap.h"
#include "services/provider/xtream_details.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace brintle {

class PlayerScreen;

// The waits of the live-channel part; tests shorten them.
struct LiveTimings {
    std::chrono::milliseconds zapStep{450};     // after next / previous presses
    std::chrono::milliseconds zapChoice{150};   // after a direct choice
    std::chrono::milliseconds digits{1800};     // after the last typed digit
    std::chrono::milliseconds rewindCheck{500}; // before a rewind is judged
};

// What the full-screen player does for live channels: zapping through its queue, typed channel
// numbers, the channel list, the last channel, the back buffer behind the live edge, the now and
// next line and the catch-up picker. Owned by the PlayerScreen, whose engine and state it drives.
class PlayerLive : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString typed READ typed NOTIFY changed FINAL)
    Q_PROPERTY(QString typedName READ typedName NOTIFY changed FINAL)
    Q_PROPERTY(QString nowNext READ nowNext NOTIFY changed FINAL)
    Q_PROPERTY(QString behindText READ behindText NOTIFY changed FINAL)

public:
    explicit PlayerLive(PlayerScreen *screen);

    [[nodiscard]] QString typed() const { return m_typed; }
    // The channel the typed number names, or "No such channel".
    [[nodiscard]] QString typedName() const;
    [[nodiscard]] QString nowNext() const;
    // "-{t} behind live" while behind the live edge, else empty.
    [[nodiscard]] QString behindText() const;
    [[nodiscard]] std::optional<int> lastIndex() const { return m_lastIndex; }
    [[nodiscard]] std::optional<int> pendingZap() const { return m_zap.pending(); }
    [[nodiscard]] const std::vector<EpgEntry> &guide() const { return m_guide; }

    // The distance to the live edge; zero until the edge is known.
    [[nodiscard]] std::chrono::milliseconds behind() const;
    [[nodiscard]] bool behindLive() const { return behind() >= std::chrono::seconds(2); }
    // False from a reopen or a tune until the new file has loaded: positions of the file being
    // replaced still arrive meanwhile, and must neither set the live edge nor start the new one.
    [[nodiscard]] bool originReady() const { return !m_awaitingFile; }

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

    // The position handler saw the first position of a channel: the live edge is known from now.
    void originSeen();
    // After each change of the played item: the short guide of a live channel is loaded anew.
    void onChannelChanged();
    void stop();

    // The label of a typed key when it is one digit, else empty.
    [[nodiscard]] static QString digitOf(int key, const QString &text);

    static void setTimingsForTesting(const LiveTimings &timings);
    // The wall clock (the live edge, the guide's now) in milliseconds; null goes back to the system's.
    static void setClockForTesting(std::function<qint64()> clock);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> tune(int index);
    QCoro::Task<> reopenLive();
    QCoro::Task<> rewind(int seconds);
    QCoro::Task<> channelSheet();
    QCoro::Task<> catchUpSheet();
    QCoro::Task<> channelOptions();
    QCoro::Task<> loadGuide();
    [[nodiscard]] int count() const;
    [[nodiscard]] static qint64 wallNow();
    [[nodiscard]] bool open() const;
    void awaitNewFile();

    PlayerScreen *m_screen;
    Zap m_zap;
    std::optional<int> m_lastIndex;
    QString m_typed;
    std::optional<qint64> m_originAt;
    bool m_awaitingFile = false;
    QMetaObject::Connection m_fileLoaded;
    std::vector<EpgEntry> m_guide;
    int m_guideRun = 0;
    QTimer m_zapTimer;
    QTimer m_digitTimer;
};

} // namespace brintle
