#pragma once

#include "screens/watch/watch_panel.h"
#include "services/provider/xtream_details.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QVariantList>

namespace brintle {

// "20:00 – 21:00": a programme's start and stop as the locale writes a time of day, short.
[[nodiscard]] QString programmeTimes(const EpgEntry &entry, const QLocale &locale);

// The information under the watch page's stage for a live channel: its logo, name and category,
// My list and the full player, and the programme on now (with how much of it is past) and next
// from the channel's short guide. The share past moves on with the page's live tick; "now" is
// playback's wall clock.
class LiveInfoModel : public brintle::WatchPanel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString logo READ logo NOTIFY changed FINAL)
    Q_PROPERTY(QString name READ name NOTIFY changed FINAL)
    Q_PROPERTY(QString category READ category NOTIFY changed FINAL)
    // {id, label, icon, on} in order.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed FINAL)
    Q_PROPERTY(bool hasNow READ hasNow NOTIFY changed FINAL)
    Q_PROPERTY(QString nowTitle READ nowTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString nowTimes READ nowTimes NOTIFY changed FINAL)
    Q_PROPERTY(double progress READ progress NOTIFY changed FINAL)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed FINAL)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString nextTimes READ nextTimes NOTIFY changed FINAL)

public:
    explicit LiveInfoModel(QObject *parent = nullptr);

    [[nodiscard]] QString logo() const { return m_shown.logo; }
    [[nodiscard]] QString name() const { return m_shown.name; }
    [[nodiscard]] QString category() const { return m_shown.category; }
    [[nodiscard]] QVariantList chips() const { return m_shown.chips; }
    [[nodiscard]] bool hasNow() const { return m_shown.hasNow; }
    [[nodiscard]] QString nowTitle() const { return m_shown.nowTitle; }
    [[nodiscard]] QString nowTimes() const { return m_shown.nowTimes; }
    [[nodiscard]] double progress() const { return m_shown.progress; }
    [[nodiscard]] bool hasNext() const { return m_shown.hasNext; }
    [[nodiscard]] QString nextTitle() const { return m_shown.nextTitle; }
    [[nodiscard]] QString nextTimes() const { return m_shown.nextTimes; }

    // "favorite" toggles My list; "full" lends the engine to the full-screen player.
    Q_INVOKABLE void activate(const QString &id);

protected:
    bool rebuild() override;

private:
    struct Shown {
        QString logo;
        QString name;
        QString category;
        QVariantList chips;
        bool hasNow = false;
        QString nowTitle;
        QString nowTimes;
        double progress = 0;
        bool hasNext = false;
        QString nextTitle;
        QString nextTimes;

        bool operator==(const Shown &) const = default;
    };

    Shown m_shown;
};

} // namespace brintle
