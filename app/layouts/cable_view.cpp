/*
 * Turns the zapper's list and place, plus the current channel's short guide, into what the set-top
 * home shows. Moves change the zapper first and then ask for a rebuild, so the list is read again
 * before the new state is announced. Channel texts and tiles are worked out from the zapper at
 * each read, while the banner's texts are stored by `fillBanner` and must be filled again when the
 * guide, language or clock format changes.
 */
#include "layouts/cable_view.h"

#include "controls/key_table.h"
#include "l10n/l10n.h"
#include "layouts/control_view.h"
#include "services/guide/time_format.h"
#include "services/provider/now_next.h"
#include "state/app_state.h"

#include <QPainter>

#include <algorithm>

namespace brintle {

namespace {

QString entryLine(const EpgEntry &entry, bool h24)
{
    return entry.title + QStringLiteral("  ·  ") + fmtTime(entry.start, h24) + QStringLiteral(" to ")
        + fmtTime(entry.stop, h24);
}

} // namespace

CableHomeModel::CableHomeModel(QObject *parent) : HomeBase(parent)
{
    connect(&m_guides, &ShortGuides::changed, this, &CableHomeModel::fillBanner);
    // The picture's line reads differently when narrow.
    connect(this, &HomeBase::wideChanged, this, &CableHomeModel::changed);
    // The banner's strings are stored already translated, so announcing alone would leave them in
    // the old language.
    connect(L10n::instance(), &L10n::changed, this, [this] {
        Q_EMIT changed();
        fillBanner();
    });
}

CableHomeModel::~CableHomeModel() = default;

QString CableHomeModel::minutesLeft(const QDateTime &now, const QDateTime &stop)
{
    // Whole division drops part minutes: 119 seconds left reads 1, 59 reads 0, and a stop already
    // past is held at 0.
    return QStringLiteral("%1 min left").arg(std::clamp<qint64>(now.secsTo(stop) / 60, 0, kMaxMinutes));
}

void CableHomeModel::build()
{
    // The zapper comes first because the getters behind `changed` and the banner's guide both
    // depend on its current channel.
    m_zapper.build(appState());
    Q_EMIT changed();
    fillBanner();
}

void CableHomeModel::settingsChanged()
{
    // The clock and the banner's times follow the 24-hour setting.
    Q_EMIT changed();
    fillBanner();
}

void CableHomeModel::fillBanner()
{
    const MediaItemPtr current = m_zapper.current();
    std::vector<EpgEntry> entries;
    if (current) {
        // Until the guide is done the entries stay empty, so the banner shows the no-guide line
        // and is filled again when the guides report a change.
        const ShortGuides::Guide &guide = m_guides.epgFor(appState(), *current);
        if (guide.done)
            entries = guide.entries;
    }
    // One reading of the time serves the pick, the minutes left and the progress, so they agree.
    const QDateTime at = now();
    const bool h24 = use24h();
    const NowNextPick pick = nowNextOf(entries, at);
    m_hasNow = pick.current.has_value();
    if (pick.current) {
        m_nowText = entryLine(*pick.current, h24);
        m_nowTail = minutesLeft(at, pick.current->stop);
        m_progress = ControlViewModel::progress(pick.current->start, pick.current->stop, at);
    } else {
        m_nowText = brintle::tr(QStringLiteral("No guide data for this channel"));
        m_nowTail.clear();
        m_progress = 0;
    }
    m_nextText = pick.next ? entryLine(*pick.next, h24) : QString();
    Q_EMIT bannerChanged();
}

QVariant CableHomeModel::channel() const
{
    const MediaItemPtr current = m_zapper.current();
    return current ? QVariant::fromValue(current) : QVariant();
}

QString CableHomeModel::channelKey() const
{
    const MediaItemPtr current = m_zapper.current();
    return current ? current->key() : QString();
}

QString CableHomeModel::name() const
{
    const MediaItemPtr current = m_zapper.current();
    return current ? current->name.toUpper() : QString();
}

QString CableHomeModel::categoryName() const
{
    const QString name = m_zapper.categoryName();
    return name.isEmpty() ? brintle::tr(QStringLiteral("Live")) : name;
}

QString CableHomeModel::watchLine() const
{
    return trf(wide() ? QStringLiteral("{name}  ·  press OK to watch") : QStringLiteral("{name}  ·  tap to watch"),
               {{QStringLiteral("name"), categoryName()}});
}

QString CableHomeModel::pictureLabel() const
{
    const MediaItemPtr current = m_zapper.current();
    // The name goes in last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("Channel %1 %2, press to watch").arg(number()).arg(current ? current->name : QString());
}

QStringList CableHomeModel::chips() const
{
    return m_zapper.chips(brintle::tr(QStringLiteral("ALL")), true);
}

QVariantList CableHomeModel::tiles() const
{
    QVariantList out;
    const int here = m_zapper.position();
    // Only positions within the list come back, so `at` has an entry for each. At position 0 of 10
    // the tiles are 0, 1 and 2, numbered 1 to 3.
    for (const int position : m_zapper.neighbours()) {
        const MediaItemPtr channel = m_zapper.at(position);
        out.append(QVariantMap{
            {QStringLiteral("position"), position},
            {QStringLiteral("number"), position + 1},
            {QStringLiteral("name"), channel->name},
            {QStringLiteral("current"), position == here},
            {QStringLiteral("label"), QStringLiteral("Channel %1 %2").arg(position + 1).arg(channel->name)},
        });
    }
    return out;
}

void CableHomeModel::step(int step)
{
    if (m_zapper.step(step))
        rebuild();
}

void CableHomeModel::choose(int chip)
{
    m_zapper.choose(chip);
    rebuild();
}

bool CableHomeModel::select(int position)
{
    // False covers both a move and a position outside the list; neither opens anything.
    if (m_zapper.select(position))
        return openCurrent();
    rebuild();
    return false;
}

bool CableHomeModel::openCurrent()
{
    return openItem(m_zapper.current(), *m_zapper.channels());
}

bool CableHomeModel::pictureKey(int key)
{
    switch (keyRole(key)) {
    case KeyRole::down:
        step(1);
        return true;
    case KeyRole::up:
        step(-1);
        return true;
    default:
        return false;
    }
}

int CableHomeModel::flingStep(double velocity)
{
    int taken = 0;
    // Upward velocity is negative: -350 steps on by 1, 350 steps back, exactly 200 does nothing.
    // The return is the step asked for, so a fling at the last channel still gives 1.
    if (velocity < -kFlingSpeed)
        taken = 1;
    else if (velocity > kFlingSpeed)
        taken = -1;
    if (taken != 0)
        step(taken);
    return taken;
}

Scanlines::Scanlines(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void Scanlines::paint(QPainter *painter)
{
    const QColor band(0, 0, 0, 0x38);
    // A height of 10 gets bands at 0, 4 and 8.
    for (qreal y = 0; y < height(); y += 4)
        painter->fillRect(QRectF(0, y, width(), 1.4), band);
}

} // namespace brintle
