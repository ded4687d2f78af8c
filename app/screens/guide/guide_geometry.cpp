/*
 * Converts between programme times and pixel positions in a guide window of fixed length that
 * begins at m_start. The cell calculation decides which programmes touch the window, and the
 * scroll helpers work in the same pixel units.
 */
#include "screens/guide/guide_geometry.h"

#include <algorithm>

namespace brintle {

// Steps back half an hour, then rounds down to a half hour in local time: 14:10 becomes 13:40 and
// then 13:30.
QDateTime GuideGeometry::floor30(const QDateTime &now)
{
    const QDateTime before = now.addSecs(qint64{-30} * 60).toLocalTime();
    const QTime t = before.time();
    return QDateTime(before.date(), QTime(t.hour(), t.minute() < 30 ? 0 : 30));
}

double GuideGeometry::x(const QDateTime &time) const
{
    // Whole seconds, as the window's positions are.
    return static_cast<double>(m_start.secsTo(time)) / 60.0 * kPxPerMinute;
}

std::optional<GuideGeometry::Cell> GuideGeometry::cell(const Programme &programme) const
{
    const double from = x(programme.start);
    const double to = x(programme.stop);
    // A programme that stops exactly at the window's start, or starts exactly at its end, gets no
    // cell.
    if (!(to > 0) || !(from < kWindowWidth))
        return std::nullopt;
    const double left = std::clamp(from, 0.0, kWindowWidth);
    const double right = std::clamp(to, 0.0, kWindowWidth);
    return Cell{left, std::clamp(right - left - kCellGap, kMinCellWidth, kWindowWidth)};
}

std::vector<int> GuideGeometry::touching(const ProgrammeList &programmes) const
{
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(programmes.size()); ++i) {
        if (cell(programmes[i]))
            out.push_back(i);
    }
    return out;
}

std::vector<QDateTime> GuideGeometry::rulerTimes() const
{
    std::vector<QDateTime> out;
    for (int minute = 0; minute < kWindowMinutes; minute += kLabelEvery)
        out.push_back(m_start.addSecs(qint64{minute} * 60));
    return out;
}

double GuideGeometry::maxOffset(double visible)
{
    return std::max(0.0, kWindowWidth - visible);
}

std::optional<double> GuideGeometry::reveal(const Cell &cell, double offset, double visible)
{
    // A cell already in full view needs no scrolling.
    if (cell.left >= offset && cell.left + cell.width <= offset + visible)
        return std::nullopt;
    return std::clamp(cell.left - kRevealMargin, 0.0, maxOffset(visible));
}

} // namespace brintle
