#pragma once

#include "models/media.h"
#include "services/playback/chapters.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <array>
#include <chrono>
#include <optional>

namespace brintle {

class PlayerScreen;

// The waits of the skip and next-episode part; tests shorten them.
struct SkipTimings {
    // The chapter reads: after the first wait, then each further one (2, 7 and 19 s).
    std::array<std::chrono::milliseconds, 3> chapterWaits{
        std::chrono::milliseconds(2000), std::chrono::milliseconds(5000), std::chrono::milliseconds(12000)};
    std::chrono::milliseconds countdownTick{1000}; // one step of the up-next countdown
};

// For films and episodes in the full-screen player: the chapters, the intro and credits offers,
// the learned intro of a series, the up-next card and the next episode in the same engine.
// Owned by the PlayerScreen.
class PlayerSkips : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString hintLabel READ hintLabel NOTIFY changed FINAL)
    Q_PROPERTY(bool chipShown READ chipShown NOTIFY changed FINAL)
    Q_PROPERTY(bool upNextShown READ upNextShown NOTIFY changed FINAL)
    Q_PROPERTY(QString upNextName READ upNextName NOTIFY changed FINAL)
    Q_PROPERTY(QString upNextHeading READ upNextHeading NOTIFY changed FINAL)

public:
    explicit PlayerSkips(PlayerScreen *screen);

    [[nodiscard]] const QList<Chapter> &chapters() const { return m_chapters; }
    // Chapters known another way; the next read of the stream replaces them.
    void setChapters(QList<Chapter> chapters);
    [[nodiscard]] int chapterReads() const { return m_chapterReads; }
    [[nodiscard]] const std::optional<SkipHint> &hint() const { return m_hint; }
    // "Next episode", "Skip intro" or "Skip credits" while an offer stands, else empty.
    [[nodiscard]] QString hintLabel() const;
    [[nodiscard]] bool chipShown() const;
    [[nodiscard]] const MediaItemPtr &upNext() const { return m_upNext; }
    [[nodiscard]] bool upNextShown() const { return m_upNext != nullptr; }
    [[nodiscard]] QString upNextName() const { return m_upNext ? m_upNext->name : QString(); }
    [[nodiscard]] QString upNextHeading() const;
    [[nodiscard]] int countdown() const { return m_countdown; }
    // The episode after the one playing; none for live items and the last episode.
    [[nodiscard]] MediaItemPtr nextEpisode() const;

    void loadChapters();
    // A position event of an item that is not live: the offer is computed anew.
    void onPosition();
    void offerNextEpisode();
    Q_INVOKABLE void playNext();
    Q_INVOKABLE void cancelNext();
    Q_INVOKABLE void doSkip();
    void learnSkip(double from, double to);
    void stop();

    static void setTimingsForTesting(const SkipTimings &timings);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> readChapterList(int run);
    QCoro::Task<> openNext(MediaItemPtr episode);
    [[nodiscard]] std::optional<SkipHint> memoryHint(double position) const;
    [[nodiscard]] QString seriesKey() const;
    void creditsStarted();
    [[nodiscard]] bool open() const;

    PlayerScreen *m_screen;
    mutable MediaListPtr m_episodes; // the episodes as the next-episode rule takes them
    QList<Chapter> m_chapters;
    int m_chapterRun = 0;
    int m_chapterTry = 0;
    int m_chapterReads = 0;
    std::optional<SkipHint> m_hint;
    MediaItemPtr m_upNext;
    int m_countdown = 0;
    bool m_creditsOffered = false;
    QTimer m_chapterTimer;
    QTimer m_nextTimer;
};

} // namespace brintle
