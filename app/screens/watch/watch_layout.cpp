/*
 * Turns the window's size, the kind of title and the counts of channels and qualities into the
 * watch page's arrangement, bar pieces, seek position and texts. The free functions keep no state
 * and do the work; the class's two methods here only translate the view's negative drag into no
 * drag before calling them.
 */
#include "screens/watch/watch_layout.h"

#include "services/playback/play_choices.h"

#include <algorithm>
#include <cmath>

namespace brintle {

namespace {

// The arrangement, side column and stage radius all test this width, so at 900 they change
// together: wide, 380 and 14.
constexpr double kWideFrom = 900;
constexpr double kWiderFrom = 1300;
constexpr double kSeekButtonsFrom = 520;

std::optional<double> dragOf(double drag)
{
    return drag < 0 ? std::nullopt : std::optional<double>(drag);
}

} // namespace

WatchArrangement watchArrangement(double width, double height)
{
    // Width decides first: a 1000 by 1600 window is wide although it is taller than it is broad.
    if (width >= kWideFrom)
        return WatchArrangement::wide;
    return height > width ? WatchArrangement::portrait : WatchArrangement::single;
}

int watchSideWidth(double width)
{
    if (width >= kWiderFrom)
        return 440;
    return width >= kWideFrom ? 380 : 0;
}

int watchStageRadius(double width)
{
    return width >= kWideFrom ? 14 : 0;
}

WatchBarPieces watchBarPieces(double width, bool live, int channels, int qualities)
{
    WatchBarPieces pieces;
    pieces.channelSteps = live && channels >= 2;
    pieces.seekButtons = !live && width >= kSeekButtonsFrom;
    pieces.liveBadge = live;
    pieces.clock = !live;
    pieces.seekBar = !live;
    pieces.quality = qualities > 0;
    return pieces;
}

QString watchSeekLabel(int seconds, bool forward)
{
    return (forward ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(seconds) + QStringLiteral("s");
}

double watchSeekValue(double positionMs, double durationMs, std::optional<double> drag)
{
    // A drag wins even while the duration is unknown, where the position alone gives 0.
    if (drag)
        return std::clamp(*drag, 0.0, 1.0);
    if (durationMs <= 0)
        return 0;
    return std::clamp(positionMs / durationMs, 0.0, 1.0);
}

QString watchClockText(double positionMs, double durationMs, std::optional<double> drag)
{
    const double duration = std::max(0.0, durationMs);
    // The drag is a share of the duration: 0.25 of 80000 ms shows 20000 ms.
    const double shown = drag ? std::round(duration * *drag) : positionMs;
    using std::chrono::milliseconds;
    return clock(milliseconds(std::llround(shown))) + QStringLiteral(" / ")
        + clock(milliseconds(std::llround(duration)));
}

WatchLayout::WatchLayout(QObject *parent) : QObject(parent) {}

double WatchLayout::seekValue(double positionMs, double durationMs, double drag) const
{
    return watchSeekValue(positionMs, durationMs, dragOf(drag));
}

QString WatchLayout::clockText(double positionMs, double durationMs, double drag) const
{
    return watchClockText(positionMs, durationMs, dragOf(drag));
}

} // namespace brintle
