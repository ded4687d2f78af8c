#pragma once

#include "models/media.h"
#include "services/playback/chapters.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace brintle {

class PlayerView;

// What the full-screen player shows of its session's films and episodes: the skip chip and the
// skip button's label, the up-next card with its countdown, and their actions. The session
// reads the chapters, computes the offers, learns the intro and plays the next episode.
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
    PlayerSkips(PlayerView &player, QObject *parent);

    [[nodiscard]] const QList<Chapter> &chapters() const;
    [[nodiscard]] int chapterReads() const;
    [[nodiscard]] std::optional<SkipHint> hint() const;
    // "Next episode", "Skip intro" or "Skip credits" while an offer stands, else empty.
    [[nodiscard]] QString hintLabel() const;
    [[nodiscard]] bool chipShown() const;
    [[nodiscard]] MediaItemPtr upNext() const;
    [[nodiscard]] bool upNextShown() const { return upNext() != nullptr; }
    [[nodiscard]] QString upNextName() const;
    [[nodiscard]] QString upNextHeading() const;
    [[nodiscard]] int countdown() const;
    // The episode after the one playing; none for live items and the last episode.
    [[nodiscard]] MediaItemPtr nextEpisode() const;

    Q_INVOKABLE void playNext();
    Q_INVOKABLE void cancelNext();
    Q_INVOKABLE void doSkip();

Q_SIGNALS:
    void changed();

private:
    PlayerView &m_player;
};

} // namespace brintle
