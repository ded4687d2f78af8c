#pragma once

#include "layouts/channel_zapper.h"
#include "layouts/home_base.h"
#include "layouts/short_guides.h"

#include <QDateTime>
#include <QQuickPaintedItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantList>

class QPainter;

namespace brintle {

// Behind CableHome.qml, the set-top box home: one live channel in a large picture with its
// number, a banner of what is on now and next with the neighbouring channels, and category chips.
// Up and down on the picture, a fling over it or a banner tile zap through the channel list.
// Texts are translated unless said otherwise; channel, category and programme names are the
// provider's.
class CableHomeModel : public brintle::HomeBase
{
    Q_OBJECT
    QML_ELEMENT
    // The shown catalog has live channels; otherwise the home is one line.
    Q_PROPERTY(bool hasLive READ hasLive NOTIFY changed FINAL)
    // The current channel (MediaItemPtr); none when the list is empty.
    Q_PROPERTY(QVariant channel READ channel NOTIFY changed FINAL)
    Q_PROPERTY(bool hasChannel READ hasChannel NOTIFY changed FINAL)
    Q_PROPERTY(QString channelKey READ channelKey NOTIFY changed FINAL)
    // Position + 1; 1 for an empty list.
    Q_PROPERTY(int number READ number NOTIFY changed FINAL)
    // Upper-cased.
    Q_PROPERTY(QString name READ name NOTIFY changed FINAL)
    // The current channel's category, else "Live".
    Q_PROPERTY(QString categoryName READ categoryName NOTIFY changed FINAL)
    // "{name}  ·  press OK to watch", or "… tap to watch" when narrow.
    Q_PROPERTY(QString watchLine READ watchLine NOTIFY changed FINAL)
    Q_PROPERTY(QString pictureLabel READ pictureLabel NOTIFY changed FINAL)
    // "ALL" then the upper-cased category names.
    Q_PROPERTY(QStringList chips READ chips NOTIFY changed FINAL)
    Q_PROPERTY(int chosenChip READ chosenChip NOTIFY changed FINAL)
    // The banner's channels: { position, number, name, current, label }.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed FINAL)
    Q_PROPERTY(bool hasNow READ hasNow NOTIFY bannerChanged FINAL)
    // The programme on now and its times, or "No guide data for this channel".
    Q_PROPERTY(QString nowText READ nowText NOTIFY bannerChanged FINAL)
    // "N min left" (not translated); empty without a programme on now.
    Q_PROPERTY(QString nowTail READ nowTail NOTIFY bannerChanged FINAL)
    Q_PROPERTY(double progress READ progress NOTIFY bannerChanged FINAL)
    // What follows, or empty.
    Q_PROPERTY(QString nextText READ nextText NOTIFY bannerChanged FINAL)
    Q_PROPERTY(bool use24h READ use24h NOTIFY changed FINAL)

public:
    // A fling faster than this, in pixels a second, zaps.
    static constexpr double kFlingSpeed = 200;
    static constexpr int kMaxMinutes = 9999;

    // "N min left" from `now` to `stop`, in whole minutes within 0 to 9999.
    [[nodiscard]] static QString minutesLeft(const QDateTime &now, const QDateTime &stop);

    explicit CableHomeModel(QObject *parent = nullptr);
    ~CableHomeModel() override;

    [[nodiscard]] const ChannelZapper &zapper() const { return m_zapper; }
    [[nodiscard]] const ShortGuides &guides() const { return m_guides; }
    [[nodiscard]] bool hasLive() const { return m_zapper.anyLive(); }
    [[nodiscard]] QVariant channel() const;
    [[nodiscard]] bool hasChannel() const { return m_zapper.current() != nullptr; }
    [[nodiscard]] QString channelKey() const;
    [[nodiscard]] int number() const { return m_zapper.position() + 1; }
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString categoryName() const;
    [[nodiscard]] QString watchLine() const;
    [[nodiscard]] QString pictureLabel() const;
    [[nodiscard]] QStringList chips() const;
    [[nodiscard]] int chosenChip() const { return m_zapper.chosenChip(); }
    [[nodiscard]] QVariantList tiles() const;
    [[nodiscard]] bool hasNow() const { return m_hasNow; }
    [[nodiscard]] const QString &nowText() const { return m_nowText; }
    [[nodiscard]] const QString &nowTail() const { return m_nowTail; }
    [[nodiscard]] double progress() const { return m_progress; }
    [[nodiscard]] const QString &nextText() const { return m_nextText; }

    // Zaps by one (+1 down the list, -1 up); nothing at either end.
    Q_INVOKABLE void step(int step);
    Q_INVOKABLE void choose(int chip);
    // A banner tile: the current channel opens, another becomes current. True when it opened.
    Q_INVOKABLE bool select(int position);
    // The picture chosen: the current channel opens with the whole list to zap through.
    Q_INVOKABLE bool openCurrent();
    // A key pressed or repeating while the picture has the focus: down zaps on, up back, and both
    // are used up. False for the keys it leaves alone.
    Q_INVOKABLE bool pictureKey(int key);
    // A drag over the picture that ended at `velocity` (pixels a second, down positive): a fast
    // one upwards zaps on, downwards back. The step taken, or 0.
    Q_INVOKABLE int flingStep(double velocity);
    // The present time for the clock.
    Q_INVOKABLE [[nodiscard]] QDateTime clockNow() const { return now(); }

Q_SIGNALS:
    void changed();
    void bannerChanged();

protected:
    void build() override;
    void settingsChanged() override;

private:
    void fillBanner();

    ChannelZapper m_zapper;
    ShortGuides m_guides;
    bool m_hasNow = false;
    QString m_nowText;
    QString m_nowTail;
    double m_progress = 0;
    QString m_nextText;
};

// The picture's scan lines: a thin dark band every 4 pixels.
class Scanlines : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit Scanlines(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};

} // namespace brintle
