#pragma once

#include "services/playback/chapters.h"
#include "services/playback/mpv_engine.h"
#include "services/playback/subtitle_search.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace brintle {

class PlayerView;

// One picture shape of the full-screen player: how the picture fits the screen and the shape
// assumed for it (0: the stream's own).
struct PictureShape {
    QString key; // stored in the "aspect" setting
    QString label;
    QString fit; // "contain", "fill" or "cover"
    double aspect = 0;
    bool translated = false; // the label goes through the translation table

    [[nodiscard]] QString shownLabel() const;
};

// A sheet's content: its title, the rows (texts, or maps of "title", "detail", "icon", "lead"
// and "trail") and the checked row, -1 for none.
struct SheetContent {
    QString title;
    QVariantList rows;
    int checked = -1;
};

// The full-screen player's choices: the audio, subtitle, speed, sleep, shader and chapter
// sheets, the online subtitle search, the picture shape and the My list toggle. Each sheet is
// built by a *Sheet function and acted on by a choose* function, so tests drive both without a
// window; pick* shows the sheet between them.
class PlayerSheets : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString sleepText READ sleepText NOTIFY changed FINAL)
    Q_PROPERTY(QString shapeFit READ shapeFit NOTIFY changed FINAL)
    Q_PROPERTY(double shapeAspect READ shapeAspect NOTIFY changed FINAL)

public:
    PlayerSheets(PlayerView &player, QObject *parent);

    // Auto, 16:9, 4:3, Fill the screen, Stretch.
    [[nodiscard]] static const QList<PictureShape> &shapes();
    static constexpr double kSpeeds[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
    static constexpr int kSleepMinutes[] = {15, 30, 45, 60, 90};
    static constexpr int kMostHits = 25;

    // "Auto", "Off", else title and upper-case language joined by " · ", else "Track " + id.
    [[nodiscard]] static QString trackLabel(const EngineTrack &track);

    // The overlay's buttons of these choices, each where it belongs in the row.
    [[nodiscard]] QVariantMap favButton() const;
    [[nodiscard]] QVariantList chapterButton() const;
    [[nodiscard]] QVariantList choiceButtons() const;
    // Runs the button's action; false for an id that is not one of these.
    bool press(const QString &id);

    [[nodiscard]] SheetContent audioSheet() const;
    void chooseAudio(int row);
    // The first row searches online, except for live channels.
    [[nodiscard]] SheetContent subtitleSheet() const;
    void chooseSubtitle(int row);
    [[nodiscard]] SheetContent speedSheet() const;
    void chooseSpeed(int row);
    [[nodiscard]] SheetContent sleepSheet() const;
    void chooseSleep(int row);
    [[nodiscard]] SheetContent chapterSheet() const;
    void chooseChapter(int row);
    // At most the first 25 hits.
    [[nodiscard]] SheetContent hitSheet(const QString &name, const QList<SubtitleHit> &hits) const;

    // The common sheet: one at a time; the chosen row, or none when dismissed or not shown.
    QCoro::Task<std::optional<int>> openSheet(SheetContent content);
    QCoro::Task<> pickAudio();
    QCoro::Task<> pickSubtitle();
    QCoro::Task<> pickSpeed();
    QCoro::Task<> pickSleep();
    QCoro::Task<> pickChapter();
    QCoro::Task<> pickShaders();
    // The search, its hit sheet and the download of the chosen hit.
    QCoro::Task<> findSubtitles();
    // The chosen hit's text becomes the selected subtitle track.
    QCoro::Task<> loadHit(SubtitleHit hit);

    [[nodiscard]] const PictureShape &shape() const;
    [[nodiscard]] QString shapeFit() const { return shape().fit; }
    [[nodiscard]] double shapeAspect() const { return shape().aspect; }
    void cycleShape();
    void toggleFav();

    [[nodiscard]] bool sleeping() const { return m_sleepAt.has_value(); }
    // Time left in milliseconds while the sleep timer runs.
    [[nodiscard]] std::optional<qint64> sleepLeftMs() const;
    [[nodiscard]] QString sleepText() const;

    // The chapters the session read from the stream.
    [[nodiscard]] const QList<Chapter> &chapters() const;
    void setChapters(QList<Chapter> chapters);
    // The chapter playing: the last one not starting after the position.
    [[nodiscard]] int currentChapter() const;

    // The last message of the subtitle search, as it was shown.
    [[nodiscard]] const QString &lastMessage() const { return m_lastMessage; }

    // The sleep timer goes with the player.
    void stop();

Q_SIGNALS:
    void changed();

private:
    void message(const QString &text);
    [[nodiscard]] SheetContent trackSheet(const QString &title, const QList<EngineTrack> &tracks,
                                          const QString &selected) const;

    [[nodiscard]] MpvEngine *engine() const;

    PlayerView &m_player;
    std::optional<qint64> m_sleepAt; // on the system clock, ms since the epoch
    QTimer m_sleepTimer;
    QTimer m_countdown;
    QString m_lastMessage;
};

} // namespace brintle
