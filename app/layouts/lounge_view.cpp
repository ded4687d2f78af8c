/*
 * Keeps one channel current for the stage and the strip, and turns tile events into moves of it or
 * into opening it. ChannelZapper holds the channels, the chosen chip and the position; the name
 * and stage label are read from it on demand, while the now line is stored because it waits for a
 * guide. A move ends in rebuild(), and build() announces the new channel before it fills the now
 * line.
 */
#include "layouts/lounge_view.h"

#include "l10n/l10n.h"
#include "services/guide/time_format.h"
#include "services/provider/now_next.h"

namespace brintle {

LoungeHomeModel::LoungeHomeModel(QObject *parent) : HomeBase(parent)
{
    connect(&m_guides, &ShortGuides::changed, this, &LoungeHomeModel::fillNow);
    connect(L10n::instance(), &L10n::changed, this, [this] {
        Q_EMIT changed();
        fillNow();
    });
}

LoungeHomeModel::~LoungeHomeModel() = default;

void LoungeHomeModel::build()
{
    m_zapper.build(appState());
    m_items.setList(m_zapper.channels());
    Q_EMIT changed();
    fillNow();
}

void LoungeHomeModel::settingsChanged()
{
    // The now line's time follows the 24-hour setting.
    fillNow();
}

void LoungeHomeModel::fillNow()
{
    std::vector<EpgEntry> entries;
    if (const MediaItemPtr current = m_zapper.current()) {
        const ShortGuides::Guide &guide = m_guides.epgFor(appState(), *current);
        // A pending guide counts as no entries; its arrival makes m_guides emit changed, which
        // runs this again.
        if (guide.done)
            entries = guide.entries;
    }
    const NowNextPick pick = nowNextOf(entries, now());
    m_nowLine = pick.current ? QStringLiteral("Now: ") + pick.current->title + QStringLiteral("  ·  until ")
            + fmtTime(pick.current->stop, use24h())
                             : brintle::tr(QStringLiteral("Press OK to watch"));
    Q_EMIT nowChanged();
}

QVariant LoungeHomeModel::channel() const
{
    const MediaItemPtr current = m_zapper.current();
    return current ? QVariant::fromValue(current) : QVariant();
}

QString LoungeHomeModel::name() const
{
    const MediaItemPtr current = m_zapper.current();
    return current ? current->name : QString();
}

QString LoungeHomeModel::stageLabel() const
{
    const MediaItemPtr current = m_zapper.current();
    return current ? QStringLiteral("Watch ") + current->name : brintle::tr(QStringLiteral("No channel"));
}

QStringList LoungeHomeModel::chips() const
{
    return m_zapper.chips(brintle::tr(QStringLiteral("All")), false);
}

void LoungeHomeModel::choose(int chip)
{
    m_zapper.choose(chip);
    rebuild();
}

bool LoungeHomeModel::select(int position)
{
    // True means the tile was already current, so choosing it again opens it; on a television the
    // focus has made it current before, so one press is enough.
    if (m_zapper.select(position))
        return openCurrent();
    rebuild();
    return false;
}

void LoungeHomeModel::focusTile(int position)
{
    // Without the position check, focus returning to the current tile would rebuild the view for
    // nothing.
    if (!tv() || position == m_zapper.position())
        return;
    m_zapper.select(position);
    rebuild();
}

void LoungeHomeModel::hold(QQuickItem *context, int position)
{
    itemMenu(context, m_zapper.at(position));
}

bool LoungeHomeModel::openCurrent()
{
    return openItem(m_zapper.current(), *m_zapper.channels());
}

} // namespace brintle
