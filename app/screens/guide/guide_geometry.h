#pragma once

#include "services/guide/xmltv.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace brintle {

// Where things stand on the guide grid: a window of 8 hours at 4 px a minute, begun at the half
// hour 30 to 60 minutes before the grid was made. Pure arithmetic, so the grid's view only places
// what it is given.
class GuideGeometry
{
public:
    static constexpr int kWindowMinutes = 480;
    static constexpr double kPxPerMinute = 4;
    static constexpr double kWindowWidth = kWindowMinutes * kPxPerMinute;
    static constexpr int kNameWidth = 140;
    static constexpr int kRulerHeight = 32;
    static constexpr int kRowHeight = 60;
    static constexpr int kCellInset = 4;
    static constexpr double kCellGap = 3;
    static constexpr double kMinCellWidth = 8;
    static constexpr double kRevealMargin = 16;
    static constexpr int kRevealMs = 150;
    static constexpr int kLabelEvery = 30;

    // One programme's cell, in window pixels before the sideways offset.
    struct Cell {
        double left = 0;
        double width = 0;
        bool operator==(const Cell &) const = default;
    };

    explicit GuideGeometry(QDateTime start) : m_start(std::move(start)) {}
    // The grid made at `now`.
    [[nodiscard]] static GuideGeometry at(const QDateTime &now) { return GuideGeometry(floor30(now)); }

    // `now` less 30 minutes, cut down to the half hour of its local time.
    [[nodiscard]] static QDateTime floor30(const QDateTime &now);

    [[nodiscard]] const QDateTime &start() const { return m_start; }
    // Pixels from the window's start to `time`; negative before it.
    [[nodiscard]] double x(const QDateTime &time) const;
    // The cell of a programme that touches the window; none for one wholly before or after it.
    [[nodiscard]] std::optional<Cell> cell(const Programme &programme) const;
    // Indexes of the programmes that get a cell, in the list's order.
    [[nodiscard]] std::vector<int> touching(const ProgrammeList &programmes) const;
    // The times the ruler labels: every 30 minutes of the window.
    [[nodiscard]] std::vector<QDateTime> rulerTimes() const;

    // The largest sideways offset when `visible` pixels of the window show.
    [[nodiscard]] static double maxOffset(double visible);
    // Where the offset goes to bring a focused cell in: left - 16, kept within range, when the cell
    // begins before or ends after the visible part; none when it is in view.
    [[nodiscard]] static std::optional<double> reveal(const Cell &cell, double offset, double visible);

private:
    QDateTime m_start;
};

} // namespace brintle
