#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace brintle {

// The screensaver's poster columns in an area w × h.
struct SaverColumns {
    int count = 0;           // 6 from 900 wide, else 3
    double columnWidth = 0;  // w / count
    double posterWidth = 0;  // 0.84 of a column
    double posterHeight = 0; // 1.5 × its width
    double step = 0;         // a poster and the 14-pixel gap after it
    int perColumn = 0;       // posters before a column repeats: the rows that fit, plus 2
    double span = 0;         // the height of those posters: moving a column by it looks the same
};

[[nodiscard]] SaverColumns saverColumns(double width, double height);
// Where column `c`'s poster box starts: centred in its column.
[[nodiscard]] double saverColumnX(const SaverColumns &columns, int c);
// The vertical shift of column `c` at `t` (0 to 1 over the 240 s cycle): odd columns move down,
// even ones up, at 1.0, 1.6 and 2.2 times the base speed of three loops a cycle.
[[nodiscard]] double saverColumnOffset(const SaverColumns &columns, int c, double t);
// The 2 × perColumn addresses column `c` stacks; each column starts 7 addresses further on, and
// the addresses repeat when there are fewer than it needs.
[[nodiscard]] QStringList saverColumnPosters(const QStringList &posters, const SaverColumns &columns, int c);
// The clock's place at `t` as alignments from -1 (left, top) to 1 (right, bottom): one
// horizontal swing every 40 s, on a path that does not repeat within the cycle.
[[nodiscard]] QPointF saverClockAlignment(double t);

// The columns for ScreensaverView.qml, which only places what this says.
class ScreensaverLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY changed FINAL)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY changed FINAL)
    Q_PROPERTY(QStringList posters READ posters WRITE setPosters NOTIFY changed FINAL)
    // No posters: no columns at all.
    Q_PROPERTY(int count READ count NOTIFY changed FINAL)
    Q_PROPERTY(double posterWidth READ posterWidth NOTIFY changed FINAL)
    Q_PROPERTY(double posterHeight READ posterHeight NOTIFY changed FINAL)
    Q_PROPERTY(double step READ step NOTIFY changed FINAL)
    Q_PROPERTY(double span READ span NOTIFY changed FINAL)
    // The saver's own night and the middle of its vignette, the same under every palette.
    Q_PROPERTY(QColor background READ background CONSTANT FINAL)
    Q_PROPERTY(QColor vignette READ vignette CONSTANT FINAL)

public:
    explicit ScreensaverLayout(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] double width() const { return m_width; }
    void setWidth(double width);
    [[nodiscard]] double height() const { return m_height; }
    void setHeight(double height);
    [[nodiscard]] const QStringList &posters() const { return m_posters; }
    void setPosters(const QStringList &posters);

    [[nodiscard]] int count() const { return m_posters.isEmpty() ? 0 : m_columns.count; }
    [[nodiscard]] double posterWidth() const { return m_columns.posterWidth; }
    [[nodiscard]] double posterHeight() const { return m_columns.posterHeight; }
    [[nodiscard]] double step() const { return m_columns.step; }
    [[nodiscard]] double span() const { return m_columns.span; }
    [[nodiscard]] static QColor background() { return {0x05, 0x05, 0x0a}; }
    [[nodiscard]] static QColor vignette() { return {0, 0, 0, 0x66}; }

    Q_INVOKABLE [[nodiscard]] double columnX(int c) const { return saverColumnX(m_columns, c); }
    Q_INVOKABLE [[nodiscard]] double offset(int c, double t) const { return saverColumnOffset(m_columns, c, t); }
    Q_INVOKABLE [[nodiscard]] QStringList columnPosters(int c) const
    {
        return saverColumnPosters(m_posters, m_columns, c);
    }
    Q_INVOKABLE [[nodiscard]] static QPointF clockAlignment(double t) { return saverClockAlignment(t); }

Q_SIGNALS:
    void changed();

private:
    void update();

    double m_width = 0;
    double m_height = 0;
    QStringList m_posters;
    SaverColumns m_columns;
};

} // namespace brintle
