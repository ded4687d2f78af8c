/*
 * Works out the drifting poster wall and the clock's path as plain arithmetic. The free functions
 * keep no state: saverColumns derives the sizes from the area, and the others take that result
 * with a column index or a time. ScreensaverLayout holds the inputs and the derived columns,
 * refreshing them whenever an input changes.
 */
#include "widgets/screensaver_view.h"

#include <cmath>
#include <numbers>

namespace brintle {

namespace {

constexpr double kWideFrom = 900;
constexpr double kPosterShare = 0.84;
constexpr double kPosterRatio = 1.5;
constexpr double kGap = 14;
constexpr int kColumnShift = 7;

} // namespace

SaverColumns saverColumns(double width, double height)
{
    SaverColumns out;
    if (width <= 0 || height <= 0)
        return out;
    out.count = width >= kWideFrom ? 6 : 3;
    out.columnWidth = width / out.count;
    out.posterWidth = kPosterShare * out.columnWidth;
    out.posterHeight = kPosterRatio * out.posterWidth;
    out.step = out.posterHeight + kGap;
    // For 1200 × 800 there are 6 columns of 200, posters of 168 × 252 and a step of 266; 800 / 266
    // rounds up to 4, so perColumn is 6 and the span 1596.
    out.perColumn = static_cast<int>(std::ceil(height / out.step)) + 2;
    out.span = out.perColumn * out.step;
    return out;
}

double saverColumnX(const SaverColumns &columns, int c)
{
    return c * columns.columnWidth + (columns.columnWidth - columns.posterWidth) / 2;
}

double saverColumnOffset(const SaverColumns &columns, int c, double t)
{
    const double speed = 1.0 + 0.6 * (c % 3);
    const double loops = t * speed * 3;
    const double phase = loops - std::floor(loops);
    // Both directions stay between -span and 0, where the doubled stack still covers the whole
    // height.
    return c % 2 == 1 ? phase * columns.span - columns.span : -phase * columns.span;
}

QStringList saverColumnPosters(const QStringList &posters, const SaverColumns &columns, int c)
{
    QStringList out;
    if (posters.isEmpty() || columns.perColumn <= 0)
        return out;
    const auto n = posters.size();
    out.reserve(static_cast<qsizetype>(2) * columns.perColumn);
    // The inner remainder makes the second half equal the first, which hides the jump when the
    // phase wraps. With 10 posters and perColumn 6, column 1 takes 7, 8, 9, 0, 1, 2 twice.
    for (int k = 0; k < 2 * columns.perColumn; ++k)
        out.append(posters.at(((k % columns.perColumn) + kColumnShift * c) % n));
    return out;
}

QPointF saverClockAlignment(double t)
{
    const double a = 2 * std::numbers::pi * 6 * t;
    return {0.55 * std::sin(a), 0.45 * std::cos(0.7 * a)};
}

void ScreensaverLayout::setWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    update();
}

void ScreensaverLayout::setHeight(double height)
{
    if (height == m_height)
        return;
    m_height = height;
    update();
}

void ScreensaverLayout::setPosters(const QStringList &posters)
{
    if (posters == m_posters)
        return;
    m_posters = posters;
    update();
}

void ScreensaverLayout::update()
{
    m_columns = saverColumns(m_width, m_height);
    Q_EMIT changed();
}

} // namespace brintle
