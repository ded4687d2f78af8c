#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace brintle {

// How the watch page is arranged for its window.
enum class WatchArrangement {
    wide,     // the stage and information on the left, the side panel in a column of its own
    portrait, // the stage fixed under the top bar, the rest in one scrolling list
    single,   // the stage, the information and the side panel in one scrolling list
};

// Which pieces the control bar shows.
struct WatchBarPieces {
    bool channelSteps = false;
    bool seekButtons = false;
    bool liveBadge = false;
    bool clock = false;
    bool seekBar = false;
    bool quality = false;

    bool operator==(const WatchBarPieces &) const = default;
};

[[nodiscard]] WatchArrangement watchArrangement(double width, double height);
// The side column's width; 0 when the page has no side column.
[[nodiscard]] int watchSideWidth(double width);
[[nodiscard]] int watchStageRadius(double width);
[[nodiscard]] WatchBarPieces watchBarPieces(double width, bool live, int channels, int qualities);
// "-10s" / "+10s": the seek buttons' tooltips, the same in every language.
[[nodiscard]] QString watchSeekLabel(int seconds, bool forward);
// Where the seek bar stands, 0…1: the drag while one is in progress, else the position.
[[nodiscard]] double watchSeekValue(double positionMs, double durationMs, std::optional<double> drag);
// "m:ss / m:ss": the shown position (the dragged one while dragging) and the duration.
[[nodiscard]] QString watchClockText(double positionMs, double durationMs, std::optional<double> drag);

// The watch page's geometry and bar pieces for its view: the view sets the window size and what
// plays, and binds the rest.
class WatchLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double width MEMBER m_width NOTIFY changed FINAL)
    Q_PROPERTY(double height MEMBER m_height NOTIFY changed FINAL)
    Q_PROPERTY(bool live MEMBER m_live NOTIFY changed FINAL)
    Q_PROPERTY(int channels MEMBER m_channels NOTIFY changed FINAL)
    Q_PROPERTY(int qualities MEMBER m_qualities NOTIFY changed FINAL)
    Q_PROPERTY(int seekSecs MEMBER m_seekSecs NOTIFY changed FINAL)
    Q_PROPERTY(bool wide READ wide NOTIFY changed FINAL)
    Q_PROPERTY(bool portrait READ portrait NOTIFY changed FINAL)
    Q_PROPERTY(int sideWidth READ sideWidth NOTIFY changed FINAL)
    Q_PROPERTY(int stageRadius READ stageRadius NOTIFY changed FINAL)
    Q_PROPERTY(bool channelSteps READ channelSteps NOTIFY changed FINAL)
    Q_PROPERTY(bool seekButtons READ seekButtons NOTIFY changed FINAL)
    Q_PROPERTY(bool liveBadge READ liveBadge NOTIFY changed FINAL)
    Q_PROPERTY(bool clock READ clock NOTIFY changed FINAL)
    Q_PROPERTY(bool seekBar READ seekBar NOTIFY changed FINAL)
    Q_PROPERTY(bool quality READ quality NOTIFY changed FINAL)
    Q_PROPERTY(QString seekBackLabel READ seekBackLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString seekForwardLabel READ seekForwardLabel NOTIFY changed FINAL)

public:
    explicit WatchLayout(QObject *parent = nullptr);

    [[nodiscard]] WatchArrangement arrangement() const { return watchArrangement(m_width, m_height); }
    [[nodiscard]] bool wide() const { return arrangement() == WatchArrangement::wide; }
    [[nodiscard]] bool portrait() const { return arrangement() == WatchArrangement::portrait; }
    [[nodiscard]] int sideWidth() const { return watchSideWidth(m_width); }
    [[nodiscard]] int stageRadius() const { return watchStageRadius(m_width); }
    [[nodiscard]] WatchBarPieces pieces() const { return watchBarPieces(m_width, m_live, m_channels, m_qualities); }
    [[nodiscard]] bool channelSteps() const { return pieces().channelSteps; }
    [[nodiscard]] bool seekButtons() const { return pieces().seekButtons; }
    [[nodiscard]] bool liveBadge() const { return pieces().liveBadge; }
    [[nodiscard]] bool clock() const { return pieces().clock; }
    [[nodiscard]] bool seekBar() const { return pieces().seekBar; }
    [[nodiscard]] bool quality() const { return pieces().quality; }
    [[nodiscard]] QString seekBackLabel() const { return watchSeekLabel(m_seekSecs, false); }
    [[nodiscard]] QString seekForwardLabel() const { return watchSeekLabel(m_seekSecs, true); }

    // For the view's bindings: a negative drag means none.
    Q_INVOKABLE [[nodiscard]] double seekValue(double positionMs, double durationMs, double drag) const;
    Q_INVOKABLE [[nodiscard]] QString clockText(double positionMs, double durationMs, double drag) const;

Q_SIGNALS:
    void changed();

private:
    double m_width = 0;
    double m_height = 0;
    bool m_live = false;
    int m_channels = 0;
    int m_qualities = 0;
    int m_seekSecs = 10;
};

} // namespace brintle
